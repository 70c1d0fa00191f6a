/*
 * Keeps a table of editable rows in step with a modulation matrix, where row i stands for assign
 * i. The buttons change the matrix first and then the row array at the same index, while an edit
 * inside a row is written back through rowChanged. A content broadcast from the matrix throws all
 * rows away and builds them again; a source value broadcast only moves the live bars. Layout runs
 * from resized through the table to layoutRows, which also numbers the rows.
 */
#include "gui/browsers/ModulationMatrixComponent.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "gui/widgets/InterfaceFonts.h"
#include "gui/widgets/RoundedDrawing.h"
#include "parameters/XmlHelpers.h"
#include <cstdio>
#include <utility>

namespace
{
// Even rows use this colour too, so they blend with the empty area below the last row.
const juce::Colour viewColour (0xFFC5C5C5);
const juce::Colour headerColour (0xFF5B5B5B);
const juce::Colour selectedRowColour (0xFFD09B59);
const juce::Colour oddRowColour (0xFFA3A3A3);

struct ButtonLook
{
    const char* name;
    int icon;
};
// Indexed by ButtonId, so the entries must stay in the order add, delete, up, down.
const ButtonLook buttonLooks[] = {
    { "Add Row", DefaultLookAndFeel::iconPlus },
    { "Delete Row", DefaultLookAndFeel::iconMinus },
    { "Move Up", DefaultLookAndFeel::iconUp },
    { "Move Down", DefaultLookAndFeel::iconDown },
};
} // namespace

//==============================================================================
ModulationMatrixComponent::ModulationMatrixComponent (const juce::String& name)
    : juce::Component (name), table (std::make_unique<Table>())
{
    // The item id is the source id itself, so a box's selected id can be used as a source without
    // a lookup.
    for (int id = 0; id < ParameterModulationMatrix::numSources; ++id)
        sourceMenu.addItem (id, ParameterModulationMatrix::getSourceName (id), true);

    buttonRow.setAlignment (ComponentRow::alignStart);
    for (int i = 0; i < numButtons; ++i)
    {
        buttons[i] = std::make_unique<juce::ImageButton> (buttonLooks[i].name);
        buttons[i]->addListener (this);
        buttonRow.addAndMakeVisible (*buttons[i]);
    }
    addAndMakeVisible (*table);
    addAndMakeVisible (buttonRow);

    // This call lays out the view only when the look is a DefaultLookAndFeel; the resized after it
    // covers any other look.
    lookAndFeelChanged();
    resized();
}

ModulationMatrixComponent::~ModulationMatrixComponent()
{
    for (auto& button : buttons)
        button->removeListener (this);
    // The matrix outlives the view; it must not call a view that is gone.
    if (matrix != nullptr)
    {
        matrix->getSourceValueBroadcaster().removeChangeListener (this);
        matrix->getContentBroadcaster().removeChangeListener (this);
    }
    // The table is declared after the rows and would be destroyed before them, although the rows
    // are children of its scrolled area. Deleting the rows here lets them leave a parent that
    // still exists.
    clearRows();
}

void ModulationMatrixComponent::loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                                             BasePluginEditor* editor)
{
    using namespace XmlHelpers;
    GUIController::loadFromXml (element, parameters, events, editor);

    // Used when the element has another tag or no size child.
    int width = 400, height = 200;
    if (hasTagName (element, "ModulationMatrix"))
    {
        if (auto* size = getChildByName (element, "size"))
        {
            width = getIntAttribute (*size, "width");
            height = getIntAttribute (*size, "height");
        }
        if (auto* pos = getChildByName (element, "pos"))
            setTopLeftPosition (getIntAttribute (*pos, "left"), getIntAttribute (*pos, "top"));
    }
    setSize (width, height);
    repaint();
}

