#pragma once

#include <juce_core/juce_core.h>

// Preset names come from the user, from preset files, from host state and
// from the factory archive, so they are data, never paths. This is the one
// place that decides which names are legal and where such a name becomes a
// file: saving, renaming, duplicating and unpacking all go through it.
namespace PresetFileName
{
enum class Refusal
{
    none,
    empty, // nothing but blanks
    dotName, // "." or "..", or beginning with "." (a hidden file)
    homeName, // beginning with "~", which names a home folder
    separator, // "/", "\\" or ":" (a drive or stream)
    character, // * ? " < > | or a control character
    edge, // blanks at either end, or a dot at the end
    deviceName, // CON, PRN, AUX, NUL, COM0..COM9, LPT0..LPT9, with any extension
    tooLong // more than maxNameBytes of UTF-8
};

constexpr int maxNameBytes = 200;

// Why the name cannot be the name of one file or folder in its folder, the
// same on every file system a preset may be copied to.
Refusal check (const juce::String& name);
bool isLegal (const juce::String& name);
// Whether the file name is a legal name followed by the extension: the name
// a preset of that file shows must itself be legal ("trail .vkprst" is not).
bool isLegalFileName (const juce::String& fileName, const juce::String& extension);
// The text that tells the user why the name was refused (empty for none).
juce::String describe (Refusal refusal, const juce::String& name);

// The name made into a legal one: path separators, characters no file
// system accepts and control characters become "_", as does a leading "~";
// blanks and dots at either end go, a device name gets a leading "_", and a
// name left empty becomes "Untitled". At most maxNameBytes of UTF-8, cut at
// a character boundary.
// Only for proposing a name; isLegal decides.
juce::String makeLegal (const juce::String& presetName);

// The file of that name directly inside the folder (SafePath::child), or
// File() when the name is not legal or the folder is no absolute path.
juce::File childOf (const juce::File& folder, const juce::String& fileName);

// childOf for the legal form of a preset name plus its extension.
juce::File fileInFolder (const juce::File& folder, const juce::String& presetName, const juce::String& extension);
} // namespace PresetFileName
