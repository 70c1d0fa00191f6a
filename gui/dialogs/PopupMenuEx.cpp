/*
 * Presents a tree of menu entries as windows inside a target component and reports the outcome to
 * the root menu's listeners. show() creates a PopupMenuComponent, which fills its parent and opens
 * one Window per level; hovering a row schedules a submenu through a timer, and pressing an
 * enabled plain row calls choose() on the root. Choices and dismissals only set flags and trigger
 * an async update, and handleAsyncUpdate() destroys the popup before it calls the listeners.
 * Windows hold raw pointers to menus and entries, so a menu closes its popup's windows before it
 * replaces or deletes its entries.
 */
#include "gui/dialogs/PopupMenuEx.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "gui/widgets/RoundedDrawing.h"

namespace
{
const juce::Colour windowFill { 0xFFE3E3E3 };
const juce::Colour hoverFill { 0xFFADADAD };
// Also used for a submenu entry with nothing enabled below it, and for the arrow and tick of such
// rows.
const juce::Colour disabledText { 0xFF808080 };
} // namespace

// Does nothing, so a listener interested only in choices need not override it.
void PopupMenuEx::Listener::popupMenuDismissed (PopupMenuEx*) {}

//==============================================================================
PopupMenuEx::Item::Item (const Item& other)
    : menu (other.menu),
      itemId (other.itemId),
      name (other.name),
      displayText (other.displayText),
      ticked (other.ticked),
      enabled (other.enabled),
      containsTickedItem (other.containsTickedItem),
      hasEnabledItems (other.hasEnabledItems),
      subMenu (other.subMenu != nullptr ? std::make_unique<PopupMenuEx> (*other.subMenu) : nullptr)
{}

//==============================================================================
PopupMenuEx::PopupMenuEx (const juce::String& menuName) : name (menuName) {}

// The base is constructed afresh because an AsyncUpdater can't be copied. Listeners, popup, target
// and depth stay behind too.
PopupMenuEx::PopupMenuEx (const PopupMenuEx& other) : juce::AsyncUpdater() { copyFrom (other); }

PopupMenuEx& PopupMenuEx::operator= (const PopupMenuEx& other)
{
    if (this != &other)
        copyFrom (other);
    return *this;
}

PopupMenuEx& PopupMenuEx::operator= (PopupMenuEx&& other)
{
    if (this != &other)
    {
        // The other menu's windows point at the entries about to leave it, so they close before
        // the swap.
        if (other.popup != nullptr)
            other.popup->closeAllWindows();
        juce::OwnedArray<Item> entries;
        entries.swapWith (other.items);
        adoptEntries (other, entries);
    }
    return *this;
}

PopupMenuEx::~PopupMenuEx()
{
    // A pending update must not reach a destroyed menu, and the popup's windows refer to the
    // entries, so both go before the entries do.
    cancelPendingUpdate();
    popup.reset();
    for (int i = items.size(); --i >= 0;)
        items.remove (i);
}

void PopupMenuEx::copyFrom (const PopupMenuEx& other)
{
    // Copies every entry before adoptEntries() clears this menu: other may be one of this menu's
    // own submenus, which dies with the old entries.
    juce::OwnedArray<Item> entries;
    for (auto* item : other.items)
        entries.add (new Item (*item));
    adoptEntries (other, entries);
}

void PopupMenuEx::adoptEntries (const PopupMenuEx& other, juce::OwnedArray<Item>& entries)
{
    name = other.name;
    roundTickMarks = other.roundTickMarks;
    tickMarksOnRight = other.tickMarksOnRight;

    // Open windows point at the old entries and submenus: drop them first.
    const bool shown = popup != nullptr && popup->isVisible();
    if (popup != nullptr)
        popup->closeAllWindows();

    // From here on other must not be read, since clearing may delete it.
    items.clear();
    items.swapWith (entries);

    // Adopted entries still name their former menu and its levels. This menu keeps its own depth
    // and renumbers everything below it.
    updateDepths (depth);
    updateEnabledFlags();
    updateTickedFlags();

    if (shown)
        popup->rebuild();
    repaintPopup (false);
}