// Moves both listener registrations from the old matrix to the new one and builds the rows from
// it; null leaves an empty table. Passing the matrix already attached returns early, so rows and
// selection stay as they are.
void ModulationMatrixComponent::setModulationMatrix (ParameterModulationMatrix* newMatrix)
{
    if (newMatrix == matrix)
        return;
    if (matrix != nullptr)
    {
        matrix->getSourceValueBroadcaster().removeChangeListener (this);
        matrix->getContentBroadcaster().removeChangeListener (this);
    }
    matrix = newMatrix;
    if (matrix != nullptr)
    {
        matrix->getSourceValueBroadcaster().addChangeListener (this);
        matrix->getContentBroadcaster().addChangeListener (this);
    }
    rebuildRows();
}

// Every id outside the known sources shares the last menu. With nine sources, id 8 gives menu 8,
// while -1 and 9 both give menu 9.
int ModulationMatrixComponent::getDestinationMenuIndex (int source) noexcept
{
    return juce::isPositiveAndBelow (source, ParameterModulationMatrix::numSources) ? source : otherSourceMenu;
}

void ModulationMatrixComponent::destinationMenusChanged()
{
    for (auto* row : rows)
        updateRowMenus (*row);
}

// With rows on show the filler runs at once, otherwise it waits for the first updateRowMenus.
// Filling does not by itself refresh rows already shown: they take the new menus when
// destinationMenusChanged or updateRowMenus runs.
void ModulationMatrixComponent::setDestinationMenuFiller (std::function<void (ModulationMatrixComponent&)> fill)
{
    pendingDestinationMenus = std::move (fill);
    if (pendingDestinationMenus != nullptr && ! rows.isEmpty())
        fillPendingDestinationMenus();
}

void ModulationMatrixComponent::fillPendingDestinationMenus()
{
    // Taken out first: the filler may update the rows, which come back here.
    if (auto fill = std::exchange (pendingDestinationMenus, nullptr))
        fill (*this);
}

//==============================================================================
void ModulationMatrixComponent::rebuildRows()
{
    clearRows();
    if (matrix != nullptr)
    {
        // Each read locks alone, so the audio thread never waits for row building.
        for (int i = 0; i < matrix->getNumAssigns(); ++i)
            addRow (matrix->getAssign (i));
    }
    layoutRows();
    // The old index may now belong to a different assign, so a rebuilt table starts with nothing
    // selected.
    if (selectedRow != -1)
    {
        selectedRow = -1;
        updateRowSelection();
    }
    for (auto* row : rows)
        updateRowMenus (*row);
    // New sliders start with a live value of 0; this gives them the present source values without
    // waiting for the next broadcast.
    updateLiveValues();
}

// Counting down keeps the remaining indices valid and spares the array from shifting pointers. The
// array owns the rows, so removing one deletes it.
void ModulationMatrixComponent::clearRows()
{
    for (int i = rows.size(); --i >= 0;)
        rows.remove (i);
}

// Appends a row that shows the assign but has neither bounds nor menus yet. Callers follow up with
// layoutRows and updateRowMenus, in either order. The scrolled area is the row's parent, while the
// array owns it.
ModulationMatrixComponent::Row* ModulationMatrixComponent::addRow (const Assign& assign)
{
    auto row = std::make_unique<Row> (*this);
    row->setSlot (assign);
    table->getViewedComponent().addAndMakeVisible (*row);
    return rows.add (row.release());
}

// Removes the same index from the matrix and from the rows, which keeps them paired. The selection
// keeps its index and so falls on the row that followed: with three rows, deleting row 1 selects
// the former row 2, and deleting row 2 selects row 1. Deleting the only row leaves -1, nothing
// selected.
void ModulationMatrixComponent::deleteSelectedRow()
{
    if (matrix == nullptr || ! juce::isPositiveAndBelow (selectedRow, rows.size()))
        return;
    matrix->removeAssign (selectedRow);
    rows.remove (selectedRow);
    layoutRows();
    if (selectedRow >= rows.size())
        selectedRow = rows.size() - 1;
    updateRowSelection();
}

