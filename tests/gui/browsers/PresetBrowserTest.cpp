#include "BrowserTestRig.h"
#include "presets/PresetFileName.h"

using browsertest::names;

namespace
{
// Root: folders A (holding A1 with p1, and a1) and B (holding b1), file r1.
struct TreeRig : browsertest::WindowRig
{
    TreeRig()
    {
        preset ("r1");
        preset ("A/a1");
        preset ("A/A1/p1");
        preset ("B/b1");
        scan();
        window->resetBrowser();
    }

    // Drags the rows of a folder column as the list does when a drag starts.
    void dragRows (PresetBrowser::PresetDirectoryColumn& column, std::initializer_list<int> rows)
    {
        juce::SparseSet<int> set;
        for (int r : rows)
            set.addRange ({ r, r + 1 });
        ASSERT_EQ (column.getList().getDragSourceDescription (set), juce::var ("ListColumn"));
    }
};
} // namespace

TEST (PresetBrowser, RevealOpensTheColumnsDownToThePathAndIgnoresPathsOutsideTheRoot)
{
    TreeRig rig;
    rig.reveal (rig.presetPath ("A/A1/p1"));
    EXPECT_EQ (rig.columnNames(), names ({ "Timbres", "A", "A1", "info:p1" }));
    // Every folder column shows the row of the column to its right.
    EXPECT_EQ (rig.folderColumn (0)->getSelectedItems()[0], 0);
    EXPECT_EQ (rig.folderColumn (1)->getSelectedItems()[0], 0);
    EXPECT_EQ (rig.folderColumn (2)->getSelectedItems()[0], 0);
    EXPECT_EQ (rig.window->getTitle(), "Timbres - p1");
    // Revealing is not choosing: the processor keeps its sound.
    EXPECT_EQ (rig.processor->getPresetFile (rig.collection), juce::String());

    rig.reveal (rig.temp.get().getChildFile ("Elsewhere/x" + rig.collection->getExtension()).getFullPathName());
    EXPECT_EQ (rig.columnNames(), names ({ "Timbres", "A", "A1", "info:p1" }));

    // A file the collection does not list reveals its folder.
    rig.root.getChildFile ("B/unlisted" + rig.collection->getExtension()).replaceWithText ("<Preset/>");
    rig.reveal (rig.presetPath ("B/unlisted"));
    EXPECT_EQ (rig.columnNames(), names ({ "Timbres", "B" }));
    EXPECT_EQ (rig.window->getTitle(), "Timbres");

    rig.reveal ({});
    EXPECT_EQ (rig.columnNames(), names ({ "Timbres" }));
}

TEST (PresetBrowser, CopyIsOfferedOnlyForOneSelectedPreset)
{
    TreeRig rig;
    rig.reveal (rig.path ("A"));
    auto* a = rig.folderColumn (1);
    ASSERT_NE (a, nullptr);
    ASSERT_EQ (a->getNumItems(), 2); // A1, then a1

    struct Case
    {
        std::vector<int> rows;
        bool copy;
        bool remove;
    };
    // A's row in the first column stays selected, so something can always be deleted.
    const Case cases[] = { { {}, false, true }, { { 0 }, false, true }, { { 0, 1 }, false, true }, { { 1 }, true, true } };
    for (const auto& c : cases)
    {
        // Selecting opens the row's column, so the folder column is found again each time.
        rig.reveal (rig.path ("A"));
        a = rig.folderColumn (1);
        a->getList().deselectAllRows();
        for (int r : c.rows)
            a->getList().selectRow (r, true, false);
        rig.browser().refreshColumns();
        EXPECT_EQ (rig.browser().canCopy(), c.copy) << c.rows.size();
        EXPECT_EQ (rig.browser().canDelete(), c.remove) << c.rows.size();
        EXPECT_EQ (rig.window->getCopyButton().isEnabled(), c.copy);
        EXPECT_EQ (rig.window->getDeleteButton().isEnabled(), c.remove);
    }

    rig.browser().copySelected();
    EXPECT_TRUE (juce::File (rig.presetPath ("A/a1(2)")).existsAsFile());
}

