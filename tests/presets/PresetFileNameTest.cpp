// One naming rule for every preset and folder name, whatever its source:
// what it refuses and why, the legal form it proposes, and the file it makes,
// always one file inside the folder, never a path.
#include "presets/PresetFileName.h"
#include <gtest/gtest.h>

TEST (PresetFileName, NamesBecomeOneFileInsideTheFolder)
{
    struct Case
    {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        { "Warm Pad", "Warm Pad" },
        { "Lead #2, soft", "Lead #2, soft" },
        { "../../etc/passwd", "_.._etc_passwd" },
        { "a/b\\c", "a_b_c" },
        { "..", "Untitled" },
        { "", "Untitled" },
        { "  . hidden .  ", "hidden" },
        { "C:\\Windows", "C__Windows" },
        { "~", "_" },
        { "~root", "_root" },
        { " ~/x", "__x" },
        { "Pad..Warm", "Pad..Warm" },
        { "what?*<>|\"", "what______" },
        { "tab\there", "tab_here" },
        // Device names on some systems, with any extension and letter case.
        { "CON", "_CON" },
        { "nul", "_nul" },
        { "COM1", "_COM1" },
        { "aux.vkprst", "_aux.vkprst" },
        { " lpt9. ", "_lpt9" },
        { "CONSOLE", "CONSOLE" },
        { "COM10", "COM10" },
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

TEST (PresetFileName, OneRuleDecidesAndSaysWhatItRefused)
{
    using R = PresetFileName::Refusal;
    const struct
    {
        const char* name;
        R refusal;
    } cases[] = {
        { "Warm Pad", R::none },
        { "Pad..Warm", R::none },
        { "Lead #2, soft", R::none },
        { "a~b", R::none },
        { "", R::empty },
        { "   ", R::empty },
        { ".", R::dotName },
        { "..", R::dotName },
        { ".hidden", R::dotName },
        { "~", R::homeName },
        { "~root", R::homeName },
        { "~shared", R::homeName },
        { "a/b", R::separator },
        { "a\\b", R::separator },
        { "C:", R::separator },
        { "Is it?", R::character },
        { "a*b", R::character },
        { "tab\there", R::character },
        { " Pad", R::edge },
        { "Pad ", R::edge },
        { "Pad.", R::edge },
        { "CON", R::deviceName },
        { "nul", R::deviceName },
        { "COM1", R::deviceName },
        { "aux.vkprst", R::deviceName },
        { "Lpt0", R::deviceName },
        { "PRN.tar.gz", R::deviceName },
        { "CONSOLE", R::none },
        { "COM10", R::none },
        { "Con job", R::none },
        { "auxiliary.x", R::none },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (PresetFileName::check (c.name), c.refusal) << c.name;
        EXPECT_EQ (PresetFileName::describe (c.refusal, c.name).isEmpty(), c.refusal == R::none) << c.name;
        // The proposed form is always legal, and a legal name is its own proposal.
        EXPECT_TRUE (PresetFileName::isLegal (PresetFileName::makeLegal (c.name))) << c.name;
        if (c.refusal == R::none)
        {
            EXPECT_EQ (PresetFileName::makeLegal (c.name), c.name);
        }
    }
    EXPECT_EQ (PresetFileName::check (juce::String::repeatedString ("x", 201)), R::tooLong);
    EXPECT_EQ (PresetFileName::check (juce::String::fromUTF8 ("COM\xc2\xb9")), R::deviceName);
    EXPECT_EQ (PresetFileName::describe (R::character, "Is it?"),
               "The name 'Is it?' can not be used: a name can not hold * ? \" < > | or control characters.");

    // A file is made only from a legal name, directly inside an absolute folder.
    const juce::File folder ("/tmp/kind");
    EXPECT_EQ (PresetFileName::childOf (folder, "Pad..Warm.vkprst"), juce::File ("/tmp/kind/Pad..Warm.vkprst"));
    for (auto* name : { "~", "~shared.vkprst", "..", "a/b.vkprst", "", "aux.vkprst" })
        EXPECT_EQ (PresetFileName::childOf (folder, name), juce::File()) << name;
    // A preset file's name is judged by the preset's name it shows.
    const std::pair<const char*, bool> files[] = { { "Pad.vkprst", true }, { "trail .vkprst", false }, { "nul.vkprst", false },
                                                   { "Pad.txt", false },   { ".vkprst", false },       { "Pad..vkprst", false } };
    for (const auto& [name, legal] : files)
        EXPECT_EQ (PresetFileName::isLegalFileName (name, ".vkprst"), legal) << name;
    EXPECT_EQ (PresetFileName::childOf (juce::File(), "x.vkprst"), juce::File());
    // A preset name of the longest legal length still takes its extension.
    const auto longest = juce::String::repeatedString ("x", PresetFileName::maxNameBytes);
    EXPECT_EQ (PresetFileName::fileInFolder (folder, longest, ".vkprst").getFileName(), longest + ".vkprst");
}
