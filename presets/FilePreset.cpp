/*
 * Wraps reading and writing so that both end in setFile, the one place where file and name are set
 * together.
 */
#include "presets/FilePreset.h"

void FilePreset::setFile (const juce::File& newFile)
{
    file = newFile;
    setName (newFile.getFileNameWithoutExtension());
}

void FilePreset::load (const juce::File& source, ParameterManager* parameters, bool headersOnly)
{
    Preset::load (source, parameters, headersOnly);
    setFile (source);
}

bool FilePreset::save (const juce::File& destination, ParameterManager* parameters)
{
    // Has to come before the write; setFile gives the name back afterwards.
    setName ({});
    const bool written = Preset::save (destination, parameters);
    setFile (destination);
    return written;
}
