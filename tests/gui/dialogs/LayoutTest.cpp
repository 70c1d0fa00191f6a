/*
 * Checks the layout arithmetic of rows, panels and check boxes against exact pixel values, and how
 * a check box reports and draws its state. The row tests use plain components of a known size and
 * need no look-and-feel. The panel and check box tests share a fixture that parents a control to a
 * styled page and then triggers its look change, since sizes depend on the fonts and images taken
 * there. Expected text widths are measured with the same interface fonts rather than written as
 * numbers.
 */
#include "gui/dialogs/CheckBox.h"
#include "gui/dialogs/ComponentRow.h"
#include "gui/dialogs/PanelComponent.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "gui/widgets/InterfaceFonts.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
struct Sized : juce::Component
{
    Sized (int w, int h) { setSize (w, h); }
};

TEST (ComponentRow, RowOfThreeCentred)
{
    // The row is declared before its children, so they are destroyed first and leave it while it
    // still exists.
    ComponentRow row;
    Sized a (10, 5), b (20, 15), c (30, 10);
    row.setTopLeftPosition (7, 9);
    row.setSpacing (6);
    row.setAlignment (ComponentRow::alignCentre);
    for (auto* child : { &a, &b, &c })
        row.addAndMakeVisible (child);

    // Width is 10 + 20 + 30 plus two gaps of 6, height that of the tallest child. The children's
    // positions are relative to the row, so its own offset of (7, 9) does not show in them.
    EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (7, 9, 72, 15));
    EXPECT_EQ (a.getPosition(), juce::Point<int> (0, 5));
    EXPECT_EQ (b.getPosition(), juce::Point<int> (16, 0));
    // x is 10 + 6 + 20 + 6 = 42; y is (15 - 10) / 2, truncated to 2.
    EXPECT_EQ (c.getPosition(), juce::Point<int> (42, 2));

    // A child that grows moves its followers and resizes the row.
    a.setSize (14, 5);
    EXPECT_EQ (row.getWidth(), 76);
    EXPECT_EQ (c.getX(), 46);
}

TEST (ComponentRow, ColumnAlignsAcross)
{
    struct Case
    {
        int alignment;
        std::vector<int> xs;
    };
    // The widest child, 30, sets the column's width. The child of 15 then sits at 0, at (30 - 15)
    // / 2 = 7 or at 30 - 15 = 15.
    for (const auto& [alignment, xs] :
         { Case { ComponentRow::alignStart, { 0, 0, 0 } }, Case { ComponentRow::alignCentre, { 10, 0, 7 } },
           Case { ComponentRow::alignEnd, { 20, 0, 15 } } })
    {
        ComponentRow column;
        column.setVertical (true);
        column.setAlignment (alignment);
        Sized a (10, 5), b (30, 15), c (15, 10);
        for (auto* child : { &a, &b, &c })
            column.addAndMakeVisible (child);
        EXPECT_EQ (column.getWidth(), 30);
        // The heights 5 + 15 + 10 and nothing else: without setSpacing() there is no gap.
        EXPECT_EQ (column.getHeight(), 30);
        EXPECT_EQ (a.getX(), xs[0]) << alignment;
        EXPECT_EQ (b.getX(), xs[1]) << alignment;
        EXPECT_EQ (c.getX(), xs[2]) << alignment;
        EXPECT_EQ (c.getY(), 20);
    }
}

TEST (ComponentRow, EmptyRowMeasuresNothing)
{
    ComponentRow row;
    // Spacing counts between children, so a row without any must not come out 8 wide.
    row.setSpacing (8);
    EXPECT_EQ (row.getWidth(), 0);
    EXPECT_EQ (row.getHeight(), 0);
}

class PanelTest : public ::testing::Test
{
protected:
    DefaultLookAndFeel laf;
    juce::Component page;

    void SetUp() override { page.setLookAndFeel (&laf); }
    void TearDown() override { page.setLookAndFeel (nullptr); }

    // Controls take their look when their look-and-feel changes.
    template <class C>
    void attach (C& control)
    {
        // The parent comes first: the control finds the page's look-and-feel through it when told
        // of the change.
        page.addChildComponent (control);
        control.sendLookAndFeelChange();
    }
};

