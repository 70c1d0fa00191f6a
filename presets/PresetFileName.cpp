#include "presets/PresetFileName.h"
#include "platform/SafePath.h"

namespace
{
const juce::String forbidden ("*?\"<>|");
const juce::String separators ("/\\:");

bool isControl (juce::juce_wchar c) noexcept { return c < 32 || c == 127; }

bool isEdgeJunk (juce::juce_wchar c) noexcept { return c == '.' || juce::CharacterFunctions::isWhitespace (c); }
} // namespace

namespace PresetFileName
{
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
    if (juce::CharacterFunctions::isWhitespace (name[0]) || isEdgeJunk (name.getLastCharacter()))
        return Refusal::edge;
    if (name.getNumBytesAsUTF8() > (size_t) maxNameBytes)
        return Refusal::tooLong;
    return Refusal::none;
}

bool isLegal (const juce::String& name) { return check (name) == Refusal::none; }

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
        case Refusal::tooLong:
            return "The name " + quoted + " can not be used: it is longer than " + juce::String (maxNameBytes) + " bytes.";
    }
    return {};
}

juce::String makeLegal (const juce::String& presetName)
{
    juce::String name;
    // File systems count a name's length in bytes (255 at most), not in
    // characters: 200 bytes of UTF-8 leave room for the extension.
    size_t bytes = 0;
    for (auto c : presetName)
    {
        bytes += juce::CharPointer_UTF8::getBytesRequiredFor (c);
        if (bytes > (size_t) maxNameBytes)
            break;
        name += (isControl (c) || forbidden.containsChar (c) || separators.containsChar (c)) ? juce::juce_wchar ('_') : c;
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
    if (name.startsWithChar ('~'))
        name = "_" + name.substring (1);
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

juce::File fileInFolder (const juce::File& folder, const juce::String& presetName, const juce::String& extension)
{
    return childOf (folder, makeLegal (presetName) + extension);
}
} // namespace PresetFileName
