/*
 * Links a list of rows to the columns beside it: a row chosen by mouse, keyboard or a resting drag
 * ends in openItem, which has the browser open a column for it and makes this one active. The list
 * is its own model and asks the column for counts, text and icons. During a drag, updateDropTarget
 * sets dropRow and dropMode, rows and column draw the mark from them, and itemDropped acts on
 * them. Handlers that may close columns hold a BusyScope, so this column isn't deleted while its
 * own code runs.
 */
#include "gui/browsers/ListColumn.h"
#include "gui/browsers/BrowserColours.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "gui/widgets/InterfaceFonts.h"
#include "gui/widgets/RoundedDrawing.h"

namespace
{
const juce::Colour dropColour = juce::Colour (0xFFFF0000).withAlpha (0.75f);
}

//==============================================================================
ColumnBrowser::ListColumn::List::List (ListColumn& owner) : juce::ListBox ("List", nullptr), column (owner)
{
    setModel (this);
    setRowHeight (ListColumn::rowHeight);
    getViewport()->setSingleStepSizes (ListColumn::rowHeight, ListColumn::rowHeight);
    setMultipleSelectionEnabled (true);
    lookAndFeelChanged();
}

int ColumnBrowser::ListColumn::List::getNumRows() { return column.getNumItems(); }

// The returned component belongs to the ListBox, which passes it back as existing for reuse, often
// for another row. Anything that isn't an ItemComponent must be deleted here; null passes through
// both the cast and the delete.
juce::Component* ColumnBrowser::ListColumn::List::refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing)
{
    auto* item = dynamic_cast<ItemComponent*> (existing);
    if (item == nullptr)
    {
        delete existing;
        item = new ItemComponent (column);
    }
    item->update (row, isRowSelected);
    return item;
}

void ColumnBrowser::ListColumn::List::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    const BusyScope guard (column);
    // Clicking a row that is already selected in an inactive column changes no selection, so
    // selectedRowsChanged stays silent and the row is opened here. When the selection did change,
    // that callback has already opened the row and made the column active.
    if (! column.isActive())
        column.openItem (row);
}

void ColumnBrowser::ListColumn::List::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (getNumSelectedRows() == 1 && isRowSelected (row))
        column.startRename (row);
}

void ColumnBrowser::ListColumn::List::backgroundClicked (const juce::MouseEvent&)
{
    const BusyScope guard (column);
    column.getOwner().openColumn (&column);
    deselectAllRows();
    column.backgroundClicked();
    column.refresh();
}

void ColumnBrowser::ListColumn::List::selectedRowsChanged (int lastRow)
{
    // showItemSelected sets mirroring while it selects, so that selection is shown without opening
    // a column.
    if (column.mirroring)
        return;
    const BusyScope guard (column);
    column.openItem (lastRow);
}

juce::var ColumnBrowser::ListColumn::List::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    // An empty var tells the ListBox not to start a drag. Otherwise the rows are kept in
    // draggedRows, as the description is only the marker that isInterestedInDragSource compares.
    if (! column.canDragItems (rows))
        return {};
    column.getOwner().setDragSourceColumn (&column);
    column.draggedRows = rows;
    return dragDescription;
}

bool ColumnBrowser::ListColumn::List::keyPressed (const juce::KeyPress& key)
{
    // Left can close this very column; it is then deleted only after we return.
    const BusyScope guard (column);

    if (key.isKeyCode (juce::KeyPress::leftKey))
    {
        // Opening the previous column's selected row again makes that column active; with nothing
        // selected, getSelectedRow gives -1 and openItem does nothing. The key counts as used even
        // without a previous column.
        if (auto* previous = dynamic_cast<ListColumn*> (column.getPreviousColumn()))
            previous->openItem (previous->getList().getSelectedRow (0));
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::rightKey))
    {
        if (auto* next = dynamic_cast<ListColumn*> (column.getNextColumn()))
            next->openItem (0);
        return true;
    }
    return juce::ListBox::keyPressed (key);
}

bool ColumnBrowser::ListColumn::List::keyStateChanged (bool isKeyDown)
{
    if (isKeyDown
        && (juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::leftKey)
            || juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::rightKey)))
        return true;
    return juce::ListBox::keyStateChanged (isKeyDown);
}

