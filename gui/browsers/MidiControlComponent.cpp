/*
 * Shows the assignments of a MIDI map as a scrolling grid and turns clicks into operations on that
 * map. Control runs in a circle: buttons and boxes call the map, the map answers through
 * mapChanged and learnStateChanged, and only these refill the grid or set its selection from the
 * map's state. In learn mode a selected entry also goes back to the map as its learn selection.
 * The grid copies controller numbers and parameter names, and it reads the map under the map's
 * lock.
 */
#include "gui/browsers/MidiControlComponent.h"

#include "gui/browsers/MapPageColours.h"
#include "gui/dialogs/FileChooserLauncher.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "gui/widgets/InterfaceFonts.h"
#include "gui/widgets/RoundedDrawing.h"
#include "parameters/Parameter.h"
#include "platform/SafePath.h"

namespace
{
constexpr int listColumns = 3;
} // namespace

//==============================================================================
MidiControlComponent::ListComponent::ListComponent (MidiControlComponent& o, MidiControl* m)
    : owner (o), map (m), boldFont (InterfaceFonts::title()), plainFont (InterfaceFonts::text())
{
    scrollBar.setAutoHide (false);
    scrollBar.addListener (this);
    addAndMakeVisible (scrollBar);
}

MidiControlComponent::ListComponent::~ListComponent() { scrollBar.removeListener (this); }

void MidiControlComponent::ListComponent::setVisibleColumns (int columns)
{
    // At least one column, since layoutColumns divides by this count.
    visibleColumns = juce::jmax (1, columns);
    layoutColumns();
}

void MidiControlComponent::ListComponent::refill()
{
    entries.clearQuick();
    // Indices shift when the entries change, so an old selection would point at another
    // assignment.
    selected = -1;
    for (int controller = 0; controller < MidiControl::numControllers; ++controller)
    {
        // The lock is taken anew for each controller, which keeps each hold short, and the name is
        // fetched before it is released, so no parameter pointer is kept beyond it.
        const juce::ScopedLock sl (map->getLock());
        if (auto* p = map->getParameterForController (controller))
            entries.add ({ controller, p->getName() });
    }
    layoutColumns();
}

void MidiControlComponent::ListComponent::lookAndFeelChanged()
{
    if (auto* laf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
    {
        boldFont = InterfaceFonts::title();
        plainFont = InterfaceFonts::text();
        // Only the height matters here: resized reads it as the strip to reserve for the bar and
        // then sets the width itself, so this has to come before that call.
        scrollBar.setSize (getWidth(), laf->getDefaultScrollbarWidth());
    }
    resized();
}

void MidiControlComponent::ListComponent::resized()
{
    const int w = getWidth(), h = getHeight(), s = scrollBar.getHeight();
    // Only whole rows fit, and the space left over is split above and below. With a height of 300
    // and a bar of 16, (300 - 16 - 19 - 6) / 20 gives 12 rows, a frame 261 high at y 9 and the bar
    // at y 274. A component too low for one row gives zero or less, so every division by this
    // count is guarded.
    rowsPerColumn = (h - s - headerHeight - 6) / rowHeight;
    const int frameHeight = headerHeight + rowHeight * rowsPerColumn + 2;
    frame = { 0, (h - s - frameHeight - 4) / 2, w, frameHeight };
    scrollBar.setBounds (0, frameHeight + frame.getY() + 4, w, s);
    layoutColumns();
}

void MidiControlComponent::ListComponent::layoutColumns()
{
    // The x of content is the scroll offset, zero or negative, and has to survive the new layout;
    // the rest is derived from the frame again.
    const int scrollX = content.getX();
    content = frame.reduced (1).withX (scrollX);
    numColumns = visibleColumns;
    // Rounds up, so a part-filled column counts: 37 entries in rows of 12 give (37 + 11) / 12 = 4
    // columns. With fewer entries the grid still fills the view.
    if (rowsPerColumn > 0)
        numColumns = juce::jmax (visibleColumns, (entries.size() + rowsPerColumn - 1) / rowsPerColumn);
    // The extra pixel makes the visible columns cover the whole width despite the integer
    // division: 398 / 3 + 1 = 133, and three of them span 399, where 132 would leave a gap of 2.
    columnWidth = content.getWidth() / visibleColumns + 1;
    numberWidth = juce::jmax (plainFont.getStringWidth ("127"), boldFont.getStringWidth ("CC")) + 8;
    nameWidth = columnWidth - numberWidth;
    content.setWidth (juce::jmax (content.getWidth(), columnWidth * numColumns));

    const double total = (double) (columnWidth * numColumns);
    if (scrollBar.getMaximumRangeLimit() != total || scrollBar.getMinimumRangeLimit() != 0.0)
        scrollBar.setRangeLimits (0.0, total, juce::dontSendNotification);
    // The bar works in pixels: its range is the full width of all columns and its thumb the width
    // of those in view.
    scrollBar.setCurrentRange (scrollBar.getCurrentRangeStart(), (double) (visibleColumns * columnWidth),
                               juce::dontSendNotification);
    scrollBar.setSingleStepSize ((double) (columnWidth / 12));
    scrollBar.setEnabled (numColumns > visibleColumns);
    repaint();
}

void MidiControlComponent::ListComponent::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    // The content moves against the bar: with columns 133 wide, a start of 133 gives x = -133,
    // which brings the second column to the left edge.
    const int x = -juce::roundToInt (newRangeStart);
    if (x == content.getX())
        return;
    content.setX (x);
    repaint();
}

