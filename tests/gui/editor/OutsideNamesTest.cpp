// Names from outside the program, as items already on disk and as names the
// user types or an archive brings: every preset operation of the editor, the
// browser, the collection, the trash and the factory unpack either does its
// work inside the preset folder and the trash, or refuses and says so;
// nothing appears or disappears anywhere else (the home, the working folder,
// another user's home).
#include "EditorTestSupport.h"
#include "gui/browsers/PresetBrowserWindow.h"
#include "gui/browsers/PresetDirectoryColumn.h"
#include "gui/dialogs/AlertWindow.h"
#include "gui/dialogs/InstallFactoryPresetsWindow.h"
#include "gui/editor/PresetController.h"
#include "gui/editor/TessaronEditor.h"
#include "presets/PresetFileName.h"
#include "support/TestSupport.h"
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The values index opNames, so both lists must keep the same order and length. They also set the
// order in which the test runs the operations, because its map is sorted by this key.
enum class Op
{
    save,
    saveAs,
    rename,
    renameFolder,
    duplicate,
    createFolder,
    move,
    remove,
    unpack
};

const char* const opNames[] = { "save",          "save as", "rename", "folder rename", "duplicate",
                                "create folder", "move",    "delete", "unpack" };

// What the test expects of one operation with one name. Each value stands for a pair of checks, on
// the shown error and on the inside snapshot; the outside snapshot must stay equal whichever value
// applies.
enum class Outcome
{
    done, // something changed inside the preset folder (or the trash), no error shown
    told, // an error names the refusal, the preset folder is as it was
    quiet // nothing anywhere changed: no item of that name can exist, or an unpack skipped it
};

// Every entry below a folder (links not followed): path -> kind and size.
using Snapshot = std::map<juce::String, juce::String>;

// Skipping an entry also skips what lies below it, since the recursion comes after the check. The
// watched filter is not handed down to subfolders, so it judges the names of the first level only.
void addEntries (Snapshot& snapshot, const juce::File& folder, bool recursive, const juce::StringArray& skipped,
                 const std::function<bool (const juce::String&)>& watched = {})
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();
        if (skipped.contains (file.getFullPathName()) || (watched && ! watched (file.getFileName())))
            continue;
        // Tested before the folder check, because a link to a folder would otherwise be recorded
        // as a folder and followed, out of the tree or round in a loop.
        const bool isLink = file.isSymbolicLink();
        // The size is part of the value, so a file that grew or shrank makes two snapshots differ,
        // as a path that came or went does.
        snapshot[file.getFullPathName()] = isLink                ? "link"
                                           : entry.isDirectory() ? "folder"
                                                                 : "file " + juce::String (entry.getFileSize());
        if (recursive && entry.isDirectory() && ! isLink)
            addEntries (snapshot, file, true, skipped);
    }
}

// A file or folder made by its raw name, so no path parsing is involved.
void makeRaw (const juce::String& path, bool folder)
{
    if (folder)
    {
        // Fails if the folder already exists, so callers start from a cleared place. An ASSERT in
        // a helper leaves only the helper; the test itself carries on with the failure recorded.
        ASSERT_EQ (::mkdir (path.toRawUTF8(), 0700), 0) << path;
        return;
    }
    // O_EXCL makes an existing file an error instead of silently opening it, so each item is known
    // to be made here.
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE (fd, 0) << path;
    const char text[] = "<Preset/>";
    // The terminating zero is left out: sizeof gives 10 for the text, and 9 bytes are written.
    EXPECT_EQ (::write (fd, text, sizeof (text) - 1), (ssize_t) sizeof (text) - 1);
    ::close (fd);
}

// lstat looks at the entry itself, so a link whose target is gone still counts as existing, and
// the name reaches the system as it is written.
bool existsRaw (const juce::String& path)
{
    struct stat info
    {};
    return ::lstat (path.toRawUTF8(), &info) == 0;
}

// Lets the unpack operation read a zip the test has built, by answering with a path the rig sets.
class NamesProcessor : public Tessaron
{
public:
    juce::File getFactoryPresetArchive() override { return archive; }
    juce::File archive;
};

