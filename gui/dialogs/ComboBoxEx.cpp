/*
 * Shows the text of the selected menu item and opens a popup menu to choose another. The box
 * listens to its own menu and to an external one if set; a choice comes back through
 * popupMenuItemSelected(), which stores the id, refreshes the text and tells the listeners.
 * updateText() is the one place where text, font style and the menu's tick follow the selected id.
 */
#include "gui/dialogs/ComboBoxEx.h"
#include "gui/widgets/RoundedDrawing.h"

ComboBoxEx::ComboBoxEx() { ownMenu.addListener (this); }

ComboBoxEx::~ComboBoxEx()
{
    ownMenu.removeListener (this);
    if (auto* menu = externalMenu.get())
        menu->removeListener (this);
}

void ComboBoxEx::setExternalMenu (PopupMenuEx* menu)
{
    if (menu == externalMenu.get())
        return;
    // The old menu must be left first, or its choices would still reach this box. A null argument
    // leaves the box without an external menu.
    if (auto* old = externalMenu.get())
        old->removeListener (this);
    externalMenu = menu;
    if (menu != nullptr)
        menu->addListener (this);
    // The selected id is kept, but the new menu may have another text for it or lack it.
    updateText();
}

void ComboBoxEx::setSelectedId (int id)
{
    // Listeners aren't called for a selection made by code, only for one made in the menu.
    if (id == selectedId)
        return;
    selectedId = id;
    updateText();
}

void ComboBoxEx::updateText()
{
    auto& menu = currentMenu();
    // Null when the menu has no item with the selected id; the box then shows noSelectionText in
    // italics. A disabled item keeps its own text but is italic too.
    const auto* item = menu.findItem (selectedId);

    const juce::String newText = item != nullptr ? item->displayText : juce::String (noSelectionText);
    if (newText != text)
    {
        text = newText;
        repaint();
    }

    const bool italic = item == nullptr || ! item->enabled;
    if (italic != font.isItalic())
    {
        font.setItalic (italic);
        repaint();
    }

    // A shared menu is ticked for the box that updated last; the box that
    // opens it updates first.
    menu.setItemTicked (selectedId, true, true);
}

void ComboBoxEx::mouseDown (const juce::MouseEvent&)
{
    // Ticks this box's item before the menu appears, as another box sharing the menu may have
    // moved the tick.
    updateText();
    currentMenu().show (this, {}, PopupMenuEx::placementBelow);
    open = true;
    repaint();
}

bool ComboBoxEx::isOpenedFromThisBox (PopupMenuEx* menu) const
{
    auto* target = menu != nullptr ? menu->getTargetComponent() : nullptr;
    const juce::String targetName = target != nullptr ? target->getName() : juce::String();
    // A shared menu reports to each box listening to it, so a box must recognise its own opening.
    // The match is by component name: boxes that share a menu need different names.
    return targetName == getName();
}

void ComboBoxEx::close()
{
    open = false;
    repaint();
}

void ComboBoxEx::popupMenuItemSelected (PopupMenuEx* menu, int itemId)
{
    if (! isOpenedFromThisBox (menu))
        return;

    // Choosing the item already selected only closes the box. With 3 selected, choosing 5 stores 5
    // and updates the text before the listeners run, so they find the new state.
    if ((menu == externalMenu.get() || menu == &ownMenu) && itemId != selectedId)
    {
        selectedId = itemId;
        updateText();
        // A listener may delete this box: nothing of it is touched afterwards.
        const SafePointer<ComboBoxEx> alive (this);
        listeners.callChecked ([&alive] { return alive == nullptr; }, [this] (Listener& l) { l.comboBoxChanged (this); });
        if (alive == nullptr)
            return;
    }
    close();
}

void ComboBoxEx::popupMenuDismissed (PopupMenuEx* menu)
{
    // Dismissing the menu leaves the selection alone and only resets the open look.
    if (isOpenedFromThisBox (menu))
        close();
}

void ComboBoxEx::resized()
{
    // Centres the arrow in the strip right of the line that paint() draws at w - 13. For a box of
    // 100 by 20 the line is at 87 and the triangle has its corners at (89.5, 7), (95.5, 7) and
    // (92.5, 13).
    const float c = (float) getWidth() - 7.5f;
    const float m = (float) getHeight() / 2.0f;
    arrow.clear();
    arrow.addTriangle (c - 3.0f, m - 3.0f, c + 3.0f, m - 3.0f, c, m + 3.0f);
}

void ComboBoxEx::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const auto bounds = getLocalBounds();

    g.setColour (juce::Colour (0xFFE3E3E3));
    fillRoundedRectangleArea (g, bounds.reduced (1), 3.5f);
    // The outline shows whether the menu is open, which is why mouseDown() and close() repaint
    // after changing the flag.
    g.setColour (open ? juce::Colour (0xBFFF4500) : juce::Colours::white);
    drawInsetRoundedRectangle (g, bounds, 4.0f, 1.0f);

    g.setColour (juce::Colours::black);
    g.setFont (font);
    g.drawText (text, juce::Rectangle<int> (4, 0, w, h), juce::Justification::centredLeft, false);

    g.setColour (juce::Colour (0xFFBFBFBF));
    g.drawVerticalLine (w - 13, 2.0f, (float) (h - 2));

    g.setColour (juce::Colours::black);
    g.fillPath (arrow);
}
