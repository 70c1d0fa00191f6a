/*
 * Drives the modulation matrix view against a real matrix and checks that the two agree after
 * clicks, row presses, menu choices and slider moves. The fixture puts the view on a desktop and
 * fills its destination menus; a matrix is attached afterwards, with its assigns already in it.
 * Data runs both ways: edits in a row are written to the matrix, while a clear, a reload or a new
 * source value in the matrix reaches the rows later, so the tests pump messages until it shows.
 * Comparisons turn the assigns of the matrix and of the rows into text.
 */
#include "MatrixViewDriver.h"
#include "gui/editor/BasePluginEditor.h"
#include "gui/widgets/GFXPanel.h"
#include "parameters/EventsMap.h"
#include "parameters/ParameterManager.h"
#include <gtest/gtest.h>

using Assign = ParameterModulationMatrix::Assign;
using matrixview::click;
using View = ModulationMatrixComponent;

namespace
{
std::vector<Assign> assignsOf (const ParameterModulationMatrix& m)
{
    std::vector<Assign> v;
    for (int i = 0; i < m.getNumAssigns(); ++i)
        v.push_back (m.getAssign (i));
    return v;
}

// Takes the assigns from the rows' own slots, not from the matrix, so a row that was not updated
// shows up as a difference.
std::vector<Assign> rowsOf (View& view)
{
    std::vector<Assign> v;
    for (int i = 0; i < view.getNumRows(); ++i)
        v.push_back (view.getRow (i)->getSlot());
    return v;
}

// Gives a mismatch a readable printout. std::to_string writes six decimals, so { 0, 86, 0.5f }
// becomes {0,86,0.500000} and amounts are compared to that precision.
std::string describe (const std::vector<Assign>& v)
{
    std::string s;
    for (const auto& a : v)
        s += "{" + std::to_string (a.source) + "," + std::to_string (a.parameterIndex) + "," + std::to_string (a.amount) + "} ";
    return s;
}

// Destination menus with a few template indices, as the editor fills them:
// sources 0..8 may pick 86 and 95, velocity (3) only 86, other sources nothing.
void fillMenus (View& view)
{
    for (int i = 0; i < View::numDestinationMenus; ++i)
    {
        PopupMenuEx menu;
        // The flag is false for the last menu alone, which therefore has the same two items but
        // lets neither be picked.
        menu.addItem (86, "VCF Frequency", i < View::otherSourceMenu);
        if (i != ParameterModulationMatrix::velocity)
            menu.addItem (95, "HPF Frequency", i < View::otherSourceMenu);
        view.destinationMenus[i] = menu;
    }
}

class MatrixViewTest : public ::testing::Test
{
protected:
    MatrixViewTest()
    {
        desktop.addAndMakeVisible (view);
        view.setBounds (11, 11, 1044, 359);
        fillMenus (view);
    }

    ~MatrixViewTest() override { desktop.removeChildComponent (&view); }

    // The assigns are in the matrix before the view sees it, so setModulationMatrix has to build
    // the rows from what is there.
    void attachWith (std::initializer_list<Assign> assigns)
    {
        for (const auto& a : assigns)
            matrix.addAssign (a, false);
        view.setModulationMatrix (&matrix);
    }

    ParameterModulationMatrix matrix;
    dialogtest::StyledDesktop desktop { 1100, 700 };
    View view { "ModulationMatrixLayer1" };
};
} // namespace

