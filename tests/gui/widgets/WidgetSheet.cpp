/*
 * Draws widgets off screen into named images and lays these out on one captioned sheet. drawAll
 * runs one helper for each group of widgets, and each helper builds its controls, puts them in a
 * state worth seeing and appends swatches. Real components go through shoot, which hangs them
 * under a parent carrying the look-and-feel. Menus, tooltips and small parts have no component
 * here, so draw calls the look-and-feel's paint methods straight into an image. Since a swatch
 * keeps just a name and an image, find and makeContactSheet work after the controls are gone.
 */
#include "WidgetSheet.h"
#include "gui/dialogs/CheckBox.h"
#include "gui/dialogs/ComponentRow.h"
#include "gui/dialogs/PanelComponent.h"
#include "gui/dialogs/RadioButtons.h"
#include "gui/dialogs/StatusBar.h"
#include "gui/dialogs/TabbedComponentEx.h"
#include "gui/widgets/TextButtonEx.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "gui/widgets/InterfaceFonts.h"

namespace widgetsheet
{
namespace
{
const juce::Colour dialogGrey (0xFFC5C5C5);

// Draws a component the way a dialog shows it: on the dialog grey, with the
// look-and-feel set on a parent, after the control took its look.
juce::Image shoot (DefaultLookAndFeel& laf, juce::Component& c, juce::Colour background = dialogGrey,
                   const std::function<void()>& afterAttaching = {})
{
    // The look-and-feel is set on a parent and not on the control, so the control has to find it
    // by walking up, as it does in a dialog. The parent lives only for this call.
    juce::Component parent;
    parent.setLookAndFeel (&laf);
    parent.setSize (c.getRight() + 8, c.getBottom() + 8);
    parent.addAndMakeVisible (c);
    // Makes the control take what it needs from its new look, and this may change its size: a
    // TextButtonEx, for example, gets the height of its face set here.
    c.sendLookAndFeelChange();
    // Runs once the look is in place but before anything is painted, for content that takes on its
    // colours when it is inserted.
    if (afterAttaching)
        afterAttaching();

    // Created only now, because the steps above may have resized the control and the image must
    // have its final size.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    {
        // The inner block ends the graphics context before the image is passed on, so the drawing
        // is complete by then.
        juce::Graphics g (image);
        g.fillAll (background);
        c.paintEntireComponent (g, true);
    }
    // The control belongs to the caller and outlives the parent. It is taken off before the look
    // is cleared, because clearing it tells all children of the change and would reach the control
    // too.
    parent.removeChildComponent (&c);
    parent.setLookAndFeel (nullptr);
    return image;
}

// Paints with a function instead of a component, for look-and-feel methods that need only a
// graphics context. The function is called before draw returns, so callers may capture their
// locals by reference.
juce::Image draw (int w, int h, const std::function<void (juce::Graphics&)>& paint, juce::Colour background = dialogGrey)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (background);
    paint (g);
    return image;
}