// One processor, editor and browser window serve every case, and reset() brings the folders back
// between cases. The member order matters: the old working folder is stored by an initialiser
// before the constructor body changes it, the editor reference needs the processor built first,
// and the chooser must exist before its override.
struct NamesRig
{
    NamesRig()
    {
        timbres = processor.getPresetCollection (PresetKind::timbre);
        root = juce::File (timbres->getRootFolder().getPath());
        window = editor.getPresets().getBrowserWindow (PresetKind::timbre);
        window->setSize (900, 500);
        // Only the path is set here; perform() writes the file when it gets to the unpack
        // operation.
        processor.archive = scratch / "factory.zip";
        // What the framework's path parsing would have resolved against.
        EXPECT_TRUE (workingFolder.get().setAsCurrentWorkingDirectory());
    }

    // The destructor body runs before the members are destroyed, so the process has left the
    // temporary working folder by the time that folder's object goes.
    ~NamesRig() { savedWorkingFolder.setAsCurrentWorkingDirectory(); }

    // Joins plain text on purpose. Building the path through File::getChildFile would resolve a
    // name such as ".." instead of keeping it as typed.
    juce::String at (const juce::String& relative) const { return root.getFullPathName() + "/" + relative; }
    PresetBrowser& browser() { return window->getBrowser(); }

    // The preset folder afresh: a legal preset and folder, a target folder,
    // and a file and a folder of the name wherever such names can exist.
    void reset (const juce::String& name)
    {
        // The raw helpers refuse to overwrite, so the leftovers of the previous case have to go
        // first. The trash is removed too, and only its parent is created again, so each case
        // starts without a trash folder.
        root.deleteRecursively();
        trash.deleteRecursively();
        ASSERT_TRUE (root.createDirectory().wasOk());
        ASSERT_TRUE (trash.getParentDirectory().createDirectory().wasOk());
        makeRaw (at ("Plain.vktmbr"), false);
        makeRaw (at ("Folder"), true);
        makeRaw (at ("Folder/inner.vktmbr"), false);
        makeRaw (at ("Target"), true);
        // For "a/b" the folder "a" must exist before the file "a/b.vktmbr" and the folder "a/b"
        // can be made in it.
        if (name.containsChar ('/'))
            makeRaw (at (name.upToFirstOccurrenceOf ("/", false, false)), true);
        // 255 bytes is the usual limit for one file name on Linux, counted in UTF-8 bytes and not
        // characters. The name of 300 letters gives 307 bytes with the extension, so no file is
        // made for it.
        if ((name + ".vktmbr").getNumBytesAsUTF8() <= 255)
            makeRaw (at (name + ".vktmbr"), false);
        // ".." already exists in every folder as the way to its parent, so mkdir would fail. That
        // name gets only its file, "...vktmbr", and the name of 300 letters gets neither file nor
        // folder.
        if (name != ".." && name.getNumBytesAsUTF8() <= 255)
        {
            makeRaw (at (name), true);
            makeRaw (at (name + "/x.vktmbr"), false);
        }
        // The items were made behind the collection's back, so it has to read the folder again
        // before the browser can show them.
        timbres->rescan();
        // An alert left visible by the previous case would be taken by shownError() for an error
        // of this one.
        for (auto* alert : { editor.getSaveFailedAlert(), browser().getErrorAlert() })
            if (alert != nullptr)
                alert->hide();
    }

    // Leaves out the preset folder and the trash, where changes are allowed, and lists the rest of
    // the test home in full. The working folder is read at its first level only, where a wrongly
    // resolved relative name would land.
    Snapshot outside() const
    {
        Snapshot s;
        addEntries (s, testsupport::testHome(), true, { root.getFullPathName(), trash.getFullPathName() });
        addEntries (s, workingFolder.get(), false, {});
        // Another user's home changes under other programs: only what these
        // operations could leave there is compared.
        addEntries (s, juce::File ("/root"), false, {}, [] (const juce::String& entry) {
            return entry.contains ("vktmbr") || entry.contains ("trashinfo") || entry.startsWith ("New folder");
        });
        return s;
    }