TEST_F (MatrixViewTest, ShippedSizeLaysOutTableViewportAndRows)
{
    attachWith ({ { 0, 86, 0.5f } });
    auto& table = view.getTable();
    auto& viewport = table.getViewport();
    EXPECT_EQ (view.getButton (View::addRowButton).getParentComponent()->getBounds(), juce::Rectangle<int> (5, 4, 108, 27));
    EXPECT_EQ (table.getBounds(), juce::Rectangle<int> (8, 34, 1028, 317));
    // Inside the 1028 x 317 table the viewport leaves 20 pixels at the top for the header and 1 on
    // the other sides: 1028 - 2 = 1026 and 317 - 20 - 1 = 296.
    EXPECT_EQ (viewport.getBounds(), juce::Rectangle<int> (1, 20, 1026, 296));
    EXPECT_TRUE (viewport.getVerticalScrollBar().isVisible());
    EXPECT_FALSE (viewport.getHorizontalScrollBar().isVisible());

    auto* row = view.getRow (0);
    // The visible scroll bar takes 13 of the 1026 pixels. A row is 37 high, so 296 holds exactly
    // eight.
    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 0, 1013, 37));
    EXPECT_EQ (row->getSourceBox().getBounds(), juce::Rectangle<int> (4, 8, 150, 20));
    EXPECT_EQ (row->getDestinationBox().getBounds(), juce::Rectangle<int> (158, 8, 150, 20));
    EXPECT_EQ (row->getSlider().getBounds(), juce::Rectangle<int> (313, 2, 642, 30));
    EXPECT_EQ (row->getAmountText().getBounds(), juce::Rectangle<int> (958, 8, 51, 20));

    // An empty table still fills the viewport; nine rows scroll.
    matrix.clear();
    // The matrix was cleared directly and not through the view, so the test waits for the rows to
    // go.
    testsupport::pumpUntil ([&] { return view.getNumRows() == 0; });
    EXPECT_EQ (table.getViewedComponent().getHeight(), 296);
    for (int i = 0; i < 9; ++i)
        click (view, View::addRowButton);
    EXPECT_EQ (table.getViewedComponent().getHeight(), 9 * 37);
    EXPECT_EQ (view.getRow (8)->getBounds(), juce::Rectangle<int> (0, 296, 1013, 37));
}

TEST_F (MatrixViewTest, SkinElementPlacesAndSizesTheView)
{
    struct Case
    {
        const char* xml;
        juce::Rectangle<int> bounds;
    };
    // Tag names match in upper and lower case. A missing pos counts as 0, 0; a size element
    // without a height gives height 0, but no size element at all keeps 400 x 200. An element of
    // another name is ignored whole, its position too.
    const Case cases[] = {
        { "<ModulationMatrix name='M'><pos left='11' top='11'/><size width='1044' height='359'/></ModulationMatrix>",
          { 11, 11, 1044, 359 } },
        { "<modulationmatrix name='M'><SIZE width='500'/></modulationmatrix>", { 0, 0, 500, 0 } }, // missing counts 0
        { "<ModulationMatrix name='M'><pos top='7'/></ModulationMatrix>", { 0, 7, 400, 200 } },
        { "<Other name='M'><pos left='11' top='11'/><size width='10' height='10'/></Other>", { 0, 0, 400, 200 } },
    };
    ParameterManager parameters;
    EventsMap events;
    // The editor registers the view's skin kind before it reads a skin.
    BasePluginEditor::registerWidgetKinds();
    for (const auto& c : cases)
    {
        auto widget = GFXPanel::createWidget ("MODULATIONMATRIX", "M", nullptr);
        auto* created = dynamic_cast<View*> (widget.get());
        ASSERT_NE (created, nullptr);
        created->loadFromXml (*juce::parseXML (c.xml), parameters, events, nullptr);
        EXPECT_EQ (created->getBounds(), c.bounds) << c.xml;
        EXPECT_EQ (created->getNumRows(), 0);
    }
}