// Without inMatrix only the selection moves; with it the assign itself changes place. The button
// passes the state of the Ctrl key. At the top row, or with nothing selected, neither form changes
// anything.
void ModulationMatrixComponent::moveSelectedRowUp (bool inMatrix)
{
    if (inMatrix)
    {
        if (selectedRow > 0 && selectedRow < rows.size())
            moveSelectedRow (selectedRow - 1);
        return;
    }
    if (selectedRow > 0)
        --selectedRow;
    updateRowSelection();
}

void ModulationMatrixComponent::moveSelectedRowDown (bool inMatrix)
{
    if (inMatrix)
    {
        // The lower bound matters here: with nothing selected, -1 would pass the second test and
        // be moved as if it were a row.
        if (selectedRow >= 0 && selectedRow < rows.size() - 1)
            moveSelectedRow (selectedRow + 1);
        return;
    }
    // From -1 this selects the first row. With no rows the test reads -1 < -1, so the selection
    // stays at -1.
    if (selectedRow < rows.size() - 1)
        ++selectedRow;
    updateRowSelection();
}

// Expects selectedRow and the target to be valid indices, which both callers check. The matrix and
// the row array make the same move, the selection follows the moved row, and layoutRows then
// renumbers the rows so that their stripes fit their new places.
void ModulationMatrixComponent::moveSelectedRow (int to)
{
    if (matrix == nullptr)
        return;
    matrix->moveAssign (selectedRow, to);
    rows.move (selectedRow, to);
    selectedRow = to;
    layoutRows();
    updateRowSelection();
    repaint();
}

// Writes the row's whole slot back, whichever control changed. The index is looked up by pointer
// each time, because deleting and moving rows changes it.
void ModulationMatrixComponent::rowChanged (Row* row)
{
    if (matrix != nullptr)
        matrix->changeAssign (rows.indexOf (row), row->getSlot());
    // A new source brings its own destination menu; the destination index
    // stays and shows "---" where that menu lacks it.
    updateRowMenus (*row);
}

void ModulationMatrixComponent::selectRow (Row* row)
{
    const int index = rows.indexOf (row);
    if (index == selectedRow)
        return;
    selectedRow = index;
    updateRowSelection();
}

void ModulationMatrixComponent::layoutRows()
{
    auto& viewed = table->getViewedComponent();
    // The area is at least as tall as the visible part, so its background fills the table. In a
    // table 200 high, 200 - 19 - 2 = 179 pixels are visible: two rows need 74 and the area stays
    // at 179, five rows need 185 and it scrolls.
    viewed.setSize (viewed.getWidth(), juce::jmax (rowHeight * rows.size(), table->getHeight() - headerHeight - 2));
    for (int i = 0; i < rows.size(); ++i)
    {
        auto* row = rows.getUnchecked (i);
        row->setBounds (0, rowHeight * i, viewed.getWidth(), rowHeight);
        row->setRowIndex (i);
    }
}

// Visits every row, yet only those whose state differs repaint, since setSelected returns early
// for the others.
void ModulationMatrixComponent::updateRowSelection()
{
    for (int i = 0; i < rows.size(); ++i)
        rows.getUnchecked (i)->setSelected (i == selectedRow);
}

void ModulationMatrixComponent::updateRowMenus (Row& row)
{
    // Has to come before the destination menu is copied below, or the row would take a menu that
    // is still empty.
    fillPendingDestinationMenus();
    auto& source = row.getSourceBox();
    source.getMenu() = sourceMenu;
    source.updateText();
    auto& destination = row.getDestinationBox();
    // This is a copy, so a later change to destinationMenus reaches the row only when this method
    // runs again.
    destination.getMenu() = destinationMenus[getDestinationMenuIndex (source.getSelectedId())];
    destination.updateText();
}