void PopupMenuEx::addItem (int itemId, const juce::String& text, bool enabled)
{
    auto* item = items.add (new Item());
    item->menu = this;
    item->itemId = itemId;
    item->name = text;
    item->displayText = text;
    item->enabled = enabled;
}

void PopupMenuEx::addItemWithLabel (int itemId, const juce::String& itemName, const juce::String& label)
{
    addItem (itemId, itemName, true);
    // addItem() appends, so the last entry is the new one.
    items.getLast()->displayText = label.isNotEmpty() ? label : itemName;
}

void PopupMenuEx::addSubMenu (const juce::String& entryName, const PopupMenuEx& subMenu)
{
    // The entry owns a deep copy, so later changes to the caller's menu don't reach it.
    addSubMenuEntry (entryName, std::make_unique<PopupMenuEx> (subMenu));
}

void PopupMenuEx::addSubMenu (const juce::String& entryName, PopupMenuEx&& subMenu)
{
    // There is no move constructor: passing the rvalue to make_unique would pick the copy
    // constructor, so an empty menu is made and then move-assigned.
    auto moved = std::make_unique<PopupMenuEx>();
    *moved = std::move (subMenu);
    addSubMenuEntry (entryName, std::move (moved));
}

void PopupMenuEx::addSubMenuEntry (const juce::String& entryName, std::unique_ptr<PopupMenuEx> subMenu)
{
    auto* item = items.add (new Item());
    item->menu = this;
    // Searching and ticking descend into a submenu entry without comparing its id, so -1 is never
    // matched here.
    item->itemId = -1;
    item->name = entryName;
    item->displayText = entryName;
    item->subMenu = std::move (subMenu);
    // Depth and flags are taken from the entries the submenu holds now, so fill a submenu before
    // adding it.
    item->subMenu->updateDepths (depth + 1);
    item->hasEnabledItems = item->subMenu->updateEnabledFlags();
    item->containsTickedItem = item->subMenu->updateTickedFlags();
}

// Covers the whole tree, so unticking others crosses submenu borders. With 2 ticked, applyTick (3,
// true, true) clears 2 and ticks 3; an id that occurs twice is ticked twice, and an unknown id
// just clears every tick.
void PopupMenuEx::applyTick (int itemId, bool ticked, bool untickOthers)
{
    for (auto* item : items)
    {
        if (item->isSubMenu())
            item->subMenu->applyTick (itemId, ticked, untickOthers);
        else if (item->itemId == itemId)
            item->ticked = ticked;
        else if (untickOthers)
            item->ticked = false;
    }
}

void PopupMenuEx::setItemTicked (int itemId, bool ticked, bool untickOthers)
{
    applyTick (itemId, ticked, untickOthers);
    // Submenu entries cache whether a tick lies below them, so refresh those flags after the
    // leaves change and before repainting.
    updateTickedFlags();
    repaintPopup (true);
}

void PopupMenuEx::applyEnabled (bool enabled)
{
    for (auto* item : items)
    {
        if (item->isSubMenu())
            item->subMenu->applyEnabled (enabled);
        else
            item->enabled = enabled;
    }
}

// Submenu entries are greyed through hasEnabledItems, not their own enabled flag, and can still be
// opened when everything below is disabled.
void PopupMenuEx::setAllItemsEnabled (bool enabled)
{
    applyEnabled (enabled);
    updateEnabledFlags();
    repaintPopup (true);
}

// Searches depth first and returns the first match, or null. The entry stays owned by its menu, so
// the pointer lasts only until the entries are replaced.
PopupMenuEx::Item* PopupMenuEx::findItem (int itemId) const
{
    for (auto* item : items)
    {
        if (item->isSubMenu())
        {
            if (auto* found = item->subMenu->findItem (itemId))
                return found;
        }
        else if (item->itemId == itemId)
        {
            return item;
        }
    }
    return nullptr;
}

void PopupMenuEx::updateDepths (int newDepth)
{
    depth = newDepth;
    for (auto* item : items)
    {
        item->menu = this;
        if (item->isSubMenu())
            item->subMenu->updateDepths (newDepth + 1);
    }
}

