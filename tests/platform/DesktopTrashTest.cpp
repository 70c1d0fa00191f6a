// The desktop trash: items land in "files" with a record in "info" that a
// file manager can restore them from; clashing names get new ones, and an
// item that cannot go to the trash stays where it was.
#include "platform/DesktopTrash.h"
#include "platform/XdgFolders.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
struct Record
{
    juce::String header, path, date;
};

// The record as a file manager reads it: the original path unescaped.
Record readRecord (const juce::File& trash, const juce::String& name)
{
    // Fields are read by position: header, path, date. A missing record loads as empty text and an
    // index past the end gives an empty string, so the caller sees empty fields instead of a
    // crash.
    const auto lines = juce::StringArray::fromLines (trash.getChildFile ("info/" + name + ".trashinfo").loadFileAsString());
    Record r;
    r.header = lines[0];
    // Only the first "=" separates key from value; the rest of the line belongs to the path.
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
    // The mask keeps the nine permission bits and drops the sticky bit and file type, so a folder
    // of mode 01777 reads as 0777. The -1 for a path that cannot be read equals no real mode.
    // Links are followed, so the mode is that of the target.
    return ::stat (f.getFullPathName().toRawUTF8(), &st) == 0 ? (int) (st.st_mode & 0777) : -1;
}

// Runs the work on a thread of its own, in a private mount namespace with a
// fresh file system mounted on the folder; false when this process may not
// mount (no administrator rights).
bool withSecondFileSystem (const juce::File& mountPoint, const std::function<void()>& work)
{
    bool mounted = false;
    // Unsharing the mount namespace affects only the calling thread, so a separate thread keeps
    // the rest of the test process in its old namespace.
    std::thread thread ([&] {
        const auto* at = mountPoint.getFullPathName().toRawUTF8();
        // The order matters: the namespace is split first, then every mount in it is made private,
        // and only then is the new file system mounted. Without the middle step the mount could
        // propagate back to the system's own namespace. The first call that fails stops the chain,
        // and the work is not run.
        if (::unshare (CLONE_NEWNS) != 0 || ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount ("morvanta-test", at, "tmpfs", 0, "size=4m,mode=0755") != 0)
            return;
        // Set before the work runs, so the result says whether the mount succeeded, not whether
        // the checks inside passed.
        mounted = true;
        // A failed ASSERT inside the work returns from that lambda only, so the unmount below
        // still happens.
        work();
        ::umount2 (at, MNT_DETACH);
    });
    // The thread writes a plain bool and uses the caller's variables by reference; joining before
    // the return makes the write visible and keeps those variables alive long enough.
    thread.join();
    return mounted;
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    // Only direct children are listed, files and folders alike, and links are not followed.
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());
    // Sorting gives the listing a fixed order, since the file system promises none. It is
    // case-sensitive, and a space sorts before a dot, so "Bass 3.vkprst" comes before
    // "Bass.vkprst".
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
    // The space, percent sign, hash and two-byte letter must all be escaped in the record, while
    // the name under "files" stays as it is.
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
    // Ten characters of date, the "T" and eight of time make 19; a zone suffix would make it
    // longer.
    ASSERT_EQ (record.date.length(), 19) << record.date;
    EXPECT_EQ (record.date[10], 'T');
    const auto expected = before.formatted ("%Y-%m-%d %H:%M");
    // The clock may pass into the next minute between taking the time and trashing the file. A
    // start at 12:59:58 may give a record of 13:00, which only this second prefix matches.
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
    // The two records are those of the file and the folder; the missing item added none.
    EXPECT_EQ (namesIn (trash.getChildFile ("info")).size(), 2);
}

TEST (DesktopTrash, PathsAreEscapedAsUrlPaths)
{
    // Letters, digits, "/" and "-._~" stay; other bytes become "%" and two upper-case hex digits.
    // Escaping works on UTF-8 bytes, not characters, so the three bytes e2 82 ac become %E2%82%AC.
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
        // The way back matters too: the framework's unescaping turns a bare "+" into a space, so a
        // plus sign survives only as %2B.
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
    // A name is free only if neither folder holds it. The first Bass.vkprst keeps its name; the
    // second finds number 2 taken by a record and number 3 by a file, so it becomes 4, and the
    // third becomes 5.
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
    // The same folder is made again at the same path, so its second trip meets its own earlier
    // name and becomes "Pads 2".
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (DesktopTrash (trash).moveToTrash (folder));

    EXPECT_EQ (namesIn (trash.getChildFile ("files")).joinIntoString ("|"),
               "Bass 3.vkprst|Bass 4.vkprst|Bass 5.vkprst|Bass.vkprst|Pads|Pads 2");
    const char* names[] = { "Bass.vkprst", "Bass 4.vkprst", "Bass 5.vkprst" };
    for (int i = 0; i < 3; ++i)
    {
        // Each file holds the letter of its source folder, so path and contents together show that
        // record and file still belong together: for i = 1, "Bass 4.vkprst" must name the file
        // from B and contain "B".
        EXPECT_EQ (readRecord (trash, names[i]).path, origins[i]) << names[i];
        EXPECT_EQ (trash.getChildFile ("files").getChildFile (names[i]).loadFileAsString(),
                   juce::String::charToString ((juce::juce_wchar) ('A' + i)));
    }
    EXPECT_EQ (readRecord (trash, "Pads 2").path, folder.getFullPathName());
    // The other program's empty record must stay empty; writing over it would destroy a record
    // that belongs to something else.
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
    // The "files" folder is usable here, but no record can be written into "info", so the move
    // must be refused: an item without a record could not be restored.
    EXPECT_FALSE (DesktopTrash (temp / "Trash2").moveToTrash (file));
    EXPECT_EQ (file.loadFileAsString(), "mine");
}