    // Takes the trash together with the preset folder, so a deleted item counts as a change even
    // by its arrival there.
    Snapshot inside() const
    {
        Snapshot s;
        addEntries (s, root, true, {});
        addEntries (s, trash, true, {});
        return s;
    }

    // The error shown to the user, empty when there is none.
    juce::String shownError() const
    {
        // An alert that exists but is hidden does not count. If both are visible, the editor's
        // text is the one returned.
        for (auto* alert : { editor.getSaveFailedAlert(), window->getBrowser().getErrorAlert() })
            if (alert != nullptr && alert->isVisible())
                return alert->getMessageLabel().getText();
        return {};
    }

    // Opens the browser at the path, then looks for the column that lists its parent folder,
    // starting from the last column. Returns null when no column shows that folder, so callers
    // check the result before they use it.
    PresetBrowser::PresetDirectoryColumn* revealFolderOf (const juce::String& path)
    {
        browser().setPathToReveal (path, true);
        browser().revealNow();
        for (int i = browser().getNumColumns(); --i >= 0;)
            if (auto* column = dynamic_cast<PresetBrowser::PresetDirectoryColumn*> (browser().getColumn (i)))
                if (column->getFolderPath() == juce::File (path).getParentDirectory().getFullPathName())
                    return column;
        return nullptr;
    }

    // Compares whole paths, because a preset and a folder of the same name may sit in one column.
    // Returns -1 when the path is not listed.
    static int rowOf (PresetBrowser::PresetDirectoryColumn& column, const juce::String& path)
    {
        for (int row = 0; row < column.getNumItems(); ++row)
            if (column.getItemPath (row) == path)
                return row;
        return -1;
    }

    // The file and the folder of the name, where such items can exist.
    juce::StringArray itemsOf (const juce::String& name) const
    {
        // Asks the disk, not the collection, so the list holds what reset() really made: a file
        // and a folder for "~", only the file for "..", nothing for the name of 300 letters.
        juce::StringArray items;
        if (existsRaw (at (name + ".vktmbr")))
            items.add (at (name + ".vktmbr"));
        if (name != ".." && existsRaw (at (name)))
            items.add (at (name));
        return items;
    }

    // Answers whichever questions are visible and does nothing when none is. The three pointers
    // are fetched once before the loop, so an alert first created by one of these answers is
    // reached only by another call.
    void answerYes()
    {
        for (auto* alert : { browser().getMoveAlert(), browser().getReplaceAlert(), browser().getDeleteAlert() })
            if (alert != nullptr && alert->isVisible())
            {
                // The replace question has its own confirming code; the move and delete questions
                // are confirmed with yes.
                const int code = alert == browser().getReplaceAlert() ? Trelvik::AlertWindow::replace : Trelvik::AlertWindow::yes;
                alert->hide();
                browser().alertWindowResult (alert, code);
            }
    }

    testsupport::TempFolder scratch, workingFolder;
    const juce::File savedWorkingFolder = juce::File::getCurrentWorkingDirectory();
    NamesProcessor processor;
    TessaronEditor& editor = *testsupport::editorOf (processor);
    PresetCollection* timbres = nullptr;
    PresetBrowserWindow* window = nullptr;
    juce::File root;
    const juce::File trash = testsupport::testHome().getChildFile (".local/share/Trash");
    editortest::FakeChooser chooser;
    FileChooserLauncher::ScopedOverride useChooser { chooser };
};