void MidiControlComponent::ListComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    drawInsetRoundedRectangle (g, frame, 5.0f, 1.0f);
    juce::Path clip;
    clip.addRoundedRectangle (frame.reduced (1).toFloat(), 5.0f);
    // Everything after this is drawn at the scrolled position and may reach past the frame; the
    // clip cuts it off at the rounded corners.
    g.reduceClipRegion (clip);

    const int x = content.getX(), y = content.getY(), w = content.getWidth(), h = content.getHeight();
    g.setColour (MapPageColours::header);
    g.fillRect (x, y, w, headerHeight);
    g.setColour (MapPageColours::body);
    g.fillRect (x, y + headerHeight, w, h - headerHeight);

    g.setFont (boldFont);
    for (int c = 0; c < numColumns; ++c)
    {
        const int cx = x + c * columnWidth;
        g.setColour (MapPageColours::numberHeader);
        g.fillRect (cx, y, numberWidth, headerHeight);
        g.setColour (MapPageColours::numberBody);
        g.fillRect (cx, y + headerHeight, numberWidth, h - headerHeight);
        g.setColour (juce::Colours::white);
        g.drawText ("CC", cx, y, numberWidth, headerHeight, juce::Justification::centred, false);
        g.drawText ("Parameter", cx + numberWidth + 5, y, nameWidth - 10, headerHeight, juce::Justification::centredLeft, false);
    }

    g.setColour (MapPageColours::header);
    // These lines cross the whole view, so they need no scroll offset.
    for (int k = 1; k <= rowsPerColumn; ++k)
        g.drawHorizontalLine (y + headerHeight + rowHeight * k, 0.0f, (float) getWidth());

    if (rowsPerColumn <= 0)
        return;
    g.setFont (plainFont);
    for (int j = 0; j < entries.size(); ++j)
    {
        // Entries run down a column before the next one starts: with 12 rows, entry 30 lands in
        // column 30 / 12 = 2 at row 30 % 12 = 6, both counted from zero.
        const int cx = x + (j / rowsPerColumn) * columnWidth;
        const int u = y + headerHeight + rowHeight * (j % rowsPerColumn);
        const bool isSelected = j == selected;
        if (isSelected)
        {
            // Half transparent, so the two greys of the column stay visible under the selection.
            g.setColour (MapPageColours::numberHeader.withAlpha ((juce::uint8) 0x7f));
            g.fillRect (cx, u, columnWidth, rowHeight);
        }
        g.setColour (isSelected ? juce::Colours::white : juce::Colours::black);
        const auto& e = entries.getReference (j);
        g.drawText (juce::String (e.controller), cx + 5, u, numberWidth - 10, rowHeight, juce::Justification::centred, false);
        g.drawText (e.parameterName, cx + numberWidth + 5, u, nameWidth - 10, rowHeight, juce::Justification::centredLeft, false);
    }
}

void MidiControlComponent::ListComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! frame.contains (e.getPosition()) || rowsPerColumn <= 0 || columnWidth <= 0)
        return;
    // Undoes the scrolling: with content at -133, a press at x 200 is 333 into the grid, which is
    // column 2 when columns are 133 wide.
    const int lx = e.x - content.getX() - frame.getX();
    const int ly = e.y - frame.getY();
    if (ly < headerHeight)
        return;
    const int column = juce::jlimit (0, numColumns - 1, lx / columnWidth);
    // The frame is two pixels higher than the header and rows together, so a press on its last
    // line would count as one row too many: with 12 rows, (260 - 19) / 20 = 12 is held to 11.
    const int row = juce::jlimit (0, rowsPerColumn - 1, (ly - headerHeight) / rowHeight);
    selectEntry (row + column * rowsPerColumn);
}