// own is the flag read from plain entries and derived the one stored on submenu entries. An empty
// menu yields false.
bool PopupMenuEx::updateDerivedFlags (bool Item::*own, bool Item::*derived)
{
    bool any = false;
    for (auto* item : items)
    {
        // Runs for every submenu even once any is true; leaving the loop early would keep stale
        // flags on later entries.
        if (item->isSubMenu())
            item->*derived = item->subMenu->updateDerivedFlags (own, derived);
        any = any || (item->isSubMenu() ? item->*derived : item->*own);
    }
    return any;
}

bool PopupMenuEx::updateEnabledFlags() { return updateDerivedFlags (&Item::enabled, &Item::hasEnabledItems); }

bool PopupMenuEx::updateTickedFlags() { return updateDerivedFlags (&Item::ticked, &Item::containsTickedItem); }

void PopupMenuEx::repaintPopup (bool onlyWhenVisible)
{
    if (popup != nullptr && (! onlyWhenVisible || popup->isVisible()))
        popup->repaint();
}

void PopupMenuEx::show (juce::Component* targetComponent, juce::Rectangle<int> targetArea, int newPlacement)
{
    if (popup == nullptr)
        popup = std::make_unique<PopupMenuComponent> (*this);
    else
        popup->setVisible (false); // shown again: open afresh at the new target

    target = targetComponent;
    if (targetComponent != nullptr)
        targetComponent->addChildComponent (popup.get());
    // rebuild() reads the placement and area when the popup becomes visible, so they are set
    // before showAt().
    placement = newPlacement;
    area = targetArea;
    popup->showAt (1, {}, targetComponent);
}

// Gives the target area in the popup's coordinates; an area without width or height stands for the
// whole target.
juce::Rectangle<int> PopupMenuEx::getTargetArea() const
{
    auto* targetComponent = target.getComponent();
    if (popup == nullptr || targetComponent == nullptr)
        return {};
    const auto r = (area.getWidth() <= 0 || area.getHeight() <= 0) ? targetComponent->getLocalBounds() : area;
    return popup->getLocalArea (targetComponent, r);
}

// Called from a window's own mouse handler, so the popup can't be destroyed here; the async update
// does it after the handler returns.
void PopupMenuEx::choose (int itemId)
{
    chosenId = itemId;
    selectionPending = true;
    triggerAsyncUpdate();
}

void PopupMenuEx::dismiss()
{
    dismissalPending = true;
    triggerAsyncUpdate();
}

// A selection wins if a dismissal is pending as well, so listeners get one call per update.
void PopupMenuEx::handleAsyncUpdate()
{
    if (! selectionPending && ! dismissalPending)
        return;

    const bool selected = selectionPending;
    // Cleared before the listeners run, so a menu shown again from a callback starts without old
    // requests.
    selectionPending = dismissalPending = false;
    if (popup != nullptr)
        popup->hide();
    popup.reset();

    // A listener may delete this menu (with the combo box that owns it).
    const juce::WeakReference<PopupMenuEx> alive (this);
    const auto deleted = [&alive] { return alive.get() == nullptr; };
    if (selected)
    {
        // A local copy gives each listener the same id even if chosenId changes during the calls.
        const int id = chosenId;
        listeners.callChecked (deleted, [this, id] (Listener& l) { l.popupMenuItemSelected (this, id); });
    }
    else
    {
        listeners.callChecked (deleted, [this] (Listener& l) { l.popupMenuDismissed (this); });
    }
}

//==============================================================================
PopupMenuEx::PopupMenuComponent::PopupMenuComponent (PopupMenuEx& rootMenu) : root (rootMenu) {}

PopupMenuEx::PopupMenuComponent::~PopupMenuComponent()
{
    stopTimer();
    closeAllWindows();
}

void PopupMenuEx::PopupMenuComponent::updatePosition()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void PopupMenuEx::PopupMenuComponent::closeAllWindows()
{
    stopTimer();
    windows.clear();
    removeAllChildren();
    menuToOpen = nullptr;
    deepestMenu = nullptr;
}

// Closing resets menuToOpen, so it is set afterwards. Calling timerCallback() directly opens the
// root without the hover delay.
void PopupMenuEx::PopupMenuComponent::rebuild()
{
    closeAllWindows();
    anchor = root.getTargetArea();
    nextPlacement = root.placement;
    menuToOpen = &root;
    timerCallback();
}

