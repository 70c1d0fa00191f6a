/*
 * Decides which names may serve as preset file names and mends those that may not. check answers
 * the first reason to refuse a name and describe puts that reason into words, while makeLegal
 * replaces or trims what offends. Paths are built by childOf, which refuses a bad name with an
 * empty File; fileInFolder goes through it too, but mends the name first.
 */
#include "presets/PresetFileName.h"
#include "platform/SafePath.h"

namespace
{
const juce::String forbidden ("*?\"<>|");
const juce::String separators ("/\\:");

bool isControl (juce::juce_wchar c) noexcept { return c < 32 || c == 127; }

bool isEdgeJunk (juce::juce_wchar c) noexcept { return c == '.' || juce::CharacterFunctions::isWhitespace (c); }

// Windows opens a device for these names, with any extension and in any
// letter case ("aux.vkprst" too), so a preset copied there could not be read.
bool isDeviceName (const juce::String& name)
{
    // Only the part before the first dot counts, without blanks at its end: "aux .old" gives
    // "AUX".
    const auto base = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;
    // An empty base yields 0 here and then fails the length test, as "COM10" does with its five
    // characters.
    const auto last = base.getLastCharacter();
    const bool numbered = juce::CharacterFunctions::isDigit (last) || last == 0xb9 || last == 0xb2 || last == 0xb3;
    return base.length() == 4 && numbered && (base.startsWith ("COM") || base.startsWith ("LPT"));
}

// Narrows a half-open range from both ends: " .Lead. " goes from 0..8 to 2..6 and leaves "Lead".
// The ends meet on a name of nothing but dots and blanks, which gives empty text.
juce::String withoutEdgeJunk (const juce::String& name)
{
    int start = 0;
    int end = name.length();
    while (start < end && isEdgeJunk (name[start]))
        ++start;
    while (end > start && isEdgeJunk (name[end - 1]))
        --end;
    return name.substring (start, end);
}
} // namespace

namespace PresetFileName
{
// The order matters: the first match is the answer, and tooLong stays last because childOf takes
// it to mean that every other test passed.
Refusal check (const juce::String& name)
{
    if (name.trim().isEmpty())
        return Refusal::empty;
    if (name.startsWithChar ('.'))
        return Refusal::dotName;
    if (name.startsWithChar ('~'))
        return Refusal::homeName;
    if (name.containsAnyOf (separators))
        return Refusal::separator;
    for (auto c : name)
        if (isControl (c) || forbidden.containsChar (c))
            return Refusal::character;
    // The name is not empty by now and a leading dot was answered above, so in front only a blank
    // is left to find.
    if (juce::CharacterFunctions::isWhitespace (name[0]) || isEdgeJunk (name.getLastCharacter()))
        return Refusal::edge;
    if (isDeviceName (name))
        return Refusal::deviceName;
    // Bytes count, not characters: 120 letters of two bytes each make 240 and are refused.
    if (name.getNumBytesAsUTF8() > (size_t) maxNameBytes)
        return Refusal::tooLong;
    return Refusal::none;
}

bool isLegal (const juce::String& name) { return check (name) == Refusal::none; }

// Judges the stem alone, so a file named just like the extension has an empty stem and is refused.
bool isLegalFileName (const juce::String& fileName, const juce::String& extension)
{
    return fileName.endsWith (extension) && isLegal (fileName.dropLastCharacters (extension.length()));
}

juce::String describe (Refusal refusal, const juce::String& name)
{
    const auto quoted = "'" + name + "'";
    switch (refusal)
    {
        case Refusal::none: return {};
        case Refusal::empty: return "A preset name can not be empty.";
        case Refusal::dotName: return "The name " + quoted + " can not be used: a name can not begin with a dot.";
        case Refusal::homeName: return "The name " + quoted + " can not be used: a name can not begin with '~'.";
        case Refusal::separator: return "The name " + quoted + " can not be used: a name can not hold / \\ or :.";
        case Refusal::character:
            return "The name " + quoted + " can not be used: a name can not hold * ? \" < > | or control characters.";
        case Refusal::edge:
            return "The name " + quoted + " can not be used: a name can not begin or end with a blank, nor end with a dot.";
        case Refusal::deviceName:
            return "The name " + quoted
                   + " can not be used: CON, PRN, AUX, NUL, COM0 to COM9 and LPT0 to LPT9 name devices on some systems.";
        case Refusal::tooLong:
            return "The name " + quoted + " can not be used: it is longer than " + juce::String (maxNameBytes) + " bytes.";
    }
    return {};
}

juce::String makeLegal (const juce::String& presetName)
{
    juce::String name;
    for (auto c : presetName)
        name += (isControl (c) || forbidden.containsChar (c) || separators.containsChar (c)) ? juce::juce_wchar ('_') : c;

    // No leading dot (a hidden file, or "..") and no trailing dot or blank,
    // which some file systems drop silently.
    name = withoutEdgeJunk (name);
    // Follows the trimming, which can bring a '~' to the front: ".~a" becomes "~a", then "_a".
    if (name.startsWithChar ('~'))
        name = "_" + name.substring (1);
    if (isDeviceName (name))
        name = "_" + name;
    // 200 bytes of UTF-8 leave room for the extension.
    name = withoutEdgeJunk (SafePath::cutToBytes (name, (size_t) maxNameBytes));
    return name.isEmpty() ? juce::String ("Untitled") : name;
}

juce::File childOf (const juce::File& folder, const juce::String& fileName)
{
    // A file name may be longer than a preset name by its extension, up to
    // what the file systems take.
    const auto refusal = check (fileName);
    if (refusal != Refusal::none && refusal != Refusal::tooLong)
        return {};
    return SafePath::child (folder, fileName);
}

// The extension is appended as it stands, so it must bring its own dot.
juce::File fileInFolder (const juce::File& folder, const juce::String& presetName, const juce::String& extension)
{
    return childOf (folder, makeLegal (presetName) + extension);
}
} // namespace PresetFileName
