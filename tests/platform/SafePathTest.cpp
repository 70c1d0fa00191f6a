// Names from outside become paths only by being joined as text: a leading
// "~" stays a name, "." and ".." and "/" are refused, and text that is no
// absolute path names nothing.
#include "platform/SafePath.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <unistd.h>

TEST (SafePath, ANameIsOneEntryOfItsFolderOrRefused)
{
    const juce::File folder ("/tmp/kind");
    const struct
    {
        juce::String name;
        const char* path; // nullptr: refused
    } cases[] = {
        { "Pad.vkprst", "/tmp/kind/Pad.vkprst" },
        { "~", "/tmp/kind/~" },
        { "~root", "/tmp/kind/~root" },
        { "~/x", nullptr },
        { "..", nullptr },
        { ".", nullptr },
        { "...", "/tmp/kind/..." },
        { "a/b", nullptr },
        { "a\\b", "/tmp/kind/a\\b" },
        { "a\nb", "/tmp/kind/a\nb" },
        { "", nullptr },
        { juce::String::repeatedString ("x", 256), nullptr },
        { juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa4"), 128), nullptr }, // 256 bytes
    };
    for (const auto& c : cases)
    {
        const auto child = SafePath::child (folder, c.name);
        if (c.path == nullptr)
        {
            EXPECT_EQ (child, juce::File()) << c.name;
            continue;
        }
        EXPECT_EQ (child.getFullPathName(), juce::String::fromUTF8 (c.path)) << c.name;
        EXPECT_EQ (child.getParentDirectory(), folder) << c.name;
        EXPECT_EQ (child.getFileName(), c.name);
    }
    const auto longest = juce::String::repeatedString ("x", SafePath::maxNameBytes);
    EXPECT_EQ (SafePath::child (folder, longest).getFileName(), longest);
    // Only an absolute folder takes children, and the root folder does too.
    EXPECT_EQ (SafePath::child (juce::File(), "x"), juce::File());
    EXPECT_EQ (SafePath::child (juce::File ("/"), "~x").getFullPathName(), "/~x");

    EXPECT_EQ (SafePath::below (folder, "~/a/~b").getFullPathName(), "/tmp/kind/~/a/~b");
    for (const auto* relative : { "a/../b", "a//b", "/a", "a/", "", "./a" })
        EXPECT_EQ (SafePath::below (folder, relative), juce::File()) << relative;
}

TEST (SafePath, TextIsAPathOnlyWhenAbsolute)
{
    EXPECT_EQ (SafePath::fromText ("/a/b"), juce::File ("/a/b"));
    EXPECT_EQ (SafePath::fromText ("/a/~b/"), juce::File ("/a/~b"));
    for (const auto* text : { "", "~", "~/x", "~root/x", "relative/x", "./x", "../x" })
        EXPECT_EQ (SafePath::fromText (text), juce::File()) << text;
}

TEST (SafePath, LinksAndTemporaryNamesStayBesideTheirFiles)
{
    testsupport::TempFolder temp;
    const auto folder = temp / "folder";
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto link = [&] (const char* target, const char* name) {
        const auto at = folder.getFullPathName() + "/" + name;
        EXPECT_EQ (::symlink (target, at.toRawUTF8()), 0);
        return juce::File (at);
    };
    // A relative target named like a home folder is the link's neighbour.
    EXPECT_EQ (SafePath::linkTarget (link ("~x.vkprst", "a")).getFullPathName(), folder.getFullPathName() + "/~x.vkprst");
    EXPECT_EQ (SafePath::linkTarget (link ("../up.vkprst", "b")), temp / "up.vkprst");
    EXPECT_EQ (SafePath::linkTarget (link ("/abs/x", "c")), juce::File ("/abs/x"));
    EXPECT_EQ (SafePath::linkTarget (folder), folder);

    // Even a name at the length limit gets a hidden temporary name beside it.
    const auto longest = SafePath::child (folder, "~" + juce::String::repeatedString ("x", 254));
    const auto temporary = SafePath::temporaryBeside (longest);
    EXPECT_EQ (temporary.getParentDirectory(), folder);
    EXPECT_TRUE (temporary.getFileName().startsWithChar ('.'));
    EXPECT_FALSE (temporary.exists());
    EXPECT_EQ (SafePath::temporaryBeside (juce::File()), juce::File());
}