// Windows exist only while the popup is visible, and each showing starts again with the root
// alone.
void PopupMenuEx::PopupMenuComponent::visibilityChanged()
{
    if (isVisible())
        rebuild();
    else
        closeAllWindows();
}

void PopupMenuEx::PopupMenuComponent::mouseDown (const juce::MouseEvent&)
{
    // A press outside every window: the windows take their own presses.
    stopTimer();
    root.dismiss();
}

// Each call restarts the countdown, so moving on to another row within 100 ms replaces the
// request. If m is already the deepest open menu, a pending request is dropped instead.
void PopupMenuEx::PopupMenuComponent::scheduleMenu (PopupMenuEx* m, juce::Rectangle<int> anchorArea)
{
    menuToOpen = m;
    anchor = anchorArea;
    nextPlacement = placementBeside;
    if (m == deepestMenu)
        stopTimer();
    else
        startTimer (submenuDelayMs);
}

void PopupMenuEx::PopupMenuComponent::timerCallback()
{
    stopTimer();
    if (menuToOpen != nullptr)
        showMenu (menuToOpen);
}

// Hovering a plain row passes that row's own menu, which closes the submenus beyond it and opens
// nothing. A sibling submenu has equal depth and is replaced.
void PopupMenuEx::PopupMenuComponent::showMenu (PopupMenuEx* m)
{
    while (! windows.isEmpty() && windows.getLast()->getMenu().depth > m->depth && &windows.getLast()->getMenu() != &root)
        closeLastWindow();

    if (! windows.isEmpty())
    {
        auto& deepest = windows.getLast()->getMenu();
        if (&deepest != m && deepest.depth == m->depth)
            closeLastWindow();
    }

    if (! windows.isEmpty() && &windows.getLast()->getMenu() == m)
        return;

    openWindow (m);
}

// Never closes the root's window; that takes closeAllWindows().
void PopupMenuEx::PopupMenuComponent::closeLastWindow()
{
    if (! windows.isEmpty() && &windows.getLast()->getMenu() != &root)
    {
        removeChildComponent (windows.getLast());
        windows.removeLast();
    }
    deepestMenu = windows.isEmpty() ? nullptr : &windows.getLast()->getMenu();
}

void PopupMenuEx::PopupMenuComponent::openWindow (PopupMenuEx* m)
{
    auto* window = new Window (*this, *m);
    // The window has no parent yet, so it is given the look and feel here. This may change its
    // font and size, which are read below.
    window->setLookAndFeel (&getLookAndFeel());

    const int areaWidth = getWidth();
    const int areaHeight = getHeight();
    const int w = window->getWidth();
    const int h = window->getHeight();
    int x = 0;
    int y = 0;
    // Beside flips to the anchor's left when the right lacks room. Below slides left: in an area
    // 500 wide, a 120-wide window anchored at x 420 opens at 380.
    if (nextPlacement == placementBeside)
    {
        x = anchor.getRight();
        y = anchor.getY();
        if (areaWidth < x + w)
            x = anchor.getX() - w;
    }
    else if (nextPlacement == placementBelow)
    {
        x = juce::jmax (anchor.getX(), 0);
        y = anchor.getBottom();
        if (areaWidth < x + w)
            x = areaWidth - w;
    }
    // Too low: move up, so a submenu's last entry is level with its parent entry.
    if (areaHeight < y + h)
        y = y - h + 24;

    window->setBounds (x, y, w, h);
    windows.add (window);
    addAndMakeVisible (window);
    window->toFront (false);
    deepestMenu = m;
}

//==============================================================================
PopupMenuEx::Window::Window (PopupMenuComponent& popupComponent, PopupMenuEx& shownMenu)
    : owner (popupComponent), menu (shownMenu)
{
    // Measures the entries at once, so the window has a size before it is placed.
    Window::lookAndFeelChanged();
}

