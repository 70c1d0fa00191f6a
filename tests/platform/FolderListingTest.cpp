// The folder lister reads entry types from the directory stream: links count
// as what they name, and nothing but regular files and folders is listed.
#include "platform/FolderListing.h"
#include "support/TestSupport.h"
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST (FolderListing, ListsRegularFilesOfTheSuffixAndFoldersThroughLinks)
{
    testsupport::TempFolder temp;
    const auto dir = temp / "d";
    ASSERT_TRUE (dir.createDirectory());
    for (const char* name : { "a.vkprst", ".hidden.vkprst", "b.VKPRST", "c.txt", "vkprst" })
        ASSERT_TRUE (dir.getChildFile (name).create());
    ASSERT_TRUE (dir.getChildFile ("sub").createDirectory());
    ASSERT_TRUE (dir.getChildFile ("sub.vkprst").createDirectory());
    auto at = [&] (const char* name) { return dir.getChildFile (name).getFullPathName().toStdString(); };
    ASSERT_EQ (::symlink (at ("a.vkprst").c_str(), at ("to-file.vkprst").c_str()), 0);
    ASSERT_EQ (::symlink (at ("sub").c_str(), at ("to-folder").c_str()), 0);
    ASSERT_EQ (::symlink (at ("gone").c_str(), at ("dangling.vkprst").c_str()), 0);
    ASSERT_EQ (::symlink (at ("fifo.vkprst").c_str(), at ("to-fifo.vkprst").c_str()), 0);
    ASSERT_EQ (::mkfifo (at ("fifo.vkprst").c_str(), 0600), 0);
    // Names that are not UTF-8 have no spelling the framework would open again.
    const auto notUtf8 = dir.getFullPathName().toStdString() + "/bad\xff";
    ASSERT_EQ (::mkdir (notUtf8.c_str(), 0700), 0);
    const int file = ::open ((notUtf8 + ".vkprst").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE (file, 0);
    ::close (file);

    auto entries = FolderListing::list (dir, ".vkprst");
    entries.files.sort (false);
    entries.folders.sort (false);
    const auto inside = [&] (std::initializer_list<const char*> names) {
        juce::StringArray paths;
        for (auto* n : names)
            paths.add (dir.getChildFile (n).getFullPathName());
        return paths.joinIntoString ("\n");
    };
    EXPECT_EQ (entries.files.joinIntoString ("\n"), inside ({ ".hidden.vkprst", "a.vkprst", "to-file.vkprst" }));
    EXPECT_EQ (entries.folders.joinIntoString ("\n"), inside ({ "sub", "sub.vkprst", "to-folder" }));

    // A file, a missing folder and no folder list nothing.
    for (const auto& f : { dir.getChildFile ("a.vkprst"), dir.getChildFile ("missing"), juce::File() })
    {
        const auto none = FolderListing::list (f, ".vkprst");
        EXPECT_TRUE (none.files.isEmpty() && none.folders.isEmpty()) << f.getFullPathName();
    }
}