void addSliders (DefaultLookAndFeel& laf, std::vector<Swatch>& out)
{
    juce::Slider rotary (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    rotary.setRange (0.0, 1.0);
    rotary.setValue (0.7, juce::dontSendNotification);
    rotary.setBounds (0, 0, 48, 48);
    out.push_back ({ "slider rotary", shoot (laf, rotary) });

    // The text box at the right makes the swatch show the value field as well as the track.
    juce::Slider linear (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    linear.setRange (0.0, 100.0, 1.0);
    linear.setValue (35.0, juce::dontSendNotification);
    linear.setBounds (0, 0, 200, 24);
    out.push_back ({ "slider linear", shoot (laf, linear) });
}

void addComboBox (DefaultLookAndFeel& laf, std::vector<Swatch>& out)
{
    juce::ComboBox box;
    // Ids count up from 1, since JUCE keeps 0 for no selection. Selecting id 1 below therefore
    // shows Sawtooth.
    box.addItemList ({ "Sawtooth", "Square", "Noise" }, 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setBounds (0, 0, 140, 22);
    out.push_back ({ "combo box", shoot (laf, box) });
}

void addScrollBars (DefaultLookAndFeel& laf, std::vector<Swatch>& out)
{
    struct Case
    {
        const char* name;
        bool vertical, enabled;
    };
    for (const auto& c : { Case { "scrollbar vertical", true, true }, Case { "scrollbar horizontal", false, true },
                           Case { "scrollbar disabled", true, false } })
    {
        juce::ScrollBar bar (c.vertical);
        bar.setRangeLimits (0.0, 100.0);
        // Shows 10 of 100 units around the middle, so the thumb covers the centre of the bar. The
        // tests that read pixels at half length depend on this.
        bar.setCurrentRange (45.0, 55.0);
        bar.setEnabled (c.enabled);
        bar.setAutoHide (false);
        bar.setBounds (0, 0, c.vertical ? 13 : 160, c.vertical ? 120 : 13);
        // Drawn on white, so the blended colours of the disabled bar can be worked out from a
        // plain background.
        out.push_back ({ c.name, shoot (laf, bar, juce::Colours::white) });
    }
}

void addTabs (DefaultLookAndFeel& laf, std::vector<Swatch>& out)
{
    TabbedComponentEx tabs;
    tabs.setBounds (0, 0, 300, 90);
    const auto face = laf.findColour (DefaultLookAndFeel::tabPageColourId);
    // The true hands each page to the tabbed component, which deletes it. Pages are therefore
    // created with new and not kept here.
    for (auto* name : { "Synthesis", "Presets", "In/Out", "GUI" })
        tabs.addTab (name, face, new juce::Component(), true);
    // Index 1 brings Presets to the front and index 3 disables GUI, so one swatch shows front,
    // ordinary and disabled tabs.
    tabs.setCurrentTabIndex (1);
    tabs.getTabbedButtonBar().getTabButton (3)->setEnabled (false);
    out.push_back ({ "tabs", shoot (laf, tabs, juce::Colours::white) });
}

void addTextEditor (DefaultLookAndFeel& laf, std::vector<Swatch>& out)
{
    // A text editor colours its text as it is inserted, so the text goes in
    // once the editor has its look.
    juce::TextEditor editor;
    editor.setFont (laf.getDefaultFont());
    editor.setBounds (0, 0, 160, 20);
    // The lambda refers to the local editor, which is fine because shoot calls it before
    // returning.
    out.push_back ({ "text editor", shoot (laf, editor, dialogGrey, [&] { editor.setText ("Warm Pad 3"); }) });

    juce::TextEditor multi;
    multi.setMultiLine (true);
    multi.setScrollbarsShown (true);
    multi.setFont (laf.getDefaultFont());
    juce::String lines;
    // Twelve lines in a 13-pixel font need at least 156 pixels, but the editor is 80 high, so it
    // has to scroll.
    for (int i = 1; i <= 12; ++i)
        lines << "Line " << i << "\n";
    multi.setBounds (0, 0, 160, 80);
    out.push_back ({ "text editor scrolling", shoot (laf, multi, dialogGrey, [&] { multi.setText (lines); }) });
}

void addPopupMenu (DefaultLookAndFeel& laf, std::vector<Swatch>& out)
{
    // One row of the menu. The flags are passed to drawPopupMenuItem as they stand, and a
    // separator row differs from the others in its height too.
    struct Item
    {
        const char* text;
        bool separator, active, highlighted, ticked, subMenu;
    };
    const Item items[] = {
        { "Copy timbre", false, true, false, false, false },
        { "Paste timbre", false, true, true, false, false },
        { "", true, true, false, false, false },
        { "Learn", false, true, false, true, false },
        { "Host parameter", false, true, false, false, true },
        { "Unavailable", false, false, false, false, false },
    };
    const int width = 180, rowHeight = 20, separatorHeight = 8;
    // Starts with 2 pixels above and 2 below the rows. Five rows of 20 and one separator of 8 then
    // make 112.
    int height = 4;
    for (const auto& item : items)
        height += item.separator ? separatorHeight : rowHeight;
    out.push_back ({ "popup menu", draw (width, height, [&] (juce::Graphics& g) {
                         laf.drawPopupMenuBackground (g, width, height);
                         // Skips the 2 pixels at the top. Each row then moves y on by its own
                         // height, with the same rule as in the sum above, so the last row ends 2
                         // pixels before the bottom.
                         int y = 2;
                         for (const auto& item : items)
                         {
                             const int h = item.separator ? separatorHeight : rowHeight;
                             laf.drawPopupMenuItem (g, { 0, y, width, h }, item.separator, item.active, item.highlighted,
                                                    item.ticked, item.subMenu, item.text, {}, nullptr, nullptr);
                             y += h;
                         }
                     }) });
}

void addTooltip (DefaultLookAndFeel& laf, std::vector<Swatch>& out)
{
    const juce::String tip = "Select next preset";
    // Only the size of these bounds is used. The tooltip is painted from the image's own origin,
    // wherever the bounds were placed.
    const auto bounds = laf.getTooltipBounds (tip, { 0, 0 }, { 0, 0, 1000, 1000 });
    out.push_back ({ "tooltip", draw (
                                    bounds.getWidth(), bounds.getHeight(),
                                    [&] (juce::Graphics& g) { laf.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight()); },
                                    juce::Colours::white) });
}

void addSmallParts (DefaultLookAndFeel& laf, std::vector<Swatch>& out)
{
    // The two boxes differ only in the open flag: the left one is closed and the right one is
    // open.
    out.push_back ({ "tree boxes", draw (40, 16, [&] (juce::Graphics& g) {
                         laf.drawTreeviewPlusMinusBox (g, { 2.0f, 2.0f, 12.0f, 12.0f }, {}, false, false);
                         laf.drawTreeviewPlusMinusBox (g, { 22.0f, 2.0f, 12.0f, 12.0f }, {}, true, false);
                     }) });
    out.push_back ({ "corner resizer", draw (40, 18, [&] (juce::Graphics& g) {
                         laf.drawCornerResizer (g, 18, 18, false, false);
                         // The resizer draws from its origin, so the origin is moved to put the
                         // second one, with the mouse over it, at x = 20 to 38 beside the first.
                         g.setOrigin (20, 0);
                         laf.drawCornerResizer (g, 18, 18, true, false);
                     }) });
}

void addOwnControls (DefaultLookAndFeel& laf, std::vector<Swatch>& out)
{
    for (int style : { DefaultLookAndFeel::ordinaryTextButton, DefaultLookAndFeel::largeTextButton })
    {
        // No bounds are given, because the button sizes itself. shoot measures it after it has
        // taken its faces.
        TextButtonEx button ("Cancel", style);
        out.push_back ({ "text button style " + juce::String (style), shoot (laf, button) });
    }
    {
        TextButtonEx disabled ("Disabled", DefaultLookAndFeel::ordinaryTextButton);
        disabled.setEnabled (false);
        out.push_back ({ "text button disabled", shoot (laf, disabled) });
    }
    {
        ComponentRow row;
        row.setSpacing (4);
        juce::OwnedArray<juce::ImageButton> buttons;
        // The array takes over each button from the factory's smart pointer, and the row only
        // shows it. Being declared after the row, the array goes first, and its buttons leave the
        // row as they are deleted.
        for (int icon = 0; icon < DefaultLookAndFeel::numIcons; ++icon)
            row.addAndMakeVisible (buttons.add (laf.createImageButton ({}, icon, 1).release()));
        out.push_back ({ "image buttons 27", shoot (laf, row) });
    }
    {
        ComponentRow row;
        row.setSpacing (4);
        juce::OwnedArray<juce::ImageButton> buttons;
        for (int icon = 0; icon < DefaultLookAndFeel::numIcons; ++icon)
            row.addAndMakeVisible (buttons.add (laf.createImageButton ({}, icon, 2).release()));
        out.push_back ({ "image buttons 43", shoot (laf, row) });
    }
    {
        // The boxes are declared before the column that shows them, so they outlive it.
        CheckBox off, on;
        off.setText ("Show keyboard");
        on.setText ("Show tooltips");
        on.setTicked (true);
        ComponentRow column;
        column.setVertical (true);
        column.setSpacing (4);
        column.addAndMakeVisible (off);
        column.addAndMakeVisible (on);
        out.push_back ({ "check boxes", shoot (laf, column) });
    }
    {
        RadioButtons radio ("Pitch bend", { "Up and down", "Up only", "Off" });
        radio.setSelectedIndex (1, false);
        out.push_back ({ "radio buttons", shoot (laf, radio) });
    }
    {
        juce::Label content ({}, "Panel content");
        content.setFont (laf.getDefaultFont());
        content.setSize (150, 30);
        PanelComponent panel ("Preset folders");
        // The panel gets the address of a local label, so it must not delete it. The label is
        // declared first and outlives the panel.
        panel.setContent (&content);
        out.push_back ({ "panel", shoot (laf, panel) });
    }
    {
        StatusBar bar;
        bar.setBounds (0, 0, 300, 16);
        bar.setText ("Filter Cutoff: 1200 Hz", 6, 3000);
        out.push_back ({ "status bar", shoot (laf, bar) });
    }
}
} // namespace

// The order of the calls is the order of the swatches on the contact sheet. A new group needs a
// helper and a call here.
std::vector<Swatch> drawAll (DefaultLookAndFeel& laf)
{
    std::vector<Swatch> out;
    addSliders (laf, out);
    addComboBox (laf, out);
    addScrollBars (laf, out);
    addTabs (laf, out);
    addTextEditor (laf, out);
    addPopupMenu (laf, out);
    addTooltip (laf, out);
    addSmallParts (laf, out);
    addOwnControls (laf, out);
    return out;
}

// Returns the first swatch with this name, or null if there is none. The pointer leads into the
// vector and holds only while that is neither changed nor destroyed.
const Swatch* find (const std::vector<Swatch>& swatches, const juce::String& name)
{
    for (const auto& s : swatches)
        if (s.name == name)
            return &s;
    return nullptr;
}

juce::Image makeContactSheet (const std::vector<Swatch>& swatches)
{
    constexpr int margin = 14, captionHeight = 16, minCellWidth = 150;
    int width = 840;
    // Widens the sheet for a swatch that would not fit with its margins: an image of 900 pixels
    // makes it 928 wide, while narrower ones leave it at 840.
    for (const auto& s : swatches)
        width = juce::jmax (width, s.image.getWidth() + 2 * margin);

    // Swatches flow left to right, each below its caption, wrapping rows.
    std::vector<std::pair<juce::Point<int>, const Swatch*>> placed;
    int x = margin, y = margin, rowHeight = 0;
    for (const auto& s : swatches)
    {
        const int cellWidth = juce::jmax (minCellWidth, s.image.getWidth());
        // The first test keeps a cell at the start of a row from wrapping, which would only leave
        // an empty row. With cells of 150 at 840, the fifth starts at 670 and ends with its margin
        // at 834, so it fits; a sixth would start at 834 and wraps.
        if (x > margin && x + cellWidth + margin > width)
        {
            x = margin;
            y += rowHeight + margin;
            rowHeight = 0;
        }
        // Positions are worked out first and drawn later, because the sheet's height is known only
        // once the last row is filled. The pointers refer to the caller's vector, which stays
        // unchanged meanwhile.
        placed.push_back ({ { x, y }, &s });
        x += cellWidth + margin;
        // A row is as high as its tallest cell, caption included, so the next row clears all of
        // them.
        rowHeight = juce::jmax (rowHeight, captionHeight + s.image.getHeight());
    }
    // Adds the height of the last row, which has not wrapped yet. With no swatches this still
    // gives a valid sheet, 14 + 0 + 14 = 28 high.
    juce::Image sheet (juce::Image::RGB, width, y + rowHeight + margin, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xFFE8E8E8));
    g.setFont (InterfaceFonts::text());
    for (const auto& [at, s] : placed)
    {
        g.setColour (juce::Colours::darkblue);
        // The caption gets the width of its cell and is cut with an ellipsis if it is longer, so
        // it can't run into its neighbour.
        g.drawText (s->name, at.x, at.y, juce::jmax (minCellWidth, s->image.getWidth()), captionHeight,
                    juce::Justification::centredLeft, true);
        g.drawImageAt (s->image, at.x, at.y + captionHeight);
    }
    return sheet;
}
} // namespace widgetsheet