void PopupMenuEx::Window::lookAndFeelChanged()
{
    if (auto* lf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
        font = lf->getDefaultFont();
    updateSize();
}

void PopupMenuEx::Window::updateSize()
{
    float widest = 0.0f;
    for (auto* item : menu.items)
        widest = juce::jmax (widest, font.getStringWidthFloat (item->name));
    setSize (juce::roundToInt (widest) + 36, itemHeight * menu.items.size() + 8);
}

// The bottom edge belongs to no entry: with three entries the window is 56 high, and y 54 gives
// index 3, hence -1.
int PopupMenuEx::Window::getItemIndexAt (int y) const
{
    const int index = (y - 6) / itemHeight; // truncates toward zero: y 0..21 is the first entry
    return (index >= 0 && index < menu.items.size()) ? index : -1;
}

void PopupMenuEx::Window::hover (int index)
{
    auto* item = index >= 0 ? menu.items[index] : nullptr;
    if (item != nullptr)
    {
        auto* next = item->isSubMenu() ? item->subMenu.get() : &menu;
        // Widened by 5 pixels on both sides, so a submenu opens with a gap whichever side it
        // takes.
        owner.scheduleMenu (next, { getX() - 5, getY() + itemHeight * index, getWidth() + 10, itemHeight });
    }

    // Checks both pointers because mouseExit() clears only hoveredItem.
    if (item != hoveredItem || item != lastHoveredItem)
    {
        hoveredItem = item;
        lastHoveredItem = item;
        repaint();
    }
}

void PopupMenuEx::Window::mouseMove (const juce::MouseEvent& e) { hover (getItemIndexAt (e.y)); }

void PopupMenuEx::Window::mouseExit (const juce::MouseEvent&)
{
    // The last hovered entry keeps its highlight while a submenu is in use.
    if (hoveredItem != nullptr)
    {
        hoveredItem = nullptr;
        repaint();
    }
}

void PopupMenuEx::Window::mouseDown (const juce::MouseEvent& e)
{
    const int index = getItemIndexAt (e.y);
    if (index < 0)
        return;

    auto* item = menu.items[index];
    if (item->isSubMenu())
    {
        hover (index);
        return;
    }
    if (! item->enabled)
        return;

    // Otherwise a scheduled submenu could still open before the async update removes the popup.
    owner.stopScheduling();
    owner.getRootMenu().choose (item->itemId);
}

void PopupMenuEx::Window::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const auto bounds = getLocalBounds();
    g.setColour (windowFill);
    fillRoundedRectangleArea (g, bounds.reduced (1), 5.5f);
    g.setColour (juce::Colours::black);
    drawInsetRoundedRectangle (g, bounds, 6.0f, 1.0f);

    const auto bold = font.boldened();
    for (int i = 0; i < menu.items.size(); ++i)
    {
        const auto* item = menu.items.getUnchecked (i);
        const int top = itemHeight * i;

        if (item == hoveredItem || item == lastHoveredItem)
        {
            g.setColour (hoverFill);
            g.fillRoundedRectangle (juce::Rectangle<int> (4, top + 4, w - 8, itemHeight).toFloat(), 3.0f);
        }

        const bool enabled = item->isSubMenu() ? item->hasEnabledItems : item->enabled;
        g.setColour (enabled ? juce::Colours::black : disabledText);

        // Bold text and a filled arrow lead the user towards a tick hidden in the submenu.
        const bool emphasised = item->isSubMenu() && item->containsTickedItem;
        if (item->isSubMenu())
        {
            juce::Path arrow;
            arrow.addTriangle (0.0f, 0.5f, 7.0f, 3.5f, 0.0f, 6.5f);
            arrow.applyTransform (juce::AffineTransform::translation ((float) (w - 14), (float) (top + 8)));
            g.strokePath (arrow, juce::PathStrokeType (1.0f));
            if (emphasised)
                g.fillPath (arrow);
        }

        if (item->ticked)
        {
            // In a window 116 wide, the right-hand tick spans x 104 to 109.
            const juce::Rectangle<float> mark ((float) (menu.tickMarksOnRight ? w - 12 : 7), (float) (top + 9), 5.0f, 5.0f);
            if (menu.roundTickMarks)
                g.fillEllipse (mark);
            else
                g.fillRect (mark);
        }

        g.setFont (emphasised ? bold : font);
        g.drawText (item->name, juce::Rectangle<int> (menu.tickMarksOnRight ? 6 : 22, top + 3, w - 12, itemHeight),
                    juce::Justification::centredLeft, false);
    }
}