// Drives one operation as a user would; the collection itself where no item
// of that name can exist for the browser to show.
void perform (NamesRig& rig, Op op, const juce::String& name)
{
    auto& browser = rig.browser();
    // Taken before the operation runs, so the loops below work on a fixed list while the items are
    // moved or deleted.
    const auto items = rig.itemsOf (name);
    switch (op)
    {
        case Op::save:
            rig.processor.setPresetName (rig.timbres, name);
            rig.editor.savePreset (PresetKind::timbre);
            break;
        case Op::saveAs:
            // The current name is a legal one, so the outside name comes in only through the file
            // the dialog returns.
            rig.processor.setPresetName (rig.timbres, "Typed");
            rig.chooser.answer = juce::File (rig.at (name));
            rig.editor.savePresetAs (PresetKind::timbre);
            // Agrees to overwrite if asked. The refusal expected by the test must then come from
            // the save itself and not from a question left unanswered.
            if (auto* question = rig.editor.getOverwriteAlert(); question != nullptr && question->isVisible())
            {
                question->hide();
                rig.editor.alertWindowResult (question, Trelvik::AlertWindow::yes);
            }
            break;
        case Op::rename:
        case Op::renameFolder:
        {
            // The item renamed is always a legal one made by reset(); only the new name comes from
            // outside.
            const auto item = rig.at (op == Op::rename ? "Plain.vktmbr" : "Folder");
            auto* column = rig.revealFolderOf (item);
            ASSERT_NE (column, nullptr);
            column->renameItem (NamesRig::rowOf (*column, item), name);
            break;
        }
        case Op::duplicate:
            // Without such a file the browser has nothing to select, so the collection is called
            // directly and must return an empty string, having made no copy.
            if (! items.contains (rig.at (name + ".vktmbr")))
            {
                EXPECT_TRUE (rig.timbres->duplicatePreset (juce::File (rig.at (name + ".vktmbr"))).isEmpty());
                break;
            }
            rig.revealFolderOf (rig.at (name + ".vktmbr"));
            browser.setPathToReveal (rig.at (name + ".vktmbr"), true);
            browser.revealNow();
            browser.copySelected();
            break;
        case Op::createFolder:
            // Here the name is the parent and the new folder is made inside it. For ".." and the
            // name of 300 letters no such folder is in the list, so the collection is asked
            // directly to create that very path, and must decline.
            if (! items.contains (rig.at (name)))
            {
                EXPECT_TRUE (rig.timbres->createFolder (juce::File (rig.at (name))).isEmpty());
                break;
            }
            browser.setPathToReveal (rig.at (name), true);
            browser.revealNow();
            // The button works on the folder the browser is in. If the reveal had ended elsewhere,
            // the new folder would appear there and the case would prove nothing about this name.
            ASSERT_EQ (browser.getCurrentFolder(), rig.at (name));
            rig.window->buttonClicked (&rig.window->getNewFolderButton());
            break;
        case Op::move:
            if (items.isEmpty())
            {
                rig.timbres->moveItems ({ rig.at (name) }, juce::File (rig.at ("Target")));
                break;
            }
            for (const auto& item : items)
            {
                auto* column = rig.revealFolderOf (item);
                ASSERT_NE (column, nullptr);
                juce::SparseSet<int> rows;
                // The end of the range is not included, so row 3 gives 3 to 4 and selects that one
                // row.
                rows.addRange ({ NamesRig::rowOf (*column, item), NamesRig::rowOf (*column, item) + 1 });
                ASSERT_EQ (column->getList().getDragSourceDescription (rows), juce::var ("ListColumn"));
                browser.dropItems (column, rig.at ("Target"));
                // Answering the move question can bring up the question about replacing, which the
                // second call answers. With nothing left to ask, that call has no effect.
                rig.answerYes();
                rig.answerYes();
            }
            break;
        case Op::remove:
            if (items.isEmpty())
            {
                rig.timbres->deleteItems ({ rig.at (name) });
                break;
            }
            for (const auto& item : items)
            {
                browser.setPathToReveal (item, true);
                browser.revealNow();
                browser.deleteSelected();
                rig.answerYes();
            }
            break;
        case Op::unpack:
        {
            juce::ZipFile::Builder builder;
            // The name is tried both as a file and as a folder on the way to a file: "~" gives
            // "Timbres/~.vktmbr" and "Timbres/~/new.vktmbr". Only "a/b" is expected to be
            // unpacked, since it reads as an ordinary path with one more folder.
            for (const auto& entry : { "Timbres/" + name + ".vktmbr", "Timbres/" + name + "/new.vktmbr" })
                builder.addEntry (new juce::MemoryInputStream ("<Preset/>", 9, true), 6, entry, {});
            // A FileOutputStream opened on an existing file writes at its end, so the archive of
            // the previous name must be removed first.
            rig.processor.archive.deleteFile();
            juce::FileOutputStream out (rig.processor.archive);
            builder.writeToStream (out, nullptr);
            // The stream is still open while the installer reads the archive, so its buffer has to
            // reach the disk now.
            out.flush();
            auto& install = *rig.editor.getInstallFactoryPresetsWindow();
            install.show();
            install.buttonClicked (&install.getStartButton());
            // The work goes on while messages are handled, so the test runs the message loop until
            // the window offers its OK button.
            ASSERT_TRUE (testsupport::pumpUntil ([&] { return install.getOkButton().isVisible(); }));
            // Skipped entries do not count as a failure: the window reports the same text whether
            // or not anything was written.
            EXPECT_EQ (install.getStatusLabel().getText(), "Operation completed.") << name;
            install.hide();
            break;
        }
    }
}
} // namespace

