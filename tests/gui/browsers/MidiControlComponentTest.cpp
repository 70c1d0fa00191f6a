// The "Midi Control" options page against a real MIDI learn map: the list
// follows the map, the buttons and the learn box act through it, and map
// files always get the map's extension.
#include "gui/editor/EditorTestSupport.h"
#include "gui/browsers/MidiControlComponent.h"
#include "gui/browsers/ButtonColumnCheck.h"
#include "gui/dialogs/DialogTestSupport.h"
#include "parameters/ParameterManager.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

namespace
{
// Puts a page on a styled desktop over real parameters and an empty learn map. The page is given a
// plain pointer to the map, so the map has to outlive it.
struct PageRig
{
    PageRig()
    {
        parameters.loadFromResource ("parameters.xml");
        map.setName ("Morvanta");
        page = std::make_unique<MidiControlComponent> (&map, ".vkccmap", "*.vkccmap");
        desktop.addAndMakeVisible (*page);
        page->setBounds (0, 0, 700, 500);
    }

    // The page goes first, while the map it points to and the desktop it sits on still exist.
    ~PageRig() { page.reset(); }

    // Finds the n-th automatable parameter, counted from 0. The counter moves only for a slot that
    // holds one, because the && tests before it stop the evaluation: parameter (2) passes over two
    // of them and returns the third. The result is null when the first 200 slots hold n or fewer.
    Parameter* parameter (int n)
    {
        int found = 0;
        for (int i = 0; i < 200; ++i)
            if (auto* p = parameters.getParameter (i); p != nullptr && p->isAutomatable() && found++ == n)
                return p;
        return nullptr;
    }

    void assign (int controller, int parameterNumber) { map.assignController (controller, parameter (parameterNumber), true); }

    // Reads the controllers in the order the list shows them, so comparing the result checks the
    // sorting as well as the contents.
    std::vector<int> listedControllers()
    {
        std::vector<int> result;
        auto& list = page->getList();
        for (int i = 0; i < list.getNumEntries(); ++i)
            result.push_back (list.getEntry (i).controller);
        return result;
    }

