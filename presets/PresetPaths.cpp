#include "presets/PresetPaths.h"

namespace PresetPaths
{
bool samePath (const juce::String& a, const juce::String& b)
{
    return juce::File::areFileNamesCaseSensitive() ? a == b : a.equalsIgnoreCase (b);
}

bool liesBelow (const juce::String& path, const juce::String& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;

    auto prefix = folder;
    if (! prefix.endsWith (juce::File::getSeparatorString()))
        prefix += juce::File::getSeparatorString();

    if (path.length() <= prefix.length())
        return false;
    return samePath (path.substring (0, prefix.length()), prefix);
}

bool isAcceptableItemName (const juce::String& name)
{
    // A trailing dot or blank is dropped or refused by some file systems, and
    // ":" separates streams or drives on others, so such names never reach the disk.
    const auto trimmed = name.trim();
    return trimmed.isNotEmpty()
        && ! name.containsAnyOf ("/\\:") && ! name.contains ("..")
        && ! name.endsWithChar ('.') && ! juce::CharacterFunctions::isWhitespace (name.getLastCharacter());
}
} // namespace PresetPaths