TEST_F (MatrixViewTest, ButtonsChangeTheMatrixAsItsOwnOperationsDo)
{
    // Each step works the view and, beside it, the model's own operation on a
    // second matrix; both matrices and the rows agree after every step.
    attachWith ({ { 0, 86, 0.1f }, { 1, 87, 0.2f }, { 2, 88, 0.3f } });
    ParameterModulationMatrix expected;
    for (const auto& a : assignsOf (matrix))
        expected.addAssign (a, false);

    // The selection is the row expected after the step, -1 for none. The steps build on one
    // another: a step starts from the rows and the selection that the one before it left, so their
    // order matters.
    struct Step
    {
        const char* what;
        std::function<void()> onView;
        std::function<void()> onModel;
        int selection;
    };
    auto none = [] {};
    // With the rows named by their source, the order runs 0 1 2, then 1 0 2 and 1 2 0 after the
    // two ctrl downs, and 2 1 0 after ctrl up from the middle. The selection travels with the
    // moved row. Adding puts a fourth row at the end; deleting it and then the middle one leaves 2
    // 0.
    const Step steps[] = {
        { "down without a selection selects the first row", [&] { click (view, View::moveDownButton); }, none, 0 },
        { "ctrl down", [&] { click (view, View::moveDownButton, true); }, [&] { expected.moveAssign (0, 1); }, 1 },
        { "ctrl down again", [&] { click (view, View::moveDownButton, true); }, [&] { expected.moveAssign (1, 2); }, 2 },
        { "ctrl down at the end", [&] { click (view, View::moveDownButton, true); }, none, 2 },
        { "up", [&] { click (view, View::moveUpButton); }, none, 1 },
        { "ctrl up", [&] { click (view, View::moveUpButton, true); }, [&] { expected.moveAssign (1, 0); }, 0 },
        { "ctrl up at the top", [&] { click (view, View::moveUpButton, true); }, none, 0 },
        { "add keeps the selection", [&] { click (view, View::addRowButton); }, [&] { expected.addAssign ({}, true); }, 0 },
        { "press the last row", [&] { matrixview::pressRow (view, 3); }, none, 3 },
        { "delete the last row selects the new last", [&] { click (view, View::deleteRowButton); },
          [&] { expected.removeAssign (3); }, 2 },
        { "delete in the middle keeps the position",
          [&] {
              matrixview::pressRow (view, 1);
              click (view, View::deleteRowButton);
          },
          [&] { expected.removeAssign (1); }, 1 },
        { "press outside the table clears the selection",
          [&] {
              view.mouseDown (dialogtest::mouseEventAt (view, { 500, 10 }));
          },
          none, -1 },
        { "delete without a selection", [&] { click (view, View::deleteRowButton); }, none, -1 },
        { "ctrl up without a selection", [&] { click (view, View::moveUpButton, true); }, none, -1 },
        { "delete the rest",
          [&] {
              // One press is enough for two deletes: the first leaves the selection at 0, on the
              // row that moved up, and the second takes that one.
              matrixview::pressRow (view, 0);
              click (view, View::deleteRowButton);
              click (view, View::deleteRowButton);
          },
          [&] {
              expected.removeAssign (0);
              expected.removeAssign (0);
          },
          -1 },
    };
    for (const auto& step : steps)
    {
        step.onView();
        step.onModel();
        // First the matrix against the model, then the rows against the matrix, so a failure tells
        // whether the operation or the display went wrong.
        EXPECT_EQ (describe (assignsOf (matrix)), describe (assignsOf (expected))) << step.what;
        EXPECT_EQ (describe (rowsOf (view)), describe (assignsOf (matrix))) << step.what;
        EXPECT_EQ (view.getSelectedRow(), step.selection) << step.what;
        for (int i = 0; i < view.getNumRows(); ++i)
        {
            EXPECT_EQ (view.getRow (i)->isSelected(), i == step.selection) << step.what << " row " << i;
            EXPECT_EQ (view.getRow (i)->getY(), 37 * i) << step.what << " row " << i;
        }
    }
}

TEST_F (MatrixViewTest, WithoutAMatrixTheButtonsChangeNothing)
{
    // Nothing was attached here: the view has its menus but no matrix, and the buttons must cope
    // with that, with and without ctrl.
    for (auto id : { View::addRowButton, View::deleteRowButton, View::moveUpButton, View::moveDownButton })
    {
        click (view, id);
        click (view, id, true);
    }
    EXPECT_EQ (view.getNumRows(), 0);
    EXPECT_EQ (view.getSelectedRow(), -1);
}

