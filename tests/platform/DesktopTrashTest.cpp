// The desktop trash: items land in "files" with a record in "info" that a
// file manager can restore them from; clashing names get new ones, and an
// item that cannot go to the trash stays where it was.
#include "platform/DesktopTrash.h"
#include "platform/XdgFolders.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <sys/stat.h>

namespace
{
struct Record
{
    juce::String header, path, date;
};

// The record as a file manager reads it: the original path unescaped.
Record readRecord (const juce::File& trash, const juce::String& name)
{
    const auto lines = juce::StringArray::fromLines (trash.getChildFile ("info/" + name + ".trashinfo").loadFileAsString());
    Record r;
    r.header = lines[0];
    if (lines[1].startsWith ("Path="))
        r.path = juce::URL::removeEscapeChars (lines[1].fromFirstOccurrenceOf ("=", false, false));
    if (lines[2].startsWith ("DeletionDate="))
        r.date = lines[2].fromFirstOccurrenceOf ("=", false, false);
    return r;
}

int modeOf (const juce::File& f)
{
    struct stat st
    {};
    return ::stat (f.getFullPathName().toRawUTF8(), &st) == 0 ? (int) (st.st_mode & 0777) : -1;
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}
} // namespace

TEST (DesktopTrash, AnItemGoesToFilesWithARecordOfWhereAndWhenItWasDeleted)
{
    testsupport::TempFolder temp;
    const auto trash = temp / "share/Trash"; // nothing of it exists yet
    const auto origin = temp / "Bass & Keys";
    ASSERT_TRUE (origin.createDirectory());
    const auto file = origin.getChildFile (juce::CharPointer_UTF8 ("Pad 100% w\xc3\xa4rm #1.vkprst"));
    ASSERT_TRUE (file.replaceWithText ("<Preset/>"));

    const auto before = juce::Time::getCurrentTime();
    ASSERT_TRUE (DesktopTrash (trash).moveToTrash (file));
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (trash.getChildFile ("files").getChildFile (file.getFileName()).loadFileAsString(), "<Preset/>");
    for (const auto& f : { trash, trash.getChildFile ("files"), trash.getChildFile ("info") })
        EXPECT_EQ (modeOf (f), 0700) << f.getFullPathName();

    const auto record = readRecord (trash, file.getFileName());
    EXPECT_EQ (record.header, "[Trash Info]");
    EXPECT_EQ (record.path, file.getFullPathName());
    // Local time to the second, no zone.
    const auto dateText = record.date.replaceCharacter ('T', ' ');
    ASSERT_EQ (record.date.length(), 19) << record.date;
    EXPECT_EQ (record.date[10], 'T');
    const auto expected = before.formatted ("%Y-%m-%d %H:%M");
    const auto later = (before + juce::RelativeTime::seconds (60)).formatted ("%Y-%m-%d %H:%M");
    EXPECT_TRUE (dateText.startsWith (expected) || dateText.startsWith (later)) << record.date;

    // A folder goes whole.
    ASSERT_TRUE (origin.getChildFile ("Sub/Lead.vkprst").create().wasOk());
    ASSERT_TRUE (DesktopTrash (trash).moveToTrash (origin));
    EXPECT_FALSE (origin.exists());
    EXPECT_TRUE (trash.getChildFile ("files/Bass & Keys/Sub/Lead.vkprst").existsAsFile());
    EXPECT_EQ (readRecord (trash, "Bass & Keys").path, origin.getFullPathName());

    // Something already gone counts as deleted and leaves no record.
    EXPECT_TRUE (DesktopTrash (trash).moveToTrash (temp / "never there.vkprst"));
    EXPECT_EQ (namesIn (trash.getChildFile ("info")).size(), 2);
}

TEST (DesktopTrash, PathsAreEscapedAsUrlPaths)
{
    const std::pair<const char*, const char*> cases[] = {
        { "/home/a/Presets/Warm Pad.vkprst", "/home/a/Presets/Warm%20Pad.vkprst" },
        { "/x/100%/a+b=c&d?e#f;g:h@i,j'k(l)!*$", "/x/100%25/a%2Bb%3Dc%26d%3Fe%23f%3Bg%3Ah%40i%2Cj%27k%28l%29%21%2A%24" },
        { "/x/Ab-09._~", "/x/Ab-09._~" },
        { "/x/\xc3\xa4\xe2\x82\xac", "/x/%C3%A4%E2%82%AC" },
        { "/x/tab\there\nnewline", "/x/tab%09here%0Anewline" },
    };
    for (const auto& [path, escaped] : cases)
    {
        const juce::String original { juce::CharPointer_UTF8 (path) };
        EXPECT_EQ (DesktopTrash::escapePath (original), escaped) << path;
        EXPECT_EQ (juce::URL::removeEscapeChars (escaped), original) << path;
    }
}

