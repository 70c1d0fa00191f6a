/*
 * Shows the host parameter slots as a table of numbered combo boxes, with buttons to clear, load
 * and save the map and a box for the default map file. A choice in a combo box goes to the
 * processor as an assignment, and the slots' change broadcast brings the boxes back in line,
 * whatever caused the change. The panel passes the row count and visible width to the list, and
 * layoutRows turns them into columns, box positions and the size the viewport scrolls over.
 * Clearing and loading finish in later callbacks, not in the click itself.
 */
#include "gui/browsers/HostParametersComponent.h"

#include "gui/browsers/MapPageColours.h"
#include "gui/dialogs/FileChooserLauncher.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "gui/widgets/InterfaceFonts.h"
#include "gui/widgets/RoundedDrawing.h"
#include "platform/SafePath.h"
#include "processor/BasePlugin.h"
#include <utility>

namespace
{
const juce::Colour pageColour (0xffc5c5c5);
constexpr int initialRowsPerColumn = 10;
} // namespace

//==============================================================================
HostParametersComponent::ListComponent::ListComponent (BasePlugin& p) : processor (p)
{
    // Read once: the number of boxes stays fixed for the life of the list.
    numSlots = processor.getNumHostParameters();
    const auto bold = InterfaceFonts::title();
    // Room for a three-digit number or the heading, whichever is wider, plus the 4 pixels that
    // paint leaves on each side.
    numberWidth = juce::jmax (bold.getStringWidth ("999"), bold.getStringWidth ("No.")) + 8;
    processor.getHostSlots().getBroadcaster().addChangeListener (this);
    layoutRows();

    for (int i = 0; i < numSlots; ++i)
    {
        auto* box = boxes.add (new ComboBoxEx());
        box->addListener (this);
        box->setName ("HPComboBox" + juce::String (i + 1));
        addAndMakeVisible (box);
    }
    // The first call had no boxes to place; this one gives them their bounds.
    layoutRows();
    // The argument is not used, so null serves to load the current assignments into the boxes.
    changeListenerCallback (nullptr);
}

HostParametersComponent::ListComponent::~ListComponent()
{
    processor.getHostSlots().getBroadcaster().removeChangeListener (this);
    for (auto* box : boxes)
        box->removeListener (this);
    // The boxes hold sharedMenu by pointer, so they are deleted here, while it still exists.
    for (int i = boxes.size(); --i >= 0;)
        boxes.remove (i);
}

void HostParametersComponent::ListComponent::setParameterMenu (PopupMenuEx&& menu)
{
    // The caller may pass sharedMenu itself, which must not be moved onto itself.
    if (&menu != &sharedMenu)
        sharedMenu = std::move (menu);
    // A named object binds to the const overload, so this does not call itself.
    setParameterMenu (sharedMenu);
}

void HostParametersComponent::ListComponent::setParameterMenu (const PopupMenuEx& menu)
{
    if (&menu != &sharedMenu)
        sharedMenu = menu;
    // All boxes point at the one menu, so its items are stored once however many slots there are.
    for (auto* box : boxes)
        if (box->getExternalMenu() != &sharedMenu)
            box->setExternalMenu (&sharedMenu);
}

void HostParametersComponent::ListComponent::layoutRows()
{
    // At least one row, as the count is a divisor below.
    const int rows = juce::jmax (1, rowsPerColumn);
    // Kept as a float and truncated only per column, so rounding does not add up: 800 over 3
    // columns puts the third at 533, not 532.
    columnWidth = (float) visibleWidth / (float) visibleColumns;
    // Rounds up so that a part-filled column counts: 128 slots in rows of 10 make 13 columns.
    numColumns = (numSlots + rows - 1) / rows;
    for (int n = 0; n < boxes.size(); ++n)
    {
        // Slots run down each column first: with 10 rows, n = 23 lands in column 2, row 3, both
        // counted from 0.
        const int i = n / rows, j = n % rows;
        boxes[n]->setBounds ((int) ((float) i * columnWidth) + numberWidth + 6, headerHeight + j * rowHeight + 2,
                             (int) columnWidth - numberWidth - 12, rowHeight - 4);
    }
    setSize ((int) ((float) numColumns * columnWidth), rowHeight * rows + headerHeight);
    repaint();
}

