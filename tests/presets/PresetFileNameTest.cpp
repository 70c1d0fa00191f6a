// Preset names from any source become one legal file name inside the
// kind's folder, never a path.
#include "presets/PresetFileName.h"
#include <gtest/gtest.h>

TEST (PresetFileName, NamesBecomeOneFileInsideTheFolder)
{
    struct Case { const char* name; const char* file; };
    const Case cases[] = {
        { "Warm Pad", "Warm Pad" },
        { "Lead #2, soft", "Lead #2, soft" },
        { "../../etc/passwd", "_.._etc_passwd" },
        { "a/b\\c", "a_b_c" },
        { "..", "Untitled" },
        { "", "Untitled" },
        { "  . hidden .  ", "hidden" },
        { "C:\\Windows", "C__Windows" },
        { "what?*<>|\"", "what______" },
        { "tab\there", "tab_here" },
    };
    const juce::File folder ("/tmp/kind");
    for (const auto& c : cases)
    {
        EXPECT_EQ (PresetFileName::makeLegal (c.name), c.file) << c.name;
        const auto file = PresetFileName::fileInFolder (folder, c.name, ".vktmbr");
        EXPECT_EQ (file.getParentDirectory(), folder) << c.name;
        EXPECT_EQ (file.getFileName(), juce::String (c.file) + ".vktmbr");
    }
    EXPECT_EQ (PresetFileName::makeLegal (juce::String::repeatedString ("x", 500)).length(), 200);
    // Long names in other scripts stay within the file system's byte limit.
    for (const char* character : { "\xc3\xbc", "\xe9\x9f\xb3", "\xf0\x9f\x8e\xb9" })
    {
        const auto legal = PresetFileName::makeLegal (juce::String::repeatedString (juce::String::fromUTF8 (character), 300));
        EXPECT_LE (legal.getNumBytesAsUTF8(), 200u) << character;
        EXPECT_GT (legal.getNumBytesAsUTF8(), 196u) << character;
        EXPECT_TRUE (legal.endsWith (juce::String::fromUTF8 (character))) << character;
    }
    EXPECT_EQ (PresetFileName::makeLegal (juce::String::fromUTF8 ("Grüße")), juce::String::fromUTF8 ("Grüße"));
}