void MidiControlComponent::ListComponent::selectEntry (int index)
{
    // A learn selection that comes back through learnStateChanged for the same entry ends here,
    // because selected is set before the map is told.
    if (index == selected)
        return;
    selected = index;
    if (index >= 0 && rowsPerColumn > 0)
    {
        // Bring the entry's column into view.
        const double left = (double) ((index / rowsPerColumn) * columnWidth);
        const double right = left + columnWidth;
        auto range = scrollBar.getCurrentRange();
        if (range.getStart() > left)
            range = range.movedToStartAt (left);
        if (right > range.getEnd())
            range = range.movedToEndAt (right);
        // Unlike the calls in layoutColumns this one notifies, since scrollBarMoved is what shifts
        // the content. With three columns of 133 in view from 0, an entry in column 3 spans 399 to
        // 532 and moves the range to 133 to 532.
        scrollBar.setCurrentRange (range);
    }
    repaint();
    owner.updateDeleteButton();

    if (index < 0 || index >= entries.size())
        return;
    // In learn mode the picked pair becomes the learn selection, so the
    // editor names what the controller drives.
    const juce::ScopedLock sl (map->getLock());
    if (! map->isLearning())
        return;
    const int controller = entries.getReference (index).controller;
    // The entry is a copy and the map may have changed since, so the parameter is looked up again,
    // and it is used while the lock is still held.
    if (auto* p = map->getParameterForController (controller))
        map->setLearnSelection (controller, p);
}

void MidiControlComponent::ListComponent::selectController (int controller)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries.getReference (i).controller == controller)
        {
            selectEntry (i);
            return;
        }
    // A controller that has no entry clears the selection.
    selectEntry (-1);
}

//==============================================================================
MidiControlComponent::MidiControlComponent (MidiControl* m, const juce::String& ext, const juce::String& pattern)
    : map (m), saver (*this, m->getName(), [m] (const juce::File& file) { return m->saveFile (file); })
{
    extension = ext;
    setFilePattern (pattern);
    map->addListener (this);

    learnBox.setText ("Midi Learn mode");
    learnBox.addListener (this);
    addAndMakeVisible (learnBox);

    defaultBox.getCheckBox().setText ("Default map");
    defaultBox.getPathComponent().setChooserTitle ("Choose the default Midi Control file");
    defaultBox.addListener (this);
    defaultBox.setPath (map->getMapFile());
    // The box tells the truth: a kept path whose loading was switched off shows unticked.
    defaultBox.getCheckBox().setTicked (map->getLoadMapOnStart() && map->getMapFile().isNotEmpty());
    defaultBox.updatePathEnabled();
    addAndMakeVisible (defaultBox);

    list = std::make_unique<ListComponent> (*this, map);
    list->setVisibleColumns (listColumns);
    addAndMakeVisible (*list);

    buttonColumn.setVertical (true);
    buttonColumn.setAlignment (ComponentRow::alignEnd);
    buttonColumn.addImageButtons ({ { deleteButton, "Delete Assign", "Delete selected assignation" },
                                    { clearButton, "Clear All", "Clear all map" },
                                    { loadButton, "Load Map", "Open map" },
                                    { saveButton, "Save Map", "Save current map" } },
                                  *this);
    addAndMakeVisible (buttonColumn);

    // These calls use the list and all four buttons, so they come after both have been created.
    lookAndFeelChanged();
    learnStateChanged (map);
    mapChanged (map);
}

MidiControlComponent::~MidiControlComponent()
{
    // The map is held by plain pointer and has to outlive this page.
    map->removeListener (this);
    for (auto* b : { deleteButton.get(), clearButton.get(), loadButton.get(), saveButton.get() })
        b->removeListener (this);
    alert.reset();
}

void MidiControlComponent::setFilePattern (const juce::String& pattern)
{
    // The Load button reads this copy when it is pressed, while the default map's chooser is given
    // its own.
    filePattern = pattern;
    defaultBox.getPathComponent().setFilePattern (pattern);
}

void MidiControlComponent::updateDeleteButton()
{
    // The selection can be -1 or an empty cell past the last entry; neither has anything to
    // delete.
    deleteButton->setEnabled (juce::isPositiveAndBelow (list->getSelectedEntry(), list->getNumEntries()));
}