TEST (DesktopTrash, NamesThatReadAsHomeFoldersAreNamesToo)
{
    testsupport::TempFolder temp, workingFolder;
    const auto trash = temp / "Trash";
    const auto origin = temp / "Presets";
    ASSERT_TRUE (origin.createDirectory().wasOk());
    // Where the framework's path parsing would have put them.
    const auto savedWorkingFolder = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (workingFolder.get().setAsCurrentWorkingDirectory());
    // Declared after workingFolder, so it runs first on the way out, and the process has left that
    // folder before the object is destroyed.
    const juce::ScopeGuard back { [&] { savedWorkingFolder.setAsCurrentWorkingDirectory(); } };
    const auto homeBefore = namesIn (testsupport::testHome());

    // The path is joined as text because getChildFile treats a name starting with "~" as an
    // absolute path and would leave the folder. The same joining is used below to look inside the
    // trash.
    const auto at = [&] (const char* name) { return juce::File (origin.getFullPathName() + "/" + name); };
    ASSERT_TRUE (at ("~shared.vkprst").replaceWithText ("shared"));
    ASSERT_TRUE (at ("~root.vkprst").replaceWithText ("root"));
    for (const auto* folder : { "~", "~root", "~x" })
        ASSERT_TRUE (at (folder).createDirectory().wasOk()) << folder;
    for (const auto* name : { "~shared.vkprst", "~root.vkprst", "~", "~root", "~x" })
    {
        ASSERT_TRUE (DesktopTrash (trash).moveToTrash (at (name))) << name;
        EXPECT_FALSE (at (name).exists()) << name;
        EXPECT_TRUE (juce::File (trash.getFullPathName() + "/files/" + name).exists()) << name;
        EXPECT_EQ (readRecord (trash, name).path, at (name).getFullPathName()) << name;
    }
    EXPECT_EQ (juce::File (trash.getFullPathName() + "/files/~shared.vkprst").loadFileAsString(), "shared");

    // A second "~" gets a numbered name like any other.
    ASSERT_TRUE (at ("~").createDirectory().wasOk());
    ASSERT_TRUE (DesktopTrash (trash).moveToTrash (at ("~")));
    EXPECT_TRUE (juce::File (trash.getFullPathName() + "/files/~ 2").isDirectory());

    // The working folder is still empty, the home folder lists the same names as before and the
    // source folder has been cleared, so no item was moved to a place its name could be mistaken
    // for.
    EXPECT_TRUE (namesIn (workingFolder.get()).isEmpty());
    EXPECT_EQ (namesIn (testsupport::testHome()), homeBefore);
    EXPECT_TRUE (namesIn (origin).isEmpty());
}

TEST (DesktopTrash, ANameTooLongForItsRecordIsShortenedInTheTrash)
{
    testsupport::TempFolder temp;
    const auto trash = temp / "Trash";
    // 250 bytes: the file fits its folder, its record "<name>.trashinfo" would not.
    const auto name = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa4"), 121) + ".vkprst";
    // 121 letters of two bytes and seven bytes of extension make 249. With the ten of ".trashinfo"
    // the record would need 259, above the usual limit of 255 bytes for a file name.
    ASSERT_EQ (name.getNumBytesAsUTF8(), 249u);
    const auto file = temp / name;
    // The second round meets the shortened name already in the trash, so shortening and numbering
    // have to work together within the same limit.
    for (int copy = 1; copy <= 2; ++copy)
    {
        // Written in place: a temporary name beside it would be too long.
        ASSERT_TRUE (file.create().wasOk());
        ASSERT_TRUE (DesktopTrash (trash).moveToTrash (file)) << copy;
    }
    const auto records = namesIn (trash.getChildFile ("info"));
    ASSERT_EQ (records.size(), 2);
    for (const auto& record : records)
    {
        EXPECT_LE (record.getNumBytesAsUTF8(), 255u) << record;
        EXPECT_TRUE (record.endsWith (".vkprst.trashinfo")) << record;
        // Dropping the ten characters of ".trashinfo" gives the name under "files". A record of at
        // most 255 bytes leaves at most 245 for it, and both folders must use the same shortened
        // name.
        const auto trashed = record.dropLastCharacters (10);
        EXPECT_TRUE (trash.getChildFile ("files").getChildFile (trashed).existsAsFile()) << trashed;
        // Only the name in the trash is shortened; the record still holds the full original path.
        EXPECT_EQ (readRecord (trash, trashed).path, file.getFullPathName());
    }
}

