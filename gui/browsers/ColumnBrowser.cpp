/*
 * Keeps a row of columns that mirrors one path through a hierarchy. Opening a column trims the row
 * from the right, appends the new column, fills in missing ancestors, then links, lays out and
 * refreshes the row in that order. The row owns its columns through raw pointers, and
 * removeFromRow is where a column leaves it: deleted at once, parked in keptColumn while its drag
 * runs, or handed to the reaper while one of its handlers is active. Scrolling and resizing feed
 * back into the layout, which sizes the content to suit the view.
 */
#include "gui/browsers/ColumnBrowser.h"
#include "gui/browsers/BrowserColours.h"
#include "gui/widgets/RoundedDrawing.h"

//==============================================================================
ColumnBrowser::Column::Column (ColumnBrowser& o) : owner (o) {}

ColumnBrowser::Column::~Column()
{
    // The browser holds this pointer without owning it, so it must not outlive the column.
    if (owner.dragSourceColumn == this)
        owner.dragSourceColumn = nullptr;
}

// A column followed by another leaves the grip strip free even if it can't be resized; only a
// last, fixed column draws across its full width. At width 200 the others draw 193.
int ColumnBrowser::Column::getDrawingWidth() { return next != nullptr || isResizable() ? getWidth() - gripWidth : getWidth(); }

void ColumnBrowser::Column::paintColumnBox (juce::Graphics& g, juce::Component& source, juce::Rectangle<int> area)
{
    g.setColour (BrowserColours::find (source, BrowserColours::listBackground));
    fillRoundedRectangleArea (g, area.reduced (1), 5.5f);
    g.setColour (BrowserColours::find (source, BrowserColours::outline));
    drawInsetRoundedRectangle (g, area, 6.0f, 1.0f);
}

void ColumnBrowser::Column::paint (juce::Graphics& g)
{
    paintColumnBox (g, *this, { 0, 0, getDrawingWidth(), getHeight() });

    if (isResizable())
    {
        g.setColour (BrowserColours::find (*this, BrowserColours::outline));
        const int y = (getHeight() - 13) / 2;
        for (int x : { getWidth() - 6, getWidth() - 4, getWidth() - 2 })
            g.fillRect (x, y, 1, 13);
    }
}

void ColumnBrowser::Column::mouseDown (const juce::MouseEvent& e)
{
    // Only a press on the grip, right of the drawn box, starts a resize.
    if (! isResizable() || resizing || e.x < getDrawingWidth())
        return;
    resizing = true;
    dragStartWidth = getWidth();
    repaint();
}

void ColumnBrowser::Column::mouseDrag (const juce::MouseEvent& e)
{
    if (! resizing || ! isResizable())
        return;
    // Measured from the width at the press, not the current one, so going past the minimum loses
    // nothing: from 200 with a minimum of 100, a drag of -150 gives 100, and coming back to -50
    // gives 150.
    const int width = juce::jmax (getMinimumWidth(), dragStartWidth + e.getDistanceFromDragStartX());
    setBounds (getX(), getY(), width, getHeight());
    owner.layoutColumns();
}

void ColumnBrowser::Column::mouseUp (const juce::MouseEvent&)
{
    if (! resizing)
        return;
    resizing = false;
    repaint();
}

//==============================================================================
ColumnBrowser::ViewportComponent::ViewportComponent() = default;

ColumnBrowser::ViewportComponent::~ViewportComponent() { removeAllChildren(); }

void ColumnBrowser::ViewportComponent::resized()
{
    for (auto* child : getChildren())
        child->setBounds (child->getX(), child->getY(), child->getWidth(), getHeight());
}

//==============================================================================
ColumnBrowser::ColumnBrowser()
{
    // The content is a member, so the viewport is told not to delete it.
    setViewedComponent (&content, false);
    setScrollBarsShown (false, true);
    getHorizontalScrollBar().setAutoHide (false);
    scrollBarThickness = getLookAndFeel().getDefaultScrollbarWidth();
    setScrollBarThickness (scrollBarThickness);
}