    ParameterManager parameters;
    MidiControl map { &parameters };
    dialogtest::StyledDesktop desktop { 800, 600 };
    std::unique_ptr<MidiControlComponent> page;
};

TEST (MidiControlPage, ListFollowsTheMapAndDeleteClearsTheSelectedController)
{
    PageRig rig;
    auto& list = rig.page->getList();
    EXPECT_EQ (list.getNumEntries(), 0);
    EXPECT_EQ (list.getNumColumns(), 3);
    EXPECT_FALSE (rig.page->getDeleteButton().isEnabled());
    EXPECT_FALSE (rig.page->getClearButton().isEnabled());
    EXPECT_TRUE (list.getScrollBar().isVisible());
    EXPECT_FALSE (list.getScrollBar().isEnabled());

    // The controllers come as 74, 1, 7 and must be listed as 1, 7, 74: the order follows the
    // controller number, not the time of assignment.
    rig.assign (74, 2);
    rig.assign (1, 0);
    rig.assign (7, 1);
    testsupport::pumpMessages (20);
    EXPECT_EQ (rig.listedControllers(), (std::vector<int> { 1, 7, 74 }));
    EXPECT_EQ (list.getEntry (1).parameterName, rig.parameter (1)->getName());
    EXPECT_TRUE (rig.page->getClearButton().isEnabled());

    // A press on the second row of the first column selects controller 7.
    const auto frame = list.getFrame();
    // The header takes 19 pixels and a row 20, so 19 + 20 + 5 lands five pixels into the second
    // row.
    dialogtest::pressAt (list, { frame.getX() + 10, frame.getY() + 19 + 20 + 5 });
    EXPECT_EQ (list.getSelectedEntry(), 1);
    EXPECT_TRUE (rig.page->getDeleteButton().isEnabled());
    rig.page->buttonClicked (&rig.page->getDeleteButton());
    testsupport::pumpMessages (20);
    EXPECT_EQ (rig.map.getParameterForController (7), nullptr);
    EXPECT_EQ (rig.listedControllers(), (std::vector<int> { 1, 74 }));
    // The selection is dropped instead of passing to the entry that moved up: index 1 still exists
    // and is now controller 74.
    EXPECT_EQ (list.getSelectedEntry(), -1);
    EXPECT_FALSE (rig.page->getDeleteButton().isEnabled());

    // A press on an empty cell selects nothing that can be deleted.
    dialogtest::pressAt (list, { frame.getX() + 10 + list.getColumnWidth(), frame.getY() + 19 + 5 });
    // Controllers 1 and 74 both sit in the first column, so the first row of the second one is
    // empty.
    EXPECT_FALSE (rig.page->getDeleteButton().isEnabled());
    // The header is no row.
    dialogtest::pressAt (list, { frame.getX() + 10, frame.getY() + 5 });
    EXPECT_FALSE (rig.page->getDeleteButton().isEnabled());
}

TEST (MidiControlPage, ManyEntriesScrollAndSelectionBringsTheColumnIntoView)
{
    PageRig rig;
    auto& list = rig.page->getList();
    for (int c = 0; c < 127; ++c)
        rig.assign (c, c);
    testsupport::pumpMessages (20);
    ASSERT_EQ (list.getNumEntries(), 127);

    // 20 rows: (H - scroll bar 13 - 19 - 6) / 20.
    list.setSize (600, 13 + 19 + 6 + 20 * 20);
    EXPECT_EQ (list.getRowsPerColumn(), 20);
    // Six columns of 20 hold 120 entries; the remaining 7 need a seventh.
    EXPECT_EQ (list.getNumColumns(), 7);
    EXPECT_TRUE (list.getScrollBar().isEnabled());

    list.selectEntry (126);
    const auto range = list.getScrollBar().getCurrentRange();
    // Entry 126 lies in column 126 / 20 = 6, counted from 0, whose right edge is at seven column
    // widths. The visible range, measured in pixels, must end exactly there.
    EXPECT_DOUBLE_EQ (range.getEnd(), 7.0 * list.getColumnWidth());
    list.selectEntry (0);
    EXPECT_DOUBLE_EQ (list.getScrollBar().getCurrentRangeStart(), 0.0);

    // Too small for a row: no rows, the visible columns only.
    list.setSize (600, 30);
    // Height 30 less the 38 pixels for scroll bar, header and margin is -8, which gives no whole
    // row. The column count cannot be worked out by dividing by that, so it stays at the three an
    // empty list also shows.
    EXPECT_LE (list.getRowsPerColumn(), 0);
    EXPECT_EQ (list.getNumColumns(), 3);
}

TEST (MidiControlPage, LearnBoxMirrorsTheMapAndAPickedEntryBecomesTheLearnSelection)
{
    PageRig rig;
    rig.assign (74, 3);
    testsupport::pumpMessages (20);

    rig.page->getLearnBox().setTicked (true);
    rig.page->checkBoxChanged (&rig.page->getLearnBox());
    EXPECT_TRUE (rig.map.isLearning());

    // Selecting in the list hands both halves of the assignment to the map: the controller and the
    // parameter it is mapped to.
    rig.page->getList().selectController (74);
    EXPECT_EQ (rig.map.getLearnController(), 74);
    EXPECT_EQ (rig.map.getLearnParameter(), rig.parameter (3));
    testsupport::pumpMessages (20);
    EXPECT_EQ (rig.page->getList().getSelectedEntry(), 0);

    // Switched off elsewhere (the editor's button): the box follows.
    rig.map.setLearning (false);
    // No messages are pumped in between, so the box has to be updated within the call to
    // setLearning.
    EXPECT_FALSE (rig.page->getLearnBox().isTicked());
}

TEST (MidiControlPage, ButtonColumnHoldsItsButtonsTopToBottomAndClicksReachThePage)
{
    PageRig rig;
    auto& page = *rig.page;
    // The images, and with them the sizes, come with a look-and-feel change.
    page.sendLookAndFeelChange();
    browsertest::expectButtonColumn ({
        { page.getDeleteButton(), "Delete Assign", "Delete selected assignation" },
        { page.getClearButton(), "Clear All", "Clear all map" },
        { page.getLoadButton(), "Load Map", "Open map" },
        { page.getSaveButton(), "Save Map", "Save current map" },
    });
    // A real click, not a call of the handler: the page must be listening.
    rig.assign (1, 0);
    testsupport::pumpMessages (20);
    // triggerClick delivers the click through the message loop and does nothing on a disabled
    // button. Hence the assignment made first, which enables Clear All, and the pumping before the
    // alert is looked for.
    page.getClearButton().triggerClick();
    testsupport::pumpMessages (20);
    EXPECT_NE (page.getAlert(), nullptr);
}

TEST (MidiControlPage, ClearAllAsksFirst)
{
    PageRig rig;
    rig.assign (1, 0);
    rig.assign (2, 1);
    testsupport::pumpMessages (20);

    rig.page->buttonClicked (&rig.page->getClearButton());
    auto* alert = rig.page->getAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getTitle(), "Morvanta");
    EXPECT_EQ (alert->getMessageLabel().getText(), "Do you really want to clear all assignations?");
    rig.page->alertWindowResult (alert, Trelvik::AlertWindow::no);
    EXPECT_EQ (rig.map.getAssignedCount(), 2);

    // The same alert is answered a second time, so the page must keep the object after the first
    // answer and act on the result passed in.
    rig.page->alertWindowResult (alert, Trelvik::AlertWindow::yes);
    testsupport::pumpMessages (20);
    EXPECT_EQ (rig.map.getAssignedCount(), 0);
    EXPECT_FALSE (rig.page->getClearButton().isEnabled());
    EXPECT_FALSE (rig.page->getDeleteButton().isEnabled());
}