TEST (DesktopTrash, AnItemOnAnotherFileSystemGoesToTheTrashAtItsTopFolderAndIsNeverCopied)
{
    testsupport::TempFolder temp;
    const auto homeTrash = temp / "share/Trash";
    const auto top = temp / "volume";
    ASSERT_TRUE (top.createDirectory().wasOk());
    const auto uid = juce::String ((juce::int64)::getuid());

    const bool ran = withSecondFileSystem (top, [&] {
        const auto presets = top.getChildFile ("Presets");
        ASSERT_TRUE (presets.createDirectory().wasOk());
        // The preset folder as the user linked it from the home's file system.
        const auto linked = temp / "linked";
        ASSERT_TRUE (presets.createSymbolicLink (linked, false));
        const auto trashOf = [&] (const juce::String& name, const juce::String& contents) {
            // The file is reached through the link, so its path seems to lie on the home's file
            // system. The trash must be chosen by where the file really is, and the records
            // checked below start with "Presets/", not with the link's path.
            const auto file = juce::File (linked.getFullPathName() + "/" + name);
            EXPECT_TRUE (file.replaceWithText (contents));
            EXPECT_TRUE (DesktopTrash (homeTrash).moveToTrash (file)) << name;
            EXPECT_FALSE (file.exists()) << name;
        };

        // No shared trash: the user's own, made with mode 0700; the record
        // names the item from the top folder.
        trashOf ("~x.vkprst", "first");
        const auto own = top.getChildFile (".Trash-" + uid);
        EXPECT_EQ (modeOf (own), 0700);
        EXPECT_EQ (juce::File (own.getFullPathName() + "/files/~x.vkprst").loadFileAsString(), "first");
        EXPECT_EQ (readRecord (own, "~x.vkprst").path, "Presets/~x.vkprst");

        // A shared trash the administrator made, sticky and no link: a folder
        // of the user's own inside it.
        const auto shared = top.getChildFile (".Trash");
        ASSERT_TRUE (shared.createDirectory().wasOk());
        // The mode is set explicitly after the folder is made, because the sticky bit is what the
        // check turns on.
        ASSERT_EQ (::chmod (shared.getFullPathName().toRawUTF8(), 01777), 0);
        trashOf ("Shared.vkprst", "second");
        EXPECT_EQ (shared.getChildFile (uid + "/files/Shared.vkprst").loadFileAsString(), "second");
        EXPECT_EQ (readRecord (shared.getChildFile (uid), "Shared.vkprst").path, "Presets/Shared.vkprst");

        // Not sticky, or a link: not to be used.
        ASSERT_EQ (::chmod (shared.getFullPathName().toRawUTF8(), 0777), 0);
        trashOf ("Loose.vkprst", "third");
        // With the shared trash refused, the item falls back to the user's own trash, which still
        // exists from the first step.
        EXPECT_TRUE (own.getChildFile ("files/Loose.vkprst").existsAsFile());
        ASSERT_TRUE (shared.moveFileTo (top.getChildFile ("elsewhere")));
        // The link's target is made sticky again, so being a link is the only reason left to
        // refuse it.
        ASSERT_EQ (::chmod (top.getChildFile ("elsewhere").getFullPathName().toRawUTF8(), 01777), 0);
        ASSERT_TRUE (top.getChildFile ("elsewhere").createSymbolicLink (shared, false));
        trashOf ("Linked.vkprst", "fourth");
        EXPECT_TRUE (own.getChildFile ("files/Linked.vkprst").existsAsFile());
        EXPECT_FALSE (top.getChildFile ("elsewhere").getChildFile (uid + "/files/Linked.vkprst").exists());

        // No trash can be made there: the item stays, and is not copied home.
        ASSERT_TRUE (shared.deleteFile());
        ASSERT_TRUE (own.deleteRecursively());
        // A plain file now holds the name of the user's own trash and the shared one is gone, so
        // neither place can take the item.
        ASSERT_TRUE (own.replaceWithText ("in the way"));
        const auto kept = juce::File (linked.getFullPathName() + "/Kept.vkprst");
        ASSERT_TRUE (kept.replaceWithText ("kept"));
        EXPECT_FALSE (DesktopTrash (homeTrash).moveToTrash (kept));
        EXPECT_EQ (kept.loadFileAsString(), "kept");
        // The home trash was passed to every call above, so its absence shows that no step fell
        // back to it, not even the refused one.
        EXPECT_FALSE (homeTrash.exists());
    });
    // Without the mount none of the checks ran, so the test is reported as skipped and not as
    // passed.
    if (! ran)
        GTEST_SKIP() << "needs a private mount namespace to mount a second file system";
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
        // A relative value is ignored, not resolved against the working folder, and a "~" is not
        // expanded.
        EXPECT_EQ (XdgFolders::getDataHome(), testsupport::testHome().getChildFile (".local/share")) << value;
    }
    ::unsetenv ("XDG_DATA_HOME");
    EXPECT_EQ (DesktopTrash().getFolder(), testsupport::testHome().getChildFile (".local/share/Trash"));
}