TEST_F (MatrixViewTest, RowEditsReachTheMatrixAndMenusFollowTheSource)
{
    attachWith ({});
    click (view, View::addRowButton);
    auto* row = view.getRow (0);
    EXPECT_EQ (row->getSourceBox().getText(), "---");
    EXPECT_EQ (row->getDestinationBox().getText(), "---");
    EXPECT_EQ (row->getAmountText().getText(), "0.0000");

    ASSERT_TRUE (matrixview::choose (desktop, row->getSourceBox(), ParameterModulationMatrix::modulation));
    // A new slot has destination -1 and amount 0, and choosing the source leaves both alone.
    EXPECT_EQ (describe (assignsOf (matrix)), describe ({ { 0, -1, 0.0f } }));
    ASSERT_TRUE (matrixview::choose (desktop, row->getDestinationBox(), 95));
    EXPECT_EQ (row->getDestinationBox().getText(), "HPF Frequency");
    row->getSlider().setValue (-0.25, juce::sendNotificationSync);
    EXPECT_EQ (describe (assignsOf (matrix)), describe ({ { 0, 95, -0.25f } }));
    EXPECT_EQ (row->getAmountText().getText(), "-0.2500");

    // Velocity's menu lacks 95: the box shows "---" while the matrix keeps it.
    ASSERT_TRUE (matrixview::choose (desktop, row->getSourceBox(), ParameterModulationMatrix::velocity));
    EXPECT_EQ (row->getSourceBox().getText(), "Velocity");
    EXPECT_EQ (row->getDestinationBox().getText(), "---");
    EXPECT_EQ (row->getDestinationBox().getMenu().getNumItems(), 1);
    EXPECT_EQ (describe (assignsOf (matrix)), describe ({ { 3, 95, -0.25f } }));
    ASSERT_TRUE (matrixview::choose (desktop, row->getDestinationBox(), 86));
    EXPECT_EQ (describe (assignsOf (matrix)), describe ({ { 3, 86, -0.25f } }));

    // A source outside 0..8 gets the last menu, where nothing can be chosen.
    matrix.changeAssign (0, { 12, 86, 0.5f });
    // Detaching and attaching again makes the view build its rows from the changed slot. The row
    // pointer from before is not used after this but fetched anew.
    view.setModulationMatrix (nullptr);
    view.setModulationMatrix (&matrix);
    row = view.getRow (0);
    EXPECT_EQ (row->getSourceBox().getText(), "---");
    EXPECT_FALSE (matrixview::choose (desktop, row->getDestinationBox(), 95));
    EXPECT_EQ (describe (assignsOf (matrix)), describe ({ { 12, 86, 0.5f } }));
    EXPECT_EQ (row->getAmountText().getText(), "+0.5000");
}