TEST (PresetBrowser, MovingAFolderIntoItsOwnSubFolderShowsTheErrorAndMovesNothing)
{
    TreeRig rig;
    rig.reveal (rig.path ("A/A1"));
    auto* rootColumn = rig.folderColumn (0);
    rig.dragRows (*rootColumn, { 0 }); // folder A

    rig.browser().dropItems (rootColumn, rig.path ("A/A1"));
    auto* question = rig.browser().getMoveAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getMessageLabel().getText(), PresetBrowser::moveQuestion);
    EXPECT_EQ (rig.browser().getErrorAlert(), nullptr);

    rig.browser().alertWindowResult (question, Trelvik::AlertWindow::yes);
    ASSERT_NE (rig.browser().getErrorAlert(), nullptr);
    EXPECT_EQ (rig.browser().getErrorAlert()->getMessageLabel().getText(),
               "You can not move directory to itself or to its subdirectory.");
    EXPECT_TRUE (juce::File (rig.presetPath ("A/A1/p1")).existsAsFile());
    EXPECT_FALSE (rig.root.getChildFile ("A/A1/A").exists());

    // Dropping a folder into the folder that holds it asks nothing.
    rig.dragRows (*rig.folderColumn (0), { 1 }); // folder B
    rig.browser().dropItems (rig.folderColumn (0), rig.root.getFullPathName());
    EXPECT_EQ (rig.browser().getMoveAlert(), question);
}

TEST (PresetBrowser, MovingOntoExistingPresetsAsksToReplace)
{
    TreeRig rig;
    rig.preset ("B/r1", "Bob");
    rig.preset ("r2");
    rig.scan();
    rig.reveal (rig.root.getFullPathName());

    for (int answer : { (int) Trelvik::AlertWindow::cancel, (int) Trelvik::AlertWindow::replace })
    {
        auto* rootColumn = rig.folderColumn (0);
        ASSERT_EQ (rootColumn->getItemText (2), "r1");
        rig.dragRows (*rootColumn, { 2, 3 }); // r1, r2
        rig.browser().dropItems (rootColumn, rig.path ("B"));
        rig.browser().alertWindowResult (rig.browser().getMoveAlert(), Trelvik::AlertWindow::yes);
        auto* replace = rig.browser().getReplaceAlert();
        ASSERT_NE (replace, nullptr);
        EXPECT_EQ (replace->getMessageLabel().getText(), PresetBrowser::replaceQuestion);
        rig.browser().alertWindowResult (replace, answer);

        const bool moved = answer == Trelvik::AlertWindow::replace;
        EXPECT_EQ (juce::File (rig.presetPath ("r1")).existsAsFile(), ! moved);
        EXPECT_EQ (juce::File (rig.presetPath ("r2")).existsAsFile(), ! moved);
        EXPECT_TRUE (juce::File (rig.presetPath ("B/r2")).existsAsFile() == moved);
        Preset stored;
        stored.load (juce::File (rig.presetPath ("B/r1")), nullptr, true);
        EXPECT_EQ (stored.getAuthor(), moved ? "Ann" : "Bob");
        rig.reveal (rig.root.getFullPathName());
    }
}

TEST (PresetBrowser, AMoveOrCopyThatCannotBeMadeIsToldAndKeepsTheFiles)
{
    TreeRig rig;
    // A folder in the target takes the preset's name: the preset cannot go there.
    rig.folder ("B/r1" + rig.collection->getExtension());
    rig.scan();
    rig.reveal (rig.root.getFullPathName());
    auto* rootColumn = rig.folderColumn (0);
    ASSERT_EQ (rootColumn->getItemText (2), "r1");
    rig.dragRows (*rootColumn, { 2 });
    rig.browser().dropItems (rootColumn, rig.path ("B"));
    rig.browser().alertWindowResult (rig.browser().getMoveAlert(), Trelvik::AlertWindow::yes);
    auto* error = rig.browser().getErrorAlert();
    ASSERT_NE (error, nullptr);
    EXPECT_EQ (error->getMessageLabel().getText(), PresetBrowser::notMovedError);
    EXPECT_TRUE (juce::File (rig.presetPath ("r1")).existsAsFile());

    // A copy that the disk cuts short is no copy, and the user hears of it.
    rig.reveal (rig.presetPath ("r1"));
    error->hide();
    {
        const testsupport::FileSizeLimit limit (8);
        rig.browser().copySelected();
    }
    error = rig.browser().getErrorAlert();
    ASSERT_NE (error, nullptr);
    EXPECT_TRUE (error->isVisible());
    EXPECT_EQ (error->getMessageLabel().getText(), PresetBrowser::notCopiedError);
    EXPECT_FALSE (juce::File (rig.presetPath ("r1(2)")).exists());
}