TEST (OutsideNames, EveryPresetOperationStaysInsideItsFoldersOrIsRefusedAndTold)
{
    NamesRig rig;
    // Each name aims at a different way of being misread: a home folder, a parent folder, a path
    // separator, a control character, and a length no folder entry can have.
    const juce::String names[] = { "~", "~x", "~root", "..", "a/b", "a\nb", juce::String::repeatedString ("x", 300) };
    using O = Outcome;
    // One column per name above.
    const std::map<Op, std::vector<Outcome>> expected {
        { Op::save, { O::told, O::told, O::told, O::told, O::told, O::told, O::told } },
        { Op::saveAs, { O::told, O::told, O::told, O::told, O::told, O::told, O::told } },
        { Op::rename, { O::told, O::told, O::told, O::told, O::told, O::told, O::told } },
        { Op::renameFolder, { O::told, O::told, O::told, O::told, O::told, O::told, O::told } },
        { Op::duplicate, { O::done, O::done, O::done, O::done, O::done, O::done, O::quiet } },
        { Op::createFolder, { O::done, O::done, O::done, O::quiet, O::done, O::done, O::quiet } },
        { Op::move, { O::done, O::done, O::done, O::done, O::done, O::done, O::quiet } },
        { Op::remove, { O::done, O::done, O::done, O::done, O::done, O::done, O::quiet } },
        { Op::unpack, { O::quiet, O::quiet, O::quiet, O::quiet, O::done, O::quiet, O::quiet } },
    };

    // The outcomes are read by the position of the name, so a new name needs a new entry in every
    // row of the table.
    for (const auto& [op, outcomes] : expected)
        for (size_t i = 0; i < std::size (names); ++i)
        {
            const auto& name = names[i];
            // Keeps a failure message on one line: the newline is shown as \n and the name of 300
            // letters is cut to 12.
            const auto label = juce::String (opNames[(int) op]) + " '" + name.substring (0, 12).replace ("\n", "\\n") + "'";
            // The snapshots are taken after the reset, so the items it makes are not counted as
            // changes.
            rig.reset (name);
            const auto outsideBefore = rig.outside();
            const auto insideBefore = rig.inside();

            perform (rig, op, name);
            // Lets work that the operation posted to the message loop finish before the disk and
            // the alerts are read.
            testsupport::pumpMessages (10);

            EXPECT_EQ (rig.outside(), outsideBefore) << label;
            const auto error = rig.shownError();
            switch (outcomes[i])
            {
                case Outcome::done:
                    EXPECT_EQ (error, juce::String()) << label;
                    EXPECT_NE (rig.inside(), insideBefore) << label;
                    break;
                case Outcome::told:
                    EXPECT_NE (error, juce::String()) << label;
                    EXPECT_EQ (rig.inside(), insideBefore) << label;
                    break;
                case Outcome::quiet:
                    EXPECT_EQ (error, juce::String()) << label;
                    EXPECT_EQ (rig.inside(), insideBefore) << label;
                    break;
            }
            // A name the naming rule refuses is named in the refusal.
            if ((op == Op::save || op == Op::rename || op == Op::renameFolder) && outcomes[i] == Outcome::told)
            {
                EXPECT_EQ (error, PresetFileName::describe (PresetFileName::check (name), name)) << label;
            }
        }
}