ColumnBrowser::~ColumnBrowser()
{
    // Column destructors reach back into the browser, so every holder of columns is emptied here
    // while its members are still alive. The row itself goes last, because detaching the content
    // can change the visible area and run layoutColumns over it.
    keptColumn.reset();
    reaper.cancelPendingUpdate();
    reaper.columns.clear();
    setViewedComponent (nullptr, false);
    content.removeAllChildren();
    for (int i = columns.size(); --i >= 0;)
        delete columns.removeAndReturn (i);
}

void ColumnBrowser::reset()
{
    closeAllColumns();
    openColumn (createRootColumn());
    setActiveColumn (columns.getLast());
}

void ColumnBrowser::removeFromRow (Column* column)
{
    columns.removeFirstMatchingValue (column);

    if (column == dragSourceColumn && isDragAndDropActive())
    {
        // The drag still refers to it: hidden, kept until the drop is delivered.
        column->setVisible (false);
        // Only one column is kept: parking another deletes the one before.
        keptColumn.reset (column);
        return;
    }

    if (column->isBusy())
    {
        content.removeChildComponent (column);
        column->setVisible (false);
        // The handler is still on the call stack, so deletion is left to the message loop. The
        // column is already out of the content and the row, so nothing lays it out or draws it
        // meanwhile.
        reaper.columns.add (column);
        reaper.triggerAsyncUpdate();
        return;
    }

    delete column;
}

// With Root, A and A1 open, opening B1, which lies in B under Root, closes A1 and A, appends B1,
// then inserts B before it: Root, B, B1.
void ColumnBrowser::openColumn (Column* column)
{
    if (column == nullptr)
        return;

    int closedWidth = 0;

    while (! columns.isEmpty())
    {
        auto* last = columns.getLast();
        if (last == column || column->isDescendantOf (last))
            break;
        // Columns close from the right, so this ends as the width of the leftmost one closed.
        closedWidth = last->getWidth();
        removeFromRow (last);
    }

    if (! columns.contains (column))
        addColumn (column, -1);

    // The index stays fixed while ancestors are inserted at it, each pushing the deeper columns
    // one place right.
    const int index = columns.size() - 1;
    auto* deepest = columns[index];

    for (;;)
    {
        // Climbs one level per pass until the column meets its parent on the left, or the root has
        // no parent to offer.
        if (index > 0 && deepest->isChildOf (columns[index - 1]))
            break;
        auto parent = deepest->createParentColumn();
        if (parent == nullptr)
            break;
        deepest = parent.release();
        addColumn (deepest, index);
    }

    // When new columns were opened, this index is the place the leftmost closed column had, so its
    // width carries over, but never below the newcomer's minimum: 80 against a minimum of 100
    // gives 100.
    if (closedWidth > 0)
    {
        auto* heir = columns[index];
        heir->setBounds (heir->getX(), heir->getY(), juce::jmax (heir->getMinimumWidth(), closedWidth), heir->getHeight());
    }

    // Links come before layout because the drawing width depends on the next column; refreshing
    // comes last because it may change the row again.
    linkColumns();
    layoutColumns();
    refreshColumns();
}

void ColumnBrowser::addColumn (Column* column, int index)
{
    // The column takes the browser's look-and-feel as its child, so it follows
    // later changes and never holds on to one that goes away.
    column->setBounds (column->getX(), column->getY(), column->getPreferredWidth(), content.getHeight());
    column->setVisible (true);
    content.addAndMakeVisible (column);
    // A negative index appends.
    columns.insert (index, column);
}

void ColumnBrowser::closeAllColumns()
{
    // Runs from the back because removeFromRow takes each entry out of the array.
    for (int i = columns.size(); --i >= 0;)
        removeFromRow (columns[i]);
    columns.clear();
    layoutColumns();
    linkColumns();
    refreshColumns();
}

