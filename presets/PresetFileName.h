#pragma once

#include <juce_core/juce_core.h>

// Preset names come from the user, from preset files and from host state, so
// they are data, never paths. This is the one place where such a name becomes
// a file name.
namespace PresetFileName
{
// The name made into one legal file name: path separators, characters no
// file system accepts and control characters become "_", blanks and dots at
// either end go, and a name left empty (or made only of dots) becomes
// "Untitled". At most 200 bytes of UTF-8, cut at a character boundary.
juce::String makeLegal (const juce::String& presetName);

// The file of that name plus the extension directly inside the folder.
juce::File fileInFolder (const juce::File& folder, const juce::String& presetName, const juce::String& extension);
} // namespace PresetFileName