void HostParametersComponent::ListComponent::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const int rows = juce::jmax (1, rowsPerColumn);
    g.setColour (MapPageColours::header);
    g.fillRect (0, 0, W, headerHeight);
    g.setColour (MapPageColours::body);
    g.fillRect (0, headerHeight, W, H - headerHeight);

    g.setFont (InterfaceFonts::title());
    for (int i = 0; i < numColumns; ++i)
    {
        const int x = (int) ((float) i * columnWidth);
        g.setColour (MapPageColours::numberHeader);
        g.fillRect (x, 0, numberWidth, headerHeight);
        g.setColour (MapPageColours::numberBody);
        g.fillRect (x, headerHeight, numberWidth, H - headerHeight);
        g.setColour (juce::Colours::white);
        g.drawText ("No.", x, 0, numberWidth, headerHeight, juce::Justification::centred, false);
        g.drawText ("Parameter", x + numberWidth + 5, 0, (int) columnWidth - numberWidth - 10, headerHeight,
                    juce::Justification::centredLeft, false);
    }

    g.setColour (MapPageColours::header);
    // Separators run across the full width, number cells included, and start below the first row.
    for (int k = 1; k < rows; ++k)
        g.drawHorizontalLine (headerHeight + rowHeight * k, 0.0f, (float) W);

    // The unused rows of the last column stay plain.
    if (numSlots < rows * numColumns)
    {
        g.setColour (MapPageColours::body);
        const int x = (int) ((float) (numColumns - 1) * columnWidth);
        // With 128 slots and 10 rows the remainder is 8, so the fill starts one pixel below the
        // line that closes the eighth row and keeps that line. A full last column never gets here,
        // where a remainder of 0 would blank all of it.
        const int y = headerHeight + (numSlots % rows) * rowHeight + 1;
        // Rounded up so that no strip of the separators shows at the right edge.
        g.fillRect (x, y, (int) std::ceil (columnWidth), H - y);
    }

    g.setColour (juce::Colours::black);
    g.setFont (InterfaceFonts::text());
    // Drawn after the fills, which would otherwise cover the numbers. Slot 0 is shown as 1.
    for (int n = 0; n < numSlots; ++n)
    {
        const int i = n / rows, j = n % rows;
        g.drawText (juce::String (n + 1), (int) ((float) i * columnWidth) + 4, headerHeight + rowHeight * j, numberWidth - 8,
                    rowHeight, juce::Justification::centred, false);
    }
}

void HostParametersComponent::ListComponent::comboBoxChanged (ComboBoxEx* box)
{
    const int slot = boxes.indexOf (box);
    if (slot < 0)
        return;
    const int id = box->getSelectedId();
    // The item ids are parameter indices, so 0 is a real parameter and only a negative id empties
    // the slot.
    processor.assignHostParameter (slot, id >= 0 ? processor.parameterManager.getParameter (id) : nullptr);
}

void HostParametersComponent::ListComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto& slots = processor.getHostSlots();
    // The broadcast does not say which slot changed, so every box is read again; -1 stands for an
    // empty slot, as in comboBoxChanged.
    for (int i = 0; i < boxes.size(); ++i)
    {
        auto* p = slots.getParameter (i);
        boxes[i]->setSelectedId (p != nullptr ? p->getIndex() : -1);
    }
}

//==============================================================================
void HostParametersComponent::Shape::paint (juce::Graphics& g) { drawRoundedFrameOverlay (g, getLocalBounds(), pageColour); }

//==============================================================================
HostParametersComponent::HostParametersComponent (BasePlugin* p)
    : processor (p), list (*p), saver (*this, p->getPluginName(), [p] (const juce::File& file) {
          // Captures the processor only, so writing the file needs nothing from the panel.
          return p->saveHostParametersMap (file.getFullPathName());
      })
{
    viewport.setScrollBarsShown (false, true);
    viewport.getHorizontalScrollBar().setAutoHide (false);
    // The list is a member, so the viewport must not delete it; the destructor detaches it again.
    viewport.setViewedComponent (&list, false);
    addAndMakeVisible (viewport);
    // The frame lies in front of the viewport and would otherwise swallow the clicks meant for the
    // combo boxes.
    shape.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (shape);

    buttonColumn.setVertical (true);
    buttonColumn.setAlignment (ComponentRow::alignEnd);
    buttonColumn.addImageButtons (
        { { clearButton, "Clear", "Clear all" }, { loadButton, "Load", "Load map" }, { saveButton, "Save", "Save map" } }, *this);
    addAndMakeVisible (buttonColumn);

    defaultBox.getCheckBox().setText ("Default map");
    defaultBox.getPathComponent().setChooserTitle ("Choose the default Host Parameters Map file");
    defaultBox.addListener (this);
    defaultBox.setPath (processor->getHostParametersMapFile());
    // The box tells the truth: a kept path whose loading was switched off shows unticked.
    defaultBox.getCheckBox().setTicked (processor->loadDefaultHostMap && processor->getHostParametersMapFile().isNotEmpty());
    defaultBox.updatePathEnabled();
    addAndMakeVisible (defaultBox);

    list.setRowsPerColumn (initialRowsPerColumn);
    list.layoutRows();
    resized();
    lookAndFeelChanged();
}