void ColumnBrowser::refreshColumns()
{
    // A refresh may open or close columns, so the count is read every step.
    for (int i = 0; i < columns.size(); ++i)
        columns[i]->refresh();
    columnsChanged();
}

void ColumnBrowser::setActiveColumn (Column* column)
{
    for (auto* c : columns)
        c->setActive (c == column);
}

int ColumnBrowser::getContentHeight()
{
    auto& bar = getHorizontalScrollBar();
    return getHeight() - (bar.isVisible() ? bar.getHeight() + 3 : 0);
}

void ColumnBrowser::layoutColumns()
{
    int x = 0;
    for (auto* c : columns)
    {
        c->setTopLeftPosition (x, 0);
        x += c->getWidth();
    }
    totalWidth = x;

    const int viewX = getViewPositionX();
    const int viewRight = viewX + getMaximumVisibleWidth();
    // If the columns end inside the view, the content still reaches the view's right edge, so the
    // scroll position stays valid. With 500 of columns and a view 400 wide at 300, the content
    // becomes 700 wide rather than 500.
    const int wanted = viewRight - totalWidth < 1 ? totalWidth : viewRight;
    content.setSize (juce::jmax (getMaximumVisibleWidth(), wanted), getContentHeight());
    repaint();
}

void ColumnBrowser::linkColumns()
{
    for (int i = 0; i < columns.size(); ++i)
    {
        auto* c = columns[i];
        auto* previous = i > 0 ? columns[i - 1] : nullptr;
        // Past the last column the array returns null, which marks the end of the row.
        auto* next = columns[i + 1];
        // Gaining or losing a neighbour can change the drawing width, so only columns whose links
        // changed are laid out and painted again.
        if (c->previous != previous || c->next != next)
        {
            c->previous = previous;
            c->next = next;
            c->resized();
            c->repaint();
        }
    }
}

void ColumnBrowser::scrollToColumn (Column* column)
{
    if (! columns.contains (column))
        return;
    // Scrolls no further than needed: a column from 600 to 800 in a view 500 wide at 0 moves the
    // view to 300.
    if (column->getX() < getViewPositionX())
        setViewPosition (column->getX(), 0);
    else if (column->getRight() > getViewPositionX() + getMaximumVisibleWidth())
        setViewPosition (column->getRight() - getMaximumVisibleWidth(), 0);
}

void ColumnBrowser::deleteKeptColumn() { keptColumn.reset(); }

void ColumnBrowser::lookAndFeelChanged()
{
    const int thickness = getLookAndFeel().getDefaultScrollbarWidth();
    if (thickness != scrollBarThickness)
    {
        scrollBarThickness = thickness;
        setScrollBarThickness (thickness);
    }
}

void ColumnBrowser::paint (juce::Graphics& g)
{
    g.fillAll (BrowserColours::find (*this, BrowserColours::background));

    const int viewX = getViewPositionX();
    // The space right of the last column is drawn as an empty column, in view coordinates: 500 of
    // columns in a view 400 wide at 300 give a box at 200, 200 wide.
    if (totalWidth - viewX < getMaximumVisibleWidth())
        Column::paintColumnBox (g, *this,
                                { totalWidth - viewX, 0, viewX + getMaximumVisibleWidth() - totalWidth, getContentHeight() });
}

void ColumnBrowser::resized()
{
    juce::Viewport::resized();
    // The width belongs to layoutColumns; only the height is set here, and the content passes it
    // on to its columns.
    content.setSize (content.getWidth(), getContentHeight());
    repaint();
}

// Scrolling left lets the spare width shrink again. The content's own resizing can lead back here,
// which ends once its size no longer changes.
void ColumnBrowser::visibleAreaChanged (const juce::Rectangle<int>&) { layoutColumns(); }
