#include "presets/PresetFileName.h"

namespace
{
constexpr size_t maxNameBytes = 200;

bool isEdgeJunk (juce::juce_wchar c) noexcept
{
    return c == '.' || juce::CharacterFunctions::isWhitespace (c);
}
} // namespace

namespace PresetFileName
{
juce::String makeLegal (const juce::String& presetName)
{
    const juce::String forbidden ("/\\:*?\"<>|");
    juce::String name;
    // File systems count a name's length in bytes (255 at most), not in
    // characters: 200 bytes of UTF-8 leave room for the extension.
    size_t bytes = 0;
    for (auto c : presetName)
    {
        bytes += juce::CharPointer_UTF8::getBytesRequiredFor (c);
        if (bytes > maxNameBytes)
            break;
        name += (c < 32 || c == 127 || forbidden.containsChar (c)) ? juce::juce_wchar ('_') : c;
    }

    // No leading dot (a hidden file, or "..") and no trailing dot or blank,
    // which some file systems drop silently.
    int start = 0;
    int end = name.length();
    while (start < end && isEdgeJunk (name[start]))
        ++start;
    while (end > start && isEdgeJunk (name[end - 1]))
        --end;

    name = name.substring (start, end);
    return name.isEmpty() ? juce::String ("Untitled") : name;
}

juce::File fileInFolder (const juce::File& folder, const juce::String& presetName, const juce::String& extension)
{
    return folder.getChildFile (makeLegal (presetName) + extension);
}
} // namespace PresetFileName