TEST_F (MatrixViewTest, LoadedMatrixRebuildsRowsAndSourceValuesMoveOnlyTheirBars)
{
    attachWith ({ { 0, 86, 0.5f }, { 1, 86, 1.0f }, { 0, 92, -1.0f } });
    matrixview::pressRow (view, 1);

    // A preset load: the matrix is read from XML, the rows follow and the selection goes.
    ParameterManager names;
    names.loadFromResource ("parameters.xml");
    auto xml = juce::parseXML ("<ModulationMatrix><Assigns>"
                               "<assign controller='Velocity' parameter='VCF Frequency' amount='0.75'/>"
                               "<assign controller='Modulation' parameter='VCF Resonance' amount='-0.5'/>"
                               "</Assigns></ModulationMatrix>");
    matrix.readXml (xml.get(), names);
    // Three rows become two, so the row count tells when the reload has arrived.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return view.getNumRows() == 2; }));
    // The names were turned into numbers: Velocity is source 3 and Modulation 0, VCF Frequency is
    // parameter 86 and VCF Resonance 92.
    EXPECT_EQ (describe (rowsOf (view)), describe ({ { 3, 86, 0.75f }, { 0, 92, -0.5f } }));
    // Row 1 still exists after the load, so the selection has to be dropped outright and not just
    // because its index ran out.
    EXPECT_EQ (view.getSelectedRow(), -1);
    EXPECT_FALSE (view.getRow (1)->isSelected());

    // The modulation wheel moves the bar of the Modulation row only; values beyond 1 are limited.
    matrix.setSourceValue (ParameterModulationMatrix::modulation, 1.5f);
    // After the load the Modulation row is row 1. Its live value is 0 until the source value comes
    // through, so the wait ends on the first change.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return view.getRow (1)->getSlider().getLiveValue() != 0.0f; }));
    EXPECT_EQ (view.getRow (1)->getSlider().getLiveValue(), 1.0f);
    EXPECT_EQ (view.getRow (0)->getSlider().getLiveValue(), 0.0f);
    matrix.setSourceValue (ParameterModulationMatrix::velocity, 0.25f);
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return view.getRow (0)->getSlider().getLiveValue() == 0.25f; }));
}

TEST_F (MatrixViewTest, AmountTexts)
{
    struct Case
    {
        float amount;
        const char* text;
    };
    // Positive amounts carry a plus sign and zero has none; -0.0f must not show as -0.0000.
    const Case cases[] = { { 0.5f, "+0.5000" }, { -0.25f, "-0.2500" }, { 0.0f, "0.0000" },
                           { -0.0f, "0.0000" }, { 1.0f, "+1.0000" },   { -1.0f, "-1.0000" } };
    attachWith ({ {} });
    auto& text = view.getRow (0)->getAmountText();
    for (const auto& c : cases)
    {
        view.getRow (0)->setSlot ({ 0, 86, c.amount });
        EXPECT_EQ (text.getText(), c.text) << c.amount;
        // Shown whole, never cut to "+0.5...", whichever font stands in.
        EXPECT_LE (text.getFont().getStringWidthFloat (c.text), (float) (text.getWidth() - 4)) << c.amount;
    }
}

TEST_F (MatrixViewTest, DrawsHeaderStripesAndSelection)
{
    attachWith ({ { 0, 86, 0.5f }, { 1, 86, 0.5f }, { 2, 86, 0.5f } });
    matrixview::pressRow (view, 1);
    const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    dialogtest::saveImage (image, "ModulationMatrix");
    // Points left of the boxes: table at (8, 34), rows from y 20 inside it.
    const auto at = [&] (int x, int y) { return image.getPixelAt (x, y).getARGB(); };
    // x 10 is one pixel into the row, left of the source box that starts at 4. Rows begin at 34 +
    // 20 = 54 in the view, so 54 + 37 + 20 is 20 pixels below the top of row 1.
    EXPECT_EQ (at (10, 34 + 10), 0xFF5B5B5Bu); // header
    EXPECT_EQ (at (10, 54 + 20), 0xFFC5C5C5u); // row 0, even
    EXPECT_EQ (at (10, 54 + 37 + 20), 0xFFD09B59u); // row 1, selected
    EXPECT_EQ (at (10, 54 + 74 + 20), 0xFFC5C5C5u); // row 2, even
    // Offset 36 is the last pixel line of a row 37 high.
    EXPECT_EQ (at (10, 54 + 36), 0xFF000000u); // the line under row 0
    view.mouseDown (dialogtest::mouseEventAt (view, { 500, 10 }));
    // 54 + 57 is the same point as 54 + 37 + 20 before: with the selection gone, the odd stripe
    // shows there.
    EXPECT_EQ (view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f).getPixelAt (10, 54 + 57).getARGB(),
               0xFFA3A3A3u); // row 1, odd, unselected
}