// Passes on the source value limited to -1..1 but not yet scaled; the slider multiplies it by the
// amount when it draws. A row whose source id is out of range keeps its last live value.
void ModulationMatrixComponent::updateLiveValues()
{
    if (matrix == nullptr)
        return;
    for (auto* row : rows)
    {
        const int source = row->getSourceBox().getSelectedId();
        if (juce::isPositiveAndBelow (source, ParameterModulationMatrix::numSources))
            row->getSlider().setLiveValue (juce::jlimit (-1.0f, 1.0f, matrix->getSourceValue (source)));
    }
}

//==============================================================================
void ModulationMatrixComponent::paint (juce::Graphics& g)
{
    g.setColour (viewColour);
    fillRoundedRectangleArea (g, getLocalBounds().reduced (1), 7.5f);
    g.setColour (juce::Colours::black);
    drawInsetRoundedRectangle (g, getLocalBounds(), 8.0f, 3.0f);
}

// The table takes what the button row leaves, with 8 pixels free at the left, right and bottom.
// The rows are laid out last, because the table's height decides how tall their area must be.
void ModulationMatrixComponent::resized()
{
    buttonRow.setTopLeftPosition (5, 4);
    const int top = buttonRow.getBottom() + 3;
    table->setBounds (8, top, getWidth() - 16, getHeight() - top - 8);
    layoutRows();
}

// Reached by a press on the view itself, outside its child components; it clears the selection.
void ModulationMatrixComponent::mouseDown (const juce::MouseEvent&)
{
    if (selectedRow == -1)
        return;
    selectedRow = -1;
    updateRowSelection();
}

// Remembers which look was applied, so that parentHierarchyChanged can tell a new one. Only a
// DefaultLookAndFeel supplies the icons. The layout runs again because it starts from the bottom
// edge of the button row.
void ModulationMatrixComponent::lookAndFeelChanged()
{
    appliedLookAndFeel = &getLookAndFeel();
    auto* own = dynamic_cast<DefaultLookAndFeel*> (appliedLookAndFeel);
    if (own == nullptr)
        return;
    for (int i = 0; i < numButtons; ++i)
        own->setImageButtonImages (*buttons[i], buttonLooks[i].icon, DefaultLookAndFeel::smallImageButtons);
    resized();
}

void ModulationMatrixComponent::parentHierarchyChanged()
{
    // The editor's look-and-feel reaches a view added after it was set only here.
    if (&getLookAndFeel() != appliedLookAndFeel)
        sendLookAndFeelChange();
}

void ModulationMatrixComponent::buttonClicked (juce::Button* button)
{
    const bool ctrl = juce::ModifierKeys::getCurrentModifiers().isCtrlDown();
    if (button == buttons[addRowButton].get())
    {
        if (matrix == nullptr)
            return;
        const Assign empty;
        // Matrix and row get the same empty assign, so no rebuild is needed and the other rows
        // stay untouched. If the table was empty, updateRowMenus is also where a waiting menu
        // filler first runs.
        matrix->addAssign (empty, true);
        updateRowMenus (*addRow (empty));
        layoutRows();
    }
    else if (button == buttons[deleteRowButton].get())
        deleteSelectedRow();
    else if (button == buttons[moveUpButton].get())
        moveSelectedRowUp (ctrl);
    else if (button == buttons[moveDownButton].get())
        moveSelectedRowDown (ctrl);
}

// Both broadcasters belong to the matrix, so the address tells which of the two called. A content
// change replaces all rows; a value change only updates the bars.
void ModulationMatrixComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (matrix == nullptr)
        return;
    if (source == &matrix->getContentBroadcaster())
        rebuildRows();
    else if (source == &matrix->getSourceValueBroadcaster())
        updateLiveValues();
}