void ColumnBrowser::ListColumn::List::lookAndFeelChanged()
{
    juce::ListBox::lookAndFeelChanged();
    if (auto* laf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
        setColour (juce::ListBox::backgroundColourId, laf->findColour (BrowserColours::listBackground));
}

//==============================================================================
ColumnBrowser::ListColumn::ItemComponent::ItemComponent (ListColumn& owner) : column (owner)
{
    // Mouse events fall through to the list's own row, which keeps selection, double clicks and
    // drags working; renaming therefore starts from the list's double click, through startRename.
    setInterceptsMouseClicks (false, false);
    text.setFont (InterfaceFonts::text());
    text.setIndent (0);
    text.setColour (TextInput::backgroundColourId, juce::Colours::transparentBlack);
    text.setColour (TextInput::outlineColourId, juce::Colours::transparentBlack);
    text.setColour (TextInput::textColourId, juce::Colours::black);
    text.addModalListener (this);
    addAndMakeVisible (text);
}

void ColumnBrowser::ListColumn::ItemComponent::update (int newRow, bool isRowSelected)
{
    row = newRow;
    text.setText (column.getItemText (row));
    const auto newIcon = column.getItemIcon (row, false);
    const auto newSelectedIcon = column.getItemIcon (row, true);
    const bool isFolderRow = column.isFolder (row);

    if (isRowSelected != selected)
    {
        selected = isRowSelected;
        text.setColour (TextInput::textColourId, selected ? juce::Colours::white : juce::Colours::black);
        repaint();
    }
    if (newIcon != icon)
    {
        icon = newIcon;
        if (! selected)
            repaint();
    }
    if (newSelectedIcon != selectedIcon)
    {
        selectedIcon = newSelectedIcon;
        if (selected)
            repaint();
    }
    if (isFolderRow != folder)
    {
        folder = isFolderRow;
        // Only bold follows the folder state; italic and underline carry over. The component's
        // size hasn't changed, so resized must be called by hand to make or free the room for the
        // arrow.
        text.setFont (text.getFont().withStyle ((folder ? juce::Font::bold : juce::Font::plain)
                                                | (text.getFont().isItalic() ? juce::Font::italic : 0)
                                                | (text.getFont().isUnderlined() ? juce::Font::underlined : 0)));
        resized();
    }
}

void ColumnBrowser::ListColumn::ItemComponent::modalTextCommitted (ModalTextEditor* editor)
{
    column.renameItem (row, editor->getText());
}

void ColumnBrowser::ListColumn::ItemComponent::resized()
{
    auto area = getLocalBounds();
    area = area.withTrimmedTop (1).withHeight (juce::jmax (0, getHeight() - 2));
    // The left 19 pixels hold the icon, the right 15 the folder arrow, which paint draws from w -
    // 12 to w - 5. A folder row 200 wide without a scroll bar leaves 166 for the text.
    area.removeFromLeft (19);
    if (folder)
        area.removeFromRight (15);
    if (column.list.getVerticalScrollBar().isVisible())
        area.removeFromRight (3);
    text.setBounds (area);
}

void ColumnBrowser::ListColumn::ItemComponent::paint (juce::Graphics& g)
{
    const int w = getWidth() - (column.list.getVerticalScrollBar().isVisible() ? 3 : 0);
    const int h = getHeight();

    if (selected)
    {
        g.setColour (BrowserColours::find (column, BrowserColours::selection));
        g.fillRoundedRectangle (0.0f, 1.0f, (float) w, (float) (h - 2), 4.0f);
    }

    if (folder)
    {
        juce::Path arrow;
        arrow.addTriangle (0.0f, 0.5f, 7.0f, 3.5f, 0.0f, 6.5f);
        arrow.applyTransform (juce::AffineTransform::translation ((float) (w - 12), 7.0f));
        g.setColour (juce::Colours::white);
        g.fillPath (arrow);
        g.setColour (juce::Colour (0xFF646464));
        g.strokePath (arrow, juce::PathStrokeType (1.0f));
    }

    const int r = column.dropRow;
    const int mode = column.dropMode;
    // Each row draws its own share of the mark, so an insertion line is two pixels thick across
    // the border between two rows: insertBefore with dropRow 3 paints the bottom of row 2 and the
    // top of row 3, the same picture as insertAfter with dropRow 2.
    if (r != -1)
    {
        g.setColour (dropColour);
        if (mode == dropOnItem && r == row)
            drawInsetRoundedRectangle (g, { 0, 0, w, h - 1 }, 4.0f, 2.0f);
        else if (mode == insertBefore && (r == row + 1 || r == row))
            g.drawHorizontalLine (r == row ? 0 : h - 1, 0.0f, (float) w);
        else if (mode == insertAfter && (r == row || r == row - 1))
            g.drawHorizontalLine (r == row ? h - 1 : 0, 0.0f, (float) w);
    }

    const auto& image = selected && selectedIcon.isValid() ? selectedIcon : icon;
    if (image.isValid())
        g.drawImageAt (image, 1, 1);
}

//==============================================================================
ColumnBrowser::ListColumn::ListColumn (ColumnBrowser& o) : Column (o), list (*this)
{
    list.setTopLeftPosition (4, 4);
    addAndMakeVisible (list);
}

ColumnBrowser::ListColumn::~ListColumn() { stopTimer(); }

void ColumnBrowser::ListColumn::selectItem (int row)
{
    // Unless mirroring is set, a changed selection reaches openItem from here through
    // selectedRowsChanged. The call may also scroll, so the view position is read afterwards.
    list.selectRow (row);

    auto* viewport = list.getViewport();
    const int h = list.getRowHeight();
    const int y = viewport->getViewPositionY();
    const int v = viewport->getMaximumVisibleHeight();
    if (h <= 0 || v <= 0)
        return;

    // Rounding up gives the first row fully in view, and (y + v - 1) / h the row at the last
    // visible pixel. With h 20, y 30 and v 100 these are 2 and 6: row 1 moves the view to 20, row
    // 6 moves it to 40, and rows 2 to 5 leave it alone.
    if (row < (y + h - 1) / h)
        viewport->setViewPosition (viewport->getViewPositionX(), row * h);
    else if (row >= (y + v - 1) / h)
        viewport->setViewPosition (viewport->getViewPositionX(), juce::jmax (0, (row + 1) * h - v));
}

void ColumnBrowser::ListColumn::showItemSelected (int row)
{
    const juce::ScopedValueSetter<bool> quiet (mirroring, true);
    selectItem (row);
}

void ColumnBrowser::ListColumn::openItem (int row)
{
    // The cast turns -1 into a huge value, so one comparison rejects negative rows, rows past the
    // end and every row of an empty column.
    if ((unsigned int) row >= (unsigned int) getNumItems())
        return;

    auto& browser = getOwner();
    browser.openColumn (createColumnForItem (row));
    browser.scrollToColumn (this);
    browser.scrollToColumn (browser.getLastColumn());
    browser.setActiveColumn (this);
    itemOpened (row);
}

void ColumnBrowser::ListColumn::startRename (int row)
{
    // A row scrolled out of view has no component, so the request is dropped; callers need the row
    // in view first.
    if (auto* item = dynamic_cast<ItemComponent*> (list.getComponentForRowNumber (row)))
        if (canRenameItem (row))
            item->getTextInput().showEditor();
}

void ColumnBrowser::ListColumn::refresh()
{
    list.updateContent();
    list.repaint();
}

void ColumnBrowser::ListColumn::setActive (bool shouldBeActive)
{
    Column::setActive (shouldBeActive);
    // Only a shown list can take the focus; the framework refuses (and warns)
    // while the browser is set up in a hidden window.
    if (shouldBeActive && list.isShowing())
        list.grabKeyboardFocus();
}

void ColumnBrowser::ListColumn::resized()
{
    list.setSize (juce::jmax (0, getDrawingWidth() - 8), juce::jmax (0, getHeight() - 8));
}

void ColumnBrowser::ListColumn::paint (juce::Graphics& g)
{
    Column::paint (g);
    if (dropMode == dropIntoColumn)
    {
        g.setColour (juce::Colour (0xFFFF0000));
        drawInsetRoundedRectangle (g, { 0, 0, getDrawingWidth(), getHeight() }, 4.0f, 1.0f);
    }
}

ColumnBrowser::ListColumn* ColumnBrowser::ListColumn::getSourceColumn (const SourceDetails& details)
{
    if (auto* sourceList = dynamic_cast<List*> (details.sourceComponent.get()))
        return &sourceList->getColumn();
    return nullptr;
}

bool ColumnBrowser::ListColumn::isInterestedInDragSource (const SourceDetails& details)
{
    auto* source = getSourceColumn (details);
    return source != nullptr && details.description.isString() && details.description.toString() == dragDescription
           && &source->getOwner() == &getOwner();
}

void ColumnBrowser::ListColumn::itemDragEnter (const SourceDetails& details)
{
    updateDropTarget (details);
    // Repeats the drag event every 25 ms while the pointer rests, so the auto-scrolling in
    // updateDropTarget goes on without mouse movement.
    juce::Component::beginDragAutoRepeat (25);
}

void ColumnBrowser::ListColumn::itemDragMove (const SourceDetails& details) { updateDropTarget (details); }

void ColumnBrowser::ListColumn::itemDragExit (const SourceDetails&) { clearDropTarget(); }

void ColumnBrowser::ListColumn::itemDropped (const SourceDetails& details)
{
    const BusyScope guard (*this);
    auto* source = getSourceColumn (details);

    switch (dropMode)
    {
        case dropIntoColumn: itemsDropped (source); break;
        case dropOnItem: itemsDroppedOnItem (source, dropRow); break;
        case insertBefore: itemsInsertedBefore (source, dropRow); break;
        case insertAfter: itemsInsertedAfter (source, dropRow); break;
        default: break;
    }

    // The reset waits until the handlers have used dropRow, and the refresh comes last so that the
    // columns show the items as the drop left them.
    clearDropTarget();
    getOwner().deleteKeptColumn();
    getOwner().refreshColumns();
}

void ColumnBrowser::ListColumn::clearDropTarget()
{
    stopTimer();
    hoverRow = -1;
    dropRow = -1;
    dropMode = dropNone;
    repaint();
}

void ColumnBrowser::ListColumn::updateDropTarget (const SourceDetails& details)
{
    auto* source = getSourceColumn (details);
    const auto position = list.getLocalPoint (this, details.localPosition);

    if (list.getLocalBounds().contains (position))
    {
        const int oldRow = dropRow, oldMode = dropMode;
        const int h = list.getRowHeight();
        auto* viewport = list.getViewport();
        const int viewY = viewport->getViewPositionY();

        int row = -1;
        if (position.x >= 0 && position.x < list.getWidth())
        {
            row = (viewY + position.y - viewport->getY()) / h;
            if (row < 0 || row >= getNumItems())
                row = -1;
        }

        int mode = dropNone;
        // This is the pointer's offset within its row. With the viewport at the list's top, h 20,
        // viewY 30 and position.y 15, row is 45 / 20 = 2 and p is (15 + 10) % 20 = 5.
        const int p = (position.y + (viewY % h)) % h;

        // A row that takes drops gives its outer 5 pixels to insertion where that is allowed: with
        // h 20, p 0 to 4 inserts before, 15 to 19 after, and the middle drops on the row. Other
        // rows split at half height; if the upper half can't insert before, inserting after is
        // tried, then the column as a whole.
        if (row != -1 && canDropOnItem (source, row))
            mode = p < 5 && canInsertBefore (source, row)       ? insertBefore
                   : p >= h - 5 && canInsertAfter (source, row) ? insertAfter
                                                                : dropOnItem;
        else if (row != -1)
            mode = p < h / 2 && canInsertBefore (source, row) ? insertBefore
                   : canInsertAfter (source, row)             ? insertAfter
                   : isInterestedInDragSource (source)        ? dropIntoColumn
                                                              : dropNone;
        else
            mode = isInterestedInDragSource (source) ? dropIntoColumn : dropNone;

        dropRow = row;
        dropMode = mode;

        // Repeated drag events arrive with nothing changed; restarting the timer for them would
        // keep the delay from ever running out.
        if (mode != oldMode || row != oldRow)
        {
            // Only a pointer resting on one folder row may open it.
            if (mode == dropOnItem)
            {
                hoverRow = row;
                hoverStart = getOwner().getTime();
                startTimer (hoverDelayMs);
            }
            else
            {
                stopTimer();
                hoverRow = -1;
            }
            repaint();
            list.repaint();
        }
        viewport->autoScroll (position.x - viewport->getX(), position.y - viewport->getY(), h / 2, h);
    }

    const auto inBrowser = getOwner().getLocalPoint (this, details.localPosition);
    getOwner().autoScroll (inBrowser.x, 0, 200, 10);
}

void ColumnBrowser::ListColumn::timerCallback()
{
    if (hoverRow < 0)
    {
        stopTimer();
        return;
    }
    // The timer may fire early or late; the clock has the last word.
    const auto rested = (int) (getOwner().getTime() - hoverStart);
    if (rested < hoverDelayMs)
    {
        startTimer (hoverDelayMs - rested);
        return;
    }
    const BusyScope guard (*this);
    stopTimer();
    // Cleared before opening, so one rest opens the folder once; updateDropTarget sets it again
    // only when row or mode changes. openItem follows selectItem because selecting a row that is
    // already selected reports no change.
    const int row = std::exchange (hoverRow, -1);
    selectItem (row);
    openItem (row);
    // openItem scrolled to the last column; this brings the column under the pointer back into
    // view for the rest of the drag.
    getOwner().scrollToColumn (this);
    getOwner().setActiveColumn (this);
}
