#pragma once

#include <juce_core/juce_core.h>

// Path rules shared by the preset folder tree and its collection.
namespace PresetPaths
{
// Whether two paths name the same item. Letter case counts exactly where the
// file system tells such names apart, so no file is mistaken for another.
bool samePath (const juce::String& a, const juce::String& b);

// Whether the path lies strictly below the folder (the folder itself does not).
bool liesBelow (const juce::String& path, const juce::String& folder);

// Whether a name typed by the user can become a file or folder name inside
// its folder: not empty after trimming, no "/", "\\", ":" or "..", and not
// ending in a dot or a blank.
bool isAcceptableItemName (const juce::String& name);
} // namespace PresetPaths