//==============================================================================
ModulationMatrixComponent::Row::Row (ModulationMatrixComponent& ownerView) : owner (ownerView)
{
    for (auto* c : std::initializer_list<juce::Component*> { &sourceBox, &destinationBox, &slider, &amountText })
        addAndMakeVisible (c);
    amountText.setJustification (juce::Justification::centredRight);
    amountText.setEditOnSingleClick (false);
    amountText.setEditOnDoubleClick (false);
    // The text only displays the slider's value. As it ignores the mouse, a press on it goes to
    // the row and selects it.
    amountText.setInterceptsMouseClicks (false, false);
    // The field is narrow: the widest amount shows whole, also in a font wider than the interface's own.
    amountText.setIndent (amountTextIndent);
    auto font = amountText.getFont();
    // A width of 51 less an indent of 2 on both sides leaves 47 pixels. If the widest amount
    // measured 50, the font would be squeezed to 47 / 50 = 0.94 of its width.
    const float room = (float) (amountTextWidth - 2 * amountTextIndent);
    const float widest =
        juce::jmax (font.getStringWidthFloat (formatAmount (1.0f)), font.getStringWidthFloat (formatAmount (-1.0f)));
    if (widest > room)
        font.setHorizontalScale (room / widest);
    amountText.setFont (font);

    sourceBox.addListener (this);
    destinationBox.addListener (this);
    slider.addListener (this);
    // A press on a control does not reach the row by itself, so the row listens to the three
    // controls as well and can select itself. The false leaves out components nested inside them.
    for (auto* c : std::initializer_list<juce::Component*> { &sourceBox, &destinationBox, &slider })
        c->addMouseListener (this, false);
}

ModulationMatrixComponent::Row::~Row()
{
    // The controls are members and outlive this body, so they are told to forget the row before it
    // is gone.
    for (auto* c : std::initializer_list<juce::Component*> { &sourceBox, &destinationBox, &slider })
        c->removeMouseListener (this);
    slider.removeListener (this);
    destinationBox.removeListener (this);
    sourceBox.removeListener (this);
}

void ModulationMatrixComponent::Row::setSlot (const Assign& assign)
{
    sourceBox.setSelectedId (assign.source);
    destinationBox.setSelectedId (assign.parameterIndex);
    // Set silently, so sliderValueChanged does not run and write the assign back to the matrix.
    // That is why the text has to be updated by hand below.
    slider.setValue (assign.amount, juce::dontSendNotification);
    updateAmountText();
}

// The controls are the row's only record of its assign, so the slot is read back from them.
ModulationMatrixComponent::Assign ModulationMatrixComponent::Row::getSlot() const
{
    return { sourceBox.getSelectedId(), destinationBox.getSelectedId(), (float) juce::jlimit (-1.0, 1.0, slider.getValue()) };
}

// Zero is handled first so that it carries no sign; -0.0f compares equal to 0 and takes the same
// path. A tiny positive amount such as 0.00001 still gets its plus sign and reads "+0.0000".
juce::String ModulationMatrixComponent::Row::formatAmount (float amount)
{
    if (amount == 0.0f)
        return "0.0000";
    char text[32];
    std::snprintf (text, sizeof (text), amount > 0.0f ? "+%.4f" : "%.4f", (double) amount);
    return text;
}

void ModulationMatrixComponent::Row::updateAmountText() { amountText.setText (formatAmount ((float) slider.getValue())); }

void ModulationMatrixComponent::Row::setRowIndex (int index)
{
    // The index decides the stripe colour, so a row repaints only when its place has changed.
    if (index == rowIndex)
        return;
    rowIndex = index;
    repaint();
}

void ModulationMatrixComponent::Row::setSelected (bool shouldBeSelected)
{
    if (shouldBeSelected == selected)
        return;
    selected = shouldBeSelected;
    repaint();
}

void ModulationMatrixComponent::Row::paint (juce::Graphics& g)
{
    // Selection wins over the stripes.
    g.fillAll (selected ? selectedRowColour : (rowIndex % 2 != 0 ? oddRowColour : viewColour));
    g.setColour (juce::Colours::black);
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
}