TEST (MidiControlPage, MapFilesGetTheExtensionAndOverwritingAFileTheDialogDidNotNameIsAsked)
{
    PageRig rig;
    testsupport::TempFolder folder;
    editortest::FakeChooser chooser;
    // Requests to the launcher go to the fake chooser while this object lives. It is declared
    // after the chooser and so is gone before it.
    FileChooserLauncher::ScopedOverride scope (chooser);
    rig.assign (10, 0);
    testsupport::pumpMessages (20);

    chooser.answer = folder / "Mine.txt";
    rig.page->buttonClicked (&rig.page->getSaveButton());
    ASSERT_EQ (chooser.requests.size(), 1u);
    EXPECT_EQ (chooser.requests[0].title, "Save Midi Control file as");
    EXPECT_EQ (chooser.requests[0].pattern, "*.vkccmap");
    EXPECT_TRUE ((folder / "Mine.vkccmap").existsAsFile());
    EXPECT_FALSE ((folder / "Mine.txt").exists());

    // "Mine" names an existing map only once completed: asked, and only Yes writes.
    (folder / "Mine.vkccmap").replaceWithText ("old");
    chooser.answer = folder / "Mine";
    rig.page->buttonClicked (&rig.page->getSaveButton());
    auto* question = rig.page->getSaver().getAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ ((folder / "Mine.vkccmap").loadFileAsString(), "old");
    // Cancel and Yes are given to the same question; the text "old" tells whether the file was
    // written.
    rig.page->getSaver().alertWindowResult (question, Trelvik::AlertWindow::cancel);
    EXPECT_EQ ((folder / "Mine.vkccmap").loadFileAsString(), "old");
    rig.page->getSaver().alertWindowResult (question, Trelvik::AlertWindow::yes);
    EXPECT_NE ((folder / "Mine.vkccmap").loadFileAsString(), "old");

    // A name is kept as typed, blanks at its ends too; one no file can carry
    // is reported with the path asked for, and nothing is written.
    chooser.answer = folder / " Mine ";
    rig.page->buttonClicked (&rig.page->getSaveButton());
    EXPECT_TRUE ((folder / " Mine .vkccmap").existsAsFile());
    // 250 letters alone fit the usual limit of 255 bytes for a file name, but the 8 characters of
    // .vkccmap bring it to 258, so the file cannot be created.
    const auto tooLong = folder / juce::String::repeatedString ("m", 250);
    chooser.answer = tooLong;
    rig.page->buttonClicked (&rig.page->getSaveButton());
    auto* report = rig.page->getSaver().getAlert();
    ASSERT_NE (report, nullptr);
    EXPECT_TRUE (report->isVisible());
    EXPECT_EQ (report->getMessageLabel().getText(), "The map could not be saved to '" + tooLong.getFullPathName() + "'.");
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 2);

    // Loading it back into an emptied map.
    rig.map.clearAll();
    chooser.answer = folder / "Mine.vkccmap";
    rig.page->buttonClicked (&rig.page->getLoadButton());
    EXPECT_EQ (chooser.requests.back().title, "Open Midi Control file");
    // The map was emptied, so the assignment can only have come from the file that Yes wrote.
    EXPECT_EQ (rig.map.getParameterForController (10), rig.parameter (0));
}

TEST (MidiControlPage, UntickingTheDefaultMapKeepsThePathAndStopsLoadingIt)
{
    PageRig rig;
    rig.map.setMapFile ("/maps/start.vkccmap");
    rig.map.setLoadMapOnStart (true);
    auto& box = rig.page->getDefaultBox();
    box.setPath ("/maps/start.vkccmap");
    box.getCheckBox().setTicked (false);
    rig.page->defaultResourceChanged (&box);
    EXPECT_FALSE (rig.map.getLoadMapOnStart());
    EXPECT_EQ (rig.map.getMapFile(), "/maps/start.vkccmap");
    EXPECT_EQ (box.getPathComponent().getFilePattern(), "*.vkccmap");

    // A page made later shows the switched-off flag, not just the kept path.
    MidiControlComponent later (&rig.map, ".vkccmap", "*.vkccmap");
    EXPECT_FALSE (later.getDefaultBox().getCheckBox().isTicked());
    EXPECT_EQ (later.getDefaultBox().getPathComponent().getPath(), "/maps/start.vkccmap");
    rig.map.setLoadMapOnStart (true);
    // These pages share the map with the rig's page. Being declared after the rig, they are
    // destroyed before the map.
    MidiControlComponent ticked (&rig.map, ".vkccmap", "*.vkccmap");
    EXPECT_TRUE (ticked.getDefaultBox().getCheckBox().isTicked());
}
} // namespace