void MidiControlComponent::lookAndFeelChanged()
{
    if (auto* laf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
    {
        laf->setImageButtonImages (*deleteButton, DefaultLookAndFeel::iconClear, 0);
        laf->setImageButtonImages (*clearButton, DefaultLookAndFeel::iconDelete, 0);
        laf->setImageButtonImages (*loadButton, DefaultLookAndFeel::iconOpen, 0);
        laf->setImageButtonImages (*saveButton, DefaultLookAndFeel::iconSave, 0);
        repaint();
    }
}

void MidiControlComponent::resized()
{
    auto r = getLocalBounds();
    learnBox.setTopLeftPosition (0, 0);
    r.removeFromTop (learnBox.getHeight() + 4);
    defaultBox.setBounds (r.removeFromBottom (defaultBox.getHeight()));
    r.removeFromBottom (4);
    auto strip = r.removeFromRight (buttonColumn.getWidth() + 5);
    // The list goes first: its own resized computes the frame, whose top the button column is
    // aligned with below.
    list->setBounds (r);
    strip.removeFromLeft (5);
    strip.removeFromTop (list->getFrame().getY());
    buttonColumn.setTopLeftPosition (strip.getTopLeft());
}

void MidiControlComponent::childBoundsChanged (juce::Component* child)
{
    // The heights and widths of these two decide how much room the list gets. The layout moves
    // them as well and so can lead back here; a pass that changes no bounds sends no further call,
    // which ends it.
    if (child == &buttonColumn || child == &defaultBox)
        resized();
}

void MidiControlComponent::buttonClicked (juce::Button* button)
{
    if (button == deleteButton.get())
    {
        const int index = list->getSelectedEntry();
        // The list is not touched here; it is refilled when the map reports the change through
        // mapChanged.
        if (juce::isPositiveAndBelow (index, list->getNumEntries()))
            map->clearController (list->getEntry (index).controller);
    }
    else if (button == clearButton.get())
    {
        alert = Trelvik::AlertWindow::createYesNoAlert (map->getName(), "Do you really want to clear all assignations?", this);
        addChildComponent (*alert);
        alert->show();
    }
    else if (button == loadButton.get())
    {
        FileChooserLauncher::Request request;
        request.title = "Open Midi Control file";
        request.pattern = filePattern;
        request.initialFile = SafePath::fromText (map->getMapFile());
        request.owner = this;
        // The page can be deleted while the chooser is open; the pointer is then null and the
        // choice is dropped, as is an empty file.
        juce::Component::SafePointer<MidiControlComponent> self (this);
        FileChooserLauncher::get().launch (request, [self] (const juce::File& chosen) {
            if (self != nullptr && chosen != juce::File())
                self->map->loadFile (chosen);
        });
    }
    else if (button == saveButton.get())
    {
        saver.launch ("Save Midi Control file as", extension, SafePath::fromText (map->getMapFile()));
    }
}

void MidiControlComponent::checkBoxChanged (CheckBox* box)
{
    if (box == &learnBox)
        map->setLearning (learnBox.isTicked());
}

void MidiControlComponent::defaultResourceChanged (DefaultResourceCheckBox* box)
{
    if (box != &defaultBox)
        return;
    // The callback does not say which part of the box changed, so the tick and the path are both
    // passed on.
    map->setLoadMapOnStart (defaultBox.getCheckBox().isTicked());
    map->setMapFile (defaultBox.getPathComponent().getPath());
}

void MidiControlComponent::alertWindowResult (Trelvik::AlertWindow* a, int result)
{
    if (a == alert.get() && result == Trelvik::AlertWindow::yes)
        map->clearAll();
}

void MidiControlComponent::mapChanged (MidiControl*)
{
    // Refilling drops the selection, so the Delete button is updated after it and ends up disabled
    // until an entry is picked again.
    list->refill();
    clearButton->setEnabled (map->getAssignedCount() > 0);
    updateDeleteButton();
}

void MidiControlComponent::learnStateChanged (MidiControl*)
{
    bool learning = false;
    int controller = -1;
    Parameter* parameter = nullptr;
    {
        // One lock for all three reads, so that they belong to the same moment. It is released
        // before the widgets are updated, and from then on the parameter is only compared with
        // null, not used.
        const juce::ScopedLock sl (map->getLock());
        learning = map->isLearning();
        controller = map->getLearnController();
        parameter = map->getLearnParameter();
    }
    learnBox.setTicked (learning);
    // The list follows the map only when a controller and a parameter are both set; with either
    // one absent, nothing stays selected.
    if (controller != -1 && parameter != nullptr)
        list->selectController (controller);
    else
        list->selectEntry (-1);
}
