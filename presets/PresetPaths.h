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
} // namespace PresetPaths