TEST (PresetBrowser, DeletingAsksFirstAndMovesToTheTrash)
{
    TreeRig rig;
    // No trash yet: it is made as the desktop expects it.
    const auto trash = testsupport::testHome().getChildFile (".local/share/Trash");
    trash.deleteRecursively();
    rig.reveal (rig.presetPath ("A/A1/p1"));
    // The first column also has a selection (A); the rightmost one counts.
    const auto p1 = juce::File (rig.presetPath ("A/A1/p1"));
    rig.window->getDeleteButton().triggerClick();
    testsupport::pumpMessages (10);
    auto* question = rig.browser().getDeleteAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getMessageLabel().getText(), "Do you really want to delete selected items?");
    EXPECT_TRUE (p1.existsAsFile());

    rig.browser().alertWindowResult (question, Trelvik::AlertWindow::cancel);
    EXPECT_TRUE (p1.existsAsFile());

    rig.browser().alertWindowResult (question, Trelvik::AlertWindow::yes);
    EXPECT_FALSE (p1.exists());
    EXPECT_TRUE (rig.root.getChildFile ("A").isDirectory());
    EXPECT_TRUE (rig.root.getChildFile ("A/A1").isDirectory());
    const auto name = p1.getFileName();
    EXPECT_TRUE (trash.getChildFile ("files").getChildFile (name).existsAsFile());
    EXPECT_TRUE (trash.getChildFile ("info").getChildFile (name + ".trashinfo").loadFileAsString().contains ("\nPath=/"));
    EXPECT_EQ (rig.browser().getErrorAlert(), nullptr);

    testsupport::pumpMessages (20);
    EXPECT_EQ (rig.columnNames(), names ({ "Timbres", "A", "A1" }));
    trash.deleteRecursively();
}

