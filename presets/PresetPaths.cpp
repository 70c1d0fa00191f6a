/*
 * Compares paths purely as text, without resolving links or relative parts.
 */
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

    // The closing separator keeps siblings out: "/a/Bass2/x" does not begin with "/a/Bass/".
    auto prefix = folder;
    if (! prefix.endsWith (juce::File::getSeparatorString()))
        prefix += juce::File::getSeparatorString();

    // An equal length could only be the folder itself.
    if (path.length() <= prefix.length())
        return false;
    return samePath (path.substring (0, prefix.length()), prefix);
}

} // namespace PresetPaths
