// The "Parameters" options page on the processor's host slots: one box per
// slot in columns, choices that move a parameter out of its old slot, and
// map files that always get the map's extension.
#include "gui/browsers/HostParametersComponent.h"
#include "gui/browsers/ButtonColumnCheck.h"
#include "gui/dialogs/DialogTestSupport.h"
#include "gui/editor/EditorTestSupport.h"
#include "gui/editor/ParameterChoiceMenus.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

namespace
{
struct HostPageRig : editortest::EditorRig
{
    HostPageRig() : page (*editor.getHostParametersPage())
    {
        page.getList().setParameterMenu (ParameterChoiceMenus::createHostParameterMenu (processor.parameterManager));
        page.setSize (800, 560);
    }

    // Picks in box n (1-based, as shown) the parameter with that index.
    void choose (int boxNumber, int parameterIndex)
    {
        auto* box = page.getList().getBox (boxNumber - 1);
        box->setSelectedId (parameterIndex);
        page.getList().comboBoxChanged (box);
        testsupport::pumpMessages (20);
    }

    int shownIn (int boxNumber) { return page.getList().getBox (boxNumber - 1)->getSelectedId(); }

    HostParametersComponent& page;
};

TEST (HostParametersPage, BoxesAreNamedAndLaidOutInColumnsOfTheChosenRows)
{
    HostPageRig rig;
    auto& list = rig.page.getList();
    ASSERT_EQ (list.getNumBoxes(), 128);
    EXPECT_EQ (list.getBox (0)->getName(), "HPComboBox1");
    EXPECT_EQ (list.getBox (127)->getName(), "HPComboBox128");

    struct Case
    {
        int rows;
        int columns;
    };
    for (const auto& c : { Case { 20, 7 }, Case { 12, 11 }, Case { 20, 7 } })
    {
        rig.page.setRowsPerColumn (c.rows);
        EXPECT_EQ (list.getNumColumns(), c.columns) << c.rows;
        EXPECT_EQ (list.getHeight(), 22 * c.rows + 20) << c.rows;
        // Box 21 (slot 20) opens the second column at 20 rows, row 8 at 12.
        const float columnWidth = (float) list.getVisibleWidth() / 3.0f;
        const auto* box = list.getBox (20);
        EXPECT_EQ (box->getY(), 20 + (20 % c.rows) * 22 + 2) << c.rows;
        EXPECT_EQ (box->getHeight(), 18);
        EXPECT_GE (box->getX(), (int) ((float) (20 / c.rows) * columnWidth)) << c.rows;
        EXPECT_LT (box->getX(), (int) ((float) (20 / c.rows + 1) * columnWidth)) << c.rows;
        // Three columns in view, the rest behind the scroll bar.
        EXPECT_EQ (rig.page.getViewport().getViewWidth(), list.getVisibleWidth());
        EXPECT_GT (list.getWidth(), rig.page.getViewport().getViewWidth());
    }
}

TEST (HostParametersPage, ChoosingMovesAParameterAndNoneEmptiesTheSlot)
{
    HostPageRig rig;
    rig.processor.clearHostParameters();
    testsupport::pumpMessages (20);
    auto* p = rig.automatableParameter (3);
    ASSERT_NE (p, nullptr);

    rig.choose (2, p->getIndex());
    EXPECT_EQ (rig.processor.getHostSlots().getParameter (1), p);
    EXPECT_EQ (rig.shownIn (2), p->getIndex());

    rig.choose (5, p->getIndex());
    EXPECT_EQ (rig.processor.getHostSlots().getParameter (4), p);
    EXPECT_EQ (rig.processor.getHostSlots().getParameter (1), nullptr);
    EXPECT_EQ (rig.shownIn (2), -1);
    EXPECT_EQ (rig.shownIn (5), p->getIndex());

    // Switching the rows keeps what each box shows.
    rig.page.setRowsPerColumn (12);
    EXPECT_EQ (rig.shownIn (5), p->getIndex());

    rig.choose (5, -1);
    EXPECT_EQ (rig.processor.getHostSlots().getParameter (4), nullptr);
    EXPECT_EQ (rig.shownIn (5), -1);
}

TEST (HostParametersPage, ButtonColumnHoldsItsButtonsTopToBottomAndClicksReachThePage)
{
    HostPageRig rig;
    auto& page = rig.page;
    browsertest::expectButtonColumn ({
        { page.getClearButton(), "Clear", "Clear all" },
        { page.getLoadButton(), "Load", "Load map" },
        { page.getSaveButton(), "Save", "Save map" },
    });
    // A real click, not a call of the handler: the page must be listening.
    page.getClearButton().triggerClick();
    testsupport::pumpMessages (20);
    EXPECT_NE (page.getAlert(), nullptr);
}

TEST (HostParametersPage, ClearAsksAndMapFilesGetTheExtension)
{
    HostPageRig rig;
    testsupport::TempFolder folder;
    editortest::FakeChooser chooser;
    FileChooserLauncher::ScopedOverride scope (chooser);
    auto* p = rig.automatableParameter (5);
    rig.choose (1, p->getIndex());

    chooser.answer = folder / "Slots.txt";
    rig.page.buttonClicked (&rig.page.getSaveButton());
    ASSERT_EQ (chooser.requests.size(), 1u);
    EXPECT_EQ (chooser.requests[0].title, "Save Host Parameters Map file as");
    EXPECT_EQ (chooser.requests[0].pattern, "*.vkhpmap");
    EXPECT_TRUE ((folder / "Slots.vkhpmap").existsAsFile());

    rig.page.buttonClicked (&rig.page.getClearButton());
    auto* alert = rig.page.getAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getMessageLabel().getText(), "Do you really want to clear all assignations?");
    rig.page.alertWindowResult (alert, Trelvik::AlertWindow::no);
    testsupport::pumpMessages (20);
    EXPECT_EQ (rig.shownIn (1), p->getIndex());
    rig.page.alertWindowResult (alert, Trelvik::AlertWindow::yes);
    testsupport::pumpMessages (20);
    for (int n = 1; n <= 128; ++n)
        ASSERT_EQ (rig.shownIn (n), -1) << n;

    // Loading the saved map brings the slot back into its box.
    chooser.answer = folder / "Slots.vkhpmap";
    rig.page.buttonClicked (&rig.page.getLoadButton());
    EXPECT_EQ (chooser.requests.back().title, "Load Host Parameters Map file");
    testsupport::pumpMessages (20);
    EXPECT_EQ (rig.shownIn (1), p->getIndex());
}

TEST (HostParametersPage, UnusedRowsOfTheLastColumnStayPlain)
{
    HostPageRig rig;
    rig.page.setRowsPerColumn (20);
    auto& list = rig.page.getList();
    const auto image = list.createComponentSnapshot (list.getLocalBounds(), true, 1.0f);
    const float columnWidth = (float) list.getVisibleWidth() / 3.0f;
    const int lastX = (int) (6.0f * columnWidth);
    // Row 10 of the last column: neither a number cell nor a line.
    const int y = 20 + 10 * 22;
    EXPECT_EQ (image.getPixelAt (lastX + 10, y).getARGB(), 0xffe3e3e3u);
    EXPECT_EQ (image.getPixelAt (lastX + 10, y + 5).getARGB(), 0xffe3e3e3u);
    // A used row of the same column has its number cell.
    EXPECT_EQ (image.getPixelAt (lastX + 2, 20 + 22 + 1).getARGB(), 0xffbfbfbfu);
}
} // namespace