TEST_F (PanelTest, TitleOnlyPanel)
{
    PanelComponent panel ("Presets");
    attach (panel);
    const auto font = InterfaceFonts::title();
    const int titleWidth = juce::roundToInt (font.getStringWidthFloat ("Presets"));
    // Title strip: x 9, width title + 8; then the right border of 8.
    EXPECT_EQ (panel.getWidth(), 9 + titleWidth + 8 + 8);
    // 18 above the content and 8 below it, with no content between.
    EXPECT_EQ (panel.getHeight(), 26);
    // The frame's top edge runs through the middle of the title's height.
    EXPECT_EQ (panel.getFrameRectangle().getY(), (int) font.getHeight() / 2);
}

TEST_F (PanelTest, ContentAndFixedWidth)
{
    PanelComponent panel ("T");
    attach (panel);
    Sized content (200, 50);
    panel.setContent (&content);
    EXPECT_EQ (content.getPosition(), juce::Point<int> (8, 18));
    // 8 + 200 + 8 wide and 18 + 50 + 8 = 76 high.
    EXPECT_EQ (panel.getWidth(), 216);
    EXPECT_EQ (panel.getHeight(), 76);

    panel.setFixedWidth (150);
    // The content reports its new size to the panel. A fixed width holds even against wider
    // content, while the height still follows: 18 + 80 + 8 = 106.
    content.setSize (300, 80);
    EXPECT_EQ (panel.getWidth(), 150);
    EXPECT_EQ (panel.getHeight(), 106);
    // A negative width is ignored and the earlier 150 stays.
    panel.setFixedWidth (-5);
    EXPECT_EQ (panel.getWidth(), 150);
}

// Logs its id, positive for ticked and negative for unticked, so one list shows both the order of
// the calls and the state seen in each. Ids must not be 0.
struct CheckBoxRecorder : CheckBox::Listener
{
    std::vector<int>* log;
    int id;
    CheckBoxRecorder (std::vector<int>* l, int i) : log (l), id (i) {}
    void checkBoxChanged (CheckBox* box) override { log->push_back (box->isTicked() ? id : -id); }
};

TEST_F (PanelTest, CheckBoxToggledByMouseTellsListenersLastFirst)
{
    CheckBox box;
    attach (box);
    std::vector<int> log;
    CheckBoxRecorder first (&log, 1), second (&log, 2);
    box.addListener (&first);
    box.addListener (&second);
    // A second registration and a null one must add nothing; otherwise the log below would hold
    // more than two entries.
    box.addListener (&first);
    box.addListener (nullptr);

    // Setting the state from code tells no listener; the mouse does.
    box.setTicked (true);
    EXPECT_TRUE (log.empty());

    // A single click without a drag, at the box's top left corner, with the box as both target and
    // origin.
    const auto click = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys(), 0.0f, 0.0f,
                                         0.0f, 0.0f, 0.0f, &box, &box, juce::Time(), {}, juce::Time(), 1, false);
    box.mouseUp (click);
    EXPECT_FALSE (box.isTicked());
    EXPECT_EQ (log, (std::vector<int> { -2, -1 }));
}

TEST_F (PanelTest, CheckBoxSizesToImageGapAndText)
{
    CheckBox box;
    attach (box);
    // The image of 15 and its gap of 5 are counted even while there is no text.
    EXPECT_EQ (box.getWidth(), 15 + 5);
    EXPECT_EQ (box.getHeight(), 14);
    box.setText ("Show keyboard");
    const auto font = InterfaceFonts::text();
    EXPECT_EQ (box.getWidth(), 20 + juce::roundToInt (font.getStringWidthFloat ("Show keyboard")));
    EXPECT_EQ (box.getHeight(), juce::jmax (14, (int) font.getHeight()));
}

// An unticked box is an empty box: inside its frame every row is one colour
// (the face runs top to bottom), while the ticked box shows its tick there.
TEST_F (PanelTest, OnlyATickedBoxShowsATick)
{
    CheckBox box;
    attach (box);
    // Counts the rows from 4 to 10 in which some pixel differs from the one at x = 3 of the same
    // row. Comparing within a row keeps the face's change from top to bottom out of the count. The
    // break counts a row once, so the result lies between 0 and 7.
    const auto rowsCrossed = [&box] {
        const auto picture = box.createComponentSnapshot ({ 0, 0, 15, 14 });
        int crossed = 0;
        for (int y = 4; y <= 10; ++y)
            for (int x = 4; x <= 11; ++x)
                if (picture.getPixelAt (x, y) != picture.getPixelAt (3, y))
                {
                    ++crossed;
                    break;
                }
        return crossed;
    };
    EXPECT_EQ (rowsCrossed(), 0);
    box.setTicked (true);
    EXPECT_GE (rowsCrossed(), 5);
}
} // namespace
