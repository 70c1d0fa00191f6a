#pragma once

#include "parameters/Preset.h"
#include <juce_core/juce_core.h>

// A preset bound to its file. Its name is always the file name without the
// extension, so preset files carry no name attribute of their own.
class FilePreset : public Preset
{
public:
    FilePreset() = default;

    // Remembers the file and takes the preset's name from it.
    void setFile (const juce::File& newFile);
    const juce::File& getFile() const noexcept { return file; }

    // Reads the file as Preset::load does (a file that cannot be read leaves
    // the values as they were), then binds the preset to it.
    void load (const juce::File& source, ParameterManager* parameters, bool headersOnly) override;

    // Writes the file without a name attribute, then binds the preset to it.
    // Answers whether the file was written.
    bool save (const juce::File& destination, ParameterManager* parameters) override;

private:
    juce::File file;

    JUCE_LEAK_DETECTOR (FilePreset)
};