HostParametersComponent::~HostParametersComponent()
{
    for (auto* b : { clearButton.get(), loadButton.get(), saveButton.get() })
        b->removeListener (this);
    // The dialog is a child that reports to this panel, so it goes while the panel is still whole.
    alert.reset();
    viewport.setViewedComponent (nullptr, false);
}

void HostParametersComponent::setFilePattern (const juce::String& pattern)
{
    filePattern = pattern;
    defaultBox.getPathComponent().setFilePattern (pattern);
}

void HostParametersComponent::setRowsPerColumn (int rows)
{
    if (rows != list.getRowsPerColumn())
    {
        list.setRowsPerColumn (rows);
        list.layoutRows();
    }
    // Runs even for an unchanged count, so a caller can count on a fresh layout.
    resized();
}

void HostParametersComponent::lookAndFeelChanged()
{
    if (auto* laf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
    {
        laf->setImageButtonImages (*clearButton, DefaultLookAndFeel::iconDelete, 0);
        laf->setImageButtonImages (*loadButton, DefaultLookAndFeel::iconOpen, 0);
        laf->setImageButtonImages (*saveButton, DefaultLookAndFeel::iconSave, 0);
        repaint();
    }
}

void HostParametersComponent::resized()
{
    auto r = getLocalBounds();
    auto strip = r.removeFromRight (buttonColumn.getWidth() + 5);
    strip.removeFromLeft (5);
    buttonColumn.setTopLeftPosition (strip.getTopLeft());

    const int s = viewport.getScrollBarThickness();
    // Room for the header, the rows and the scroll bar, plus a pixel of frame above and below; the
    // viewport gets this height less those 2.
    const int d = ListComponent::rowHeight * list.getRowsPerColumn() + s + ListComponent::headerHeight + 2;
    shape.setBounds (r.getX(), r.getY(), r.getWidth(), d);
    list.setTopLeftPosition (r.getX() + 1, r.getY() + 1);
    const int inner = juce::jmax (r.getWidth() - 2, 0);
    // A new width changes every column, so the list is laid out again, but only when it really
    // differs.
    if (inner != list.getVisibleWidth())
    {
        list.setVisibleWidth (inner);
        list.layoutRows();
    }
    viewport.setBounds (r.getX() + 1, r.getY() + 1, inner, juce::jmax (d - 2, 0));
    defaultBox.setBounds (0, viewport.getBottom() + 9, getWidth(), defaultBox.getHeight());
}

void HostParametersComponent::childBoundsChanged (juce::Component* child)
{
    // The button column's width and the default box's height feed into the layout. resized moves
    // both and may come back here, but setting unchanged bounds reports nothing, so it settles.
    if (child == &buttonColumn || child == &defaultBox)
        resized();
}

void HostParametersComponent::buttonClicked (juce::Button* button)
{
    if (button == clearButton.get())
    {
        // Nothing is cleared yet: the answer arrives in alertWindowResult. The member keeps the
        // dialog alive until then, and a new one replaces it.
        alert = Trelvik::AlertWindow::createYesNoAlert (processor->getPluginName(),
                                                        "Do you really want to clear all assignations?", this);
        addChildComponent (*alert);
        alert->show();
    }
    else if (button == loadButton.get())
    {
        FileChooserLauncher::Request request;
        request.title = "Load Host Parameters Map file";
        request.pattern = filePattern;
        request.initialFile = SafePath::fromText (processor->getHostParametersMapFile());
        request.owner = this;
        // The file may be chosen after the panel has closed, so the callback holds a pointer that
        // turns null with it.
        juce::Component::SafePointer<HostParametersComponent> self (this);
        FileChooserLauncher::get().launch (request, [self] (const juce::File& chosen) {
            // An empty file means that the chooser was cancelled, and the current map stays.
            if (self != nullptr && chosen != juce::File())
                self->processor->loadHostParametersMap (chosen.getFullPathName());
        });
    }
    else if (button == saveButton.get())
    {
        saver.launch ("Save Host Parameters Map file as", extension, SafePath::fromText (processor->getHostParametersMapFile()));
    }
}

void HostParametersComponent::alertWindowResult (Trelvik::AlertWindow* a, int result)
{
    // Only a yes from the dialog currently held clears the slots; any other result leaves them
    // alone.
    if (a == alert.get() && result == Trelvik::AlertWindow::yes)
        processor->clearHostParameters();
}

void HostParametersComponent::defaultResourceChanged (DefaultResourceCheckBox* box)
{
    if (box != &defaultBox)
        return;
    // The tick and the path are stored separately, so unticking keeps the path for the next time
    // the panel opens.
    processor->loadDefaultHostMap = defaultBox.getCheckBox().isTicked();
    processor->setHostParametersMapFile (defaultBox.getPathComponent().getPath());
}