void ModulationMatrixComponent::Row::resized()
{
    const int w = getWidth();
    sourceBox.setBounds (4, 8, 150, 20);
    destinationBox.setBounds (sourceBox.getRight() + 4, 8, 150, 20);
    amountText.setBounds (w - amountTextWidth - 4, 8, amountTextWidth, 20);
    // The slider starts at 4 + 150 + 4 + 150 + 5 = 313 and ends at w - 58, three pixels before the
    // text at w - 55. A row must be wider than 371 pixels for the slider to have any width.
    slider.setBounds (destinationBox.getRight() + 5, 2, w - 371, 30);
}

void ModulationMatrixComponent::Row::mouseDown (const juce::MouseEvent&) { owner.selectRow (this); }

void ModulationMatrixComponent::Row::comboBoxChanged (ComboBoxEx*) { owner.rowChanged (this); }

// Runs for changes that notify, such as a drag, but not for setSlot. The matrix is updated first,
// then the text.
void ModulationMatrixComponent::Row::sliderValueChanged (juce::Slider*)
{
    owner.rowChanged (this);
    updateAmountText();
}

//==============================================================================
ModulationMatrixComponent::Table::Table()
{
    // Without auto-hide the bar stays on show even when all rows fit, so rows do not change width
    // as their number grows.
    viewport.getVerticalScrollBar().setAutoHide (false);
    // The false keeps ownership here: the scrolled area is a member and must not be deleted by the
    // viewport.
    viewport.setViewedComponent (&viewed, false);
    // The order of adding is the drawing order: the shape lies over the scrolling rows, and the
    // header over both.
    addAndMakeVisible (viewport);
    addAndMakeVisible (shape);
    addAndMakeVisible (header);
}

// Members die in reverse order, the scrolled area before the viewport, so the viewport lets go of
// it first.
ModulationMatrixComponent::Table::~Table() { viewport.setViewedComponent (nullptr, false); }

void ModulationMatrixComponent::Table::resized()
{
    // The bar takes the look's width at once, whichever part hears of a new look first.
    viewport.setScrollBarThickness (getLookAndFeel().getDefaultScrollbarWidth());
    const int w = getWidth();
    shape.setBounds (getLocalBounds());
    header.setBounds (0, 0, w, headerHeight);
    viewport.setBounds (1, headerHeight + 1, w - 2, getHeight() - headerHeight - 2);
    const int scrollBar = viewport.getVerticalScrollBar().isVisible() ? viewport.getScrollBarThickness() : 0;
    // The area is as wide as the viewport less the scroll bar, so there is nothing to scroll
    // sideways: a table 384 wide with a 12-pixel bar gives 370. The height is kept, as layoutRows
    // sets it.
    viewed.setSize (w - 2 - scrollBar, viewed.getHeight());
    repaint();
}

void ModulationMatrixComponent::Table::lookAndFeelChanged() { resized(); }

// Passes a new width on to the rows at once; their height and position stay as layoutRows left
// them.
void ModulationMatrixComponent::Table::ViewportComponent::resized()
{
    for (auto* child : getChildren())
        child->setSize (getWidth(), child->getHeight());
}

void ModulationMatrixComponent::Table::ViewportComponent::paint (juce::Graphics& g) { g.fillAll (viewColour); }

ModulationMatrixComponent::Table::Shape::Shape() { setInterceptsMouseClicks (false, false); }

void ModulationMatrixComponent::Table::Shape::paint (juce::Graphics& g)
{
    drawRoundedFrameOverlay (g, getLocalBounds(), viewColour);
}

void ModulationMatrixComponent::Table::Header::paint (juce::Graphics& g)
{
    g.fillAll (headerColour);
    g.setFont (InterfaceFonts::title());
    g.setColour (juce::Colours::white);
    // The viewport starts one pixel inside the table, so a source box at x 4 in its row lies at x
    // 5 here, and the title is centred over it.
    g.drawText ("Source", 5, 0, 150, 20, juce::Justification::centred, false);
    g.drawText ("Destination", 160, 0, 150, 20, juce::Justification::centred, false);
    g.drawText ("Amount", 318, 0, 633, 20, juce::Justification::centred, false);
}