TEST (DesktopTrash, ATakenNameGetsANewOneAndEachRecordKeepsItsOrigin)
{
    testsupport::TempFolder temp;
    const auto trash = temp / "Trash";
    ASSERT_TRUE (trash.getChildFile ("files").createDirectory().wasOk());
    ASSERT_TRUE (trash.getChildFile ("info").createDirectory().wasOk());
    // Left by other programs: a record without its file, a file without its record.
    ASSERT_TRUE (trash.getChildFile ("info/Bass 2.vkprst.trashinfo").create().wasOk());
    ASSERT_TRUE (trash.getChildFile ("files/Bass 3.vkprst").create().wasOk());

    juce::StringArray origins;
    for (const char* folder : { "A", "B", "C" })
    {
        const auto file = (temp / folder).getChildFile ("Bass.vkprst");
        ASSERT_TRUE (file.create().wasOk());
        ASSERT_TRUE (file.replaceWithText (folder));
        ASSERT_TRUE (DesktopTrash (trash).moveToTrash (file)) << folder;
        origins.add (file.getFullPathName());
    }
    const auto folder = temp / "D/Pads";
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (DesktopTrash (trash).moveToTrash (folder));
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (DesktopTrash (trash).moveToTrash (folder));

    EXPECT_EQ (namesIn (trash.getChildFile ("files")).joinIntoString ("|"),
               "Bass 3.vkprst|Bass 4.vkprst|Bass 5.vkprst|Bass.vkprst|Pads|Pads 2");
    const char* names[] = { "Bass.vkprst", "Bass 4.vkprst", "Bass 5.vkprst" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (readRecord (trash, names[i]).path, origins[i]) << names[i];
        EXPECT_EQ (trash.getChildFile ("files").getChildFile (names[i]).loadFileAsString(),
                   juce::String::charToString ((juce::juce_wchar) ('A' + i)));
    }
    EXPECT_EQ (readRecord (trash, "Pads 2").path, folder.getFullPathName());
    EXPECT_EQ (trash.getChildFile ("info/Bass 2.vkprst.trashinfo").getSize(), 0);
}

TEST (DesktopTrash, AnItemThatCannotGoThereStaysAndLeavesNoRecord)
{
    testsupport::TempFolder temp;
    const auto file = temp / "Keep.vkprst";
    ASSERT_TRUE (file.replaceWithText ("mine"));

    // The trash, or one of its folders, is a plain file.
    ASSERT_TRUE ((temp / "Trash1").create().wasOk());
    EXPECT_FALSE (DesktopTrash (temp / "Trash1").moveToTrash (file));
    ASSERT_TRUE ((temp / "Trash2/files").createDirectory().wasOk());
    ASSERT_TRUE ((temp / "Trash2/info").create().wasOk());
    EXPECT_FALSE (DesktopTrash (temp / "Trash2").moveToTrash (file));
    EXPECT_EQ (file.loadFileAsString(), "mine");

    // Another file system: the item would have to be copied, which a trash
    // of this home does not do.
    const juce::File shm ("/dev/shm");
    struct stat a
    {
    }, b {};
    if (shm.isDirectory() && ::access ("/dev/shm", W_OK) == 0 && ::stat ("/dev/shm", &a) == 0
        && ::stat (temp.get().getFullPathName().toRawUTF8(), &b) == 0 && a.st_dev != b.st_dev)
    {
        const auto elsewhere = shm.getNonexistentChildFile ("morvanta-trash-test", "");
        ASSERT_TRUE (elsewhere.createDirectory().wasOk());
        const auto trash = elsewhere.getChildFile ("Trash");
        EXPECT_FALSE (DesktopTrash (trash).moveToTrash (file));
        EXPECT_EQ (file.loadFileAsString(), "mine");
        EXPECT_TRUE (namesIn (trash.getChildFile ("info")).isEmpty());
        EXPECT_TRUE (namesIn (trash.getChildFile ("files")).isEmpty());
        elsewhere.deleteRecursively();
    }
}

TEST (DesktopTrash, TheHomeTrashFollowsXdgDataHome)
{
    const auto saved = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const juce::ScopeGuard restore { [&] { ::setenv ("XDG_DATA_HOME", saved.toRawUTF8(), 1); } };
    testsupport::TempFolder temp;
    ::setenv ("XDG_DATA_HOME", (temp / "data").getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (DesktopTrash().getFolder(), temp / "data/Trash");
    // Unset, empty, relative or "~/...": the default below the home folder.
    for (const char* value : { "", "relative/data", "~/x", "~root/x" })
    {
        ::setenv ("XDG_DATA_HOME", value, 1);
        EXPECT_EQ (XdgFolders::getDataHome(), testsupport::testHome().getChildFile (".local/share")) << value;
    }
    ::unsetenv ("XDG_DATA_HOME");
    EXPECT_EQ (DesktopTrash().getFolder(), testsupport::testHome().getChildFile (".local/share/Trash"));
}