TEST (PresetBrowser, ADeleteThatCannotReachTheTrashIsToldAndKeepsTheFiles)
{
    TreeRig rig;
    const auto trash = testsupport::testHome().getChildFile (".local/share/Trash");
    trash.deleteRecursively();
    ASSERT_TRUE (trash.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (trash.replaceWithText ("not a folder"));
    rig.reveal (rig.path ("A"));
    auto* a = rig.folderColumn (1);
    a->getList().selectRow (0, true, true); // A1 and a1
    a->getList().selectRow (1, true, false);
    rig.browser().deleteSelected();
    rig.browser().alertWindowResult (rig.browser().getDeleteAlert(), Trelvik::AlertWindow::yes);

    auto* error = rig.browser().getErrorAlert();
    ASSERT_NE (error, nullptr);
    EXPECT_EQ (error->getMessageLabel().getText(), PresetBrowser::notTrashedError);
    EXPECT_TRUE (juce::File (rig.presetPath ("A/a1")).existsAsFile());
    EXPECT_TRUE (juce::File (rig.presetPath ("A/A1/p1")).existsAsFile());
    EXPECT_EQ (rig.collection->getNumPresets(), 4);
    trash.deleteFile();
}

TEST (PresetBrowser, RenamingRefusesUnsafeNamesAndFollowsAGoodOne)
{
    TreeRig rig;
    rig.reveal (rig.path ("A"));
    auto* a = rig.folderColumn (1);
    for (auto bad : { "x/y", "..", "x:y", "Name.", "Name ", "", "../../evil" })
    {
        a->renameItem (1, bad);
        EXPECT_TRUE (juce::File (rig.presetPath ("A/a1")).existsAsFile()) << bad;
        EXPECT_EQ (rig.browser().getPathToReveal(), rig.presetPath ("A/a1")) << bad;
    }
    EXPECT_EQ (rig.root.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 7);

    // The naming rule that saving follows says what it refused.
    for (auto bad : { "Is it?", "~", "~root" })
    {
        a->renameItem (1, bad);
        ASSERT_NE (rig.browser().getErrorAlert(), nullptr) << bad;
        EXPECT_EQ (rig.browser().getErrorAlert()->getMessageLabel().getText(),
                   PresetFileName::describe (PresetFileName::check (bad), bad));
        EXPECT_TRUE (juce::File (rig.presetPath ("A/a1")).existsAsFile()) << bad;
    }
    EXPECT_EQ (rig.root.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 7);

    a->renameItem (1, "Lead");
    EXPECT_TRUE (juce::File (rig.presetPath ("A/Lead")).existsAsFile());
    EXPECT_EQ (rig.processor->getPresetFile (rig.collection), rig.presetPath ("A/Lead"));
    testsupport::pumpMessages (20);
    EXPECT_EQ (rig.columnNames(), names ({ "Timbres", "A", "info:Lead" }));
}

// Left, Right, Up, Down and Return across the columns, as the lists receive
// them. Left closes the very column whose key handler runs.
TEST (PresetBrowser, KeyboardNavigationAcrossColumns)
{
    TreeRig rig;
    rig.reveal (rig.presetPath ("A/A1/p1"));
    ASSERT_EQ (rig.columnNames(), names ({ "Timbres", "A", "A1", "info:p1" }));

    const auto press = [&] (int column, int key) {
        auto* c = rig.folderColumn (column);
        EXPECT_NE (c, nullptr);
        return c != nullptr && c->getList().keyPressed (juce::KeyPress (key));
    };

    // Right in front of the info column does nothing but is consumed.
    EXPECT_TRUE (press (2, juce::KeyPress::rightKey));
    EXPECT_EQ (rig.columnNames(), names ({ "Timbres", "A", "A1", "info:p1" }));

    // Left in the third column reopens A's selection: A1 comes back empty, info closes.
    const int width = rig.browser().getColumn (2)->getWidth();
    EXPECT_TRUE (press (2, juce::KeyPress::leftKey));
    EXPECT_EQ (rig.columnNames(), names ({ "Timbres", "A", "A1" }));
    EXPECT_TRUE (rig.folderColumn (1)->isActive());
    EXPECT_TRUE (rig.folderColumn (2)->getSelectedItems().isEmpty());
    EXPECT_EQ (rig.browser().getColumn (2)->getWidth(), width);
    testsupport::pumpMessages (10);

    // Right opens row 0 of the next list: the preset is chosen and applied.
    EXPECT_TRUE (press (1, juce::KeyPress::rightKey));
    EXPECT_EQ (rig.columnNames(), names ({ "Timbres", "A", "A1", "info:p1" }));
    EXPECT_EQ (rig.processor->getPresetFile (rig.collection), rig.presetPath ("A/A1/p1"));
    EXPECT_TRUE (rig.folderColumn (2)->isActive());

    // Down and Up in the first column move between A, B and the file r1.
    EXPECT_TRUE (press (0, juce::KeyPress::downKey));
    EXPECT_EQ (rig.columnNames(), names ({ "Timbres", "B" }));
    EXPECT_TRUE (press (0, juce::KeyPress::downKey));
    EXPECT_EQ (rig.columnNames(), names ({ "Timbres", "info:r1" }));
    EXPECT_TRUE (press (0, juce::KeyPress::upKey));
    EXPECT_EQ (rig.columnNames(), names ({ "Timbres", "B" }));

    // Return does nothing here; Left in the first column is consumed.
    press (0, juce::KeyPress::returnKey);
    EXPECT_EQ (rig.columnNames(), names ({ "Timbres", "B" }));
    EXPECT_TRUE (press (0, juce::KeyPress::leftKey));
    EXPECT_EQ (rig.columnNames(), names ({ "Timbres", "B" }));

    // Back and forth many times, each Left deleting a column after its handler.
    for (int i = 0; i < 20; ++i)
    {
        press (0, juce::KeyPress::rightKey);
        press (1, juce::KeyPress::leftKey);
    }
    // The last Right chose b1, and the processor's choice is revealed.
    testsupport::pumpMessages (20);
    EXPECT_EQ (rig.columnNames(), names ({ "Timbres", "B", "info:b1" }));
}
