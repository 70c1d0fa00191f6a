#pragma once

#include "gui/dialogs/ModalComponent.h"
#include "gui/widgets/InterfaceFonts.h"
#include "parameters/ListenerArray.h"

// The program's popup menu, drawn inside the editor like every dialog. A menu
// is a tree of entries; it is worked with the mouse only, and the choice (or
// the dismissal) reaches the root menu's listeners later on the message
// thread, so a listener may change or delete the menu's owner.
class PopupMenuEx : public juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // menu is the menu that was shown: the root, also for a submenu's entry.
        virtual void popupMenuItemSelected (PopupMenuEx* menu, int itemId) = 0;
        virtual void popupMenuDismissed (PopupMenuEx* menu);
    };

    struct Item
    {
        Item() = default;
        Item (const Item& other);
        Item& operator= (const Item&) = delete;

        bool isSubMenu() const noexcept { return subMenu != nullptr; }

        PopupMenuEx* menu = nullptr;
        int itemId = -1;
        juce::String name; // shown in the menu window
        juce::String displayText; // shown by a combo box for the chosen entry
        bool ticked = false;
        bool enabled = true;
        bool containsTickedItem = false; // submenu entries: a tick at any depth below
        bool hasEnabledItems = false; // submenu entries: an enabled entry at any depth below
        std::unique_ptr<PopupMenuEx> subMenu;
    };

    class PopupMenuComponent;
    class Window;

    // Entry rows are 16 pixels high below a 4-pixel margin.
    static constexpr int itemHeight = 16;
    static constexpr int placementBeside = 2;
    static constexpr int placementBelow = 16;
    static constexpr int submenuDelayMs = 100;

    explicit PopupMenuEx (const juce::String& name = {});
    PopupMenuEx (const PopupMenuEx& other);
    PopupMenuEx& operator= (const PopupMenuEx& other);
    // Takes other's entries instead of copying them; other is left empty.
    PopupMenuEx& operator= (PopupMenuEx&& other);
    ~PopupMenuEx() override;

    void addItem (int itemId, const juce::String& text, bool enabled = true);
    void addItemWithLabel (int itemId, const juce::String& name, const juce::String& label);
    void addSubMenu (const juce::String& name, const PopupMenuEx& subMenu);
    // The same for a menu built only for this entry: its entries move.
    void addSubMenu (const juce::String& name, PopupMenuEx&& subMenu);

    void setItemTicked (int itemId, bool ticked, bool untickOthers);
    void setAllItemsEnabled (bool enabled);
    Item* findItem (int itemId) const;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void show (juce::Component* target, juce::Rectangle<int> area, int placement);
    juce::Rectangle<int> getTargetArea() const;
    juce::Component* getTargetComponent() const noexcept { return target.getComponent(); }

    const juce::String& getName() const noexcept { return name; }
    int getDepth() const noexcept { return depth; }
    int getNumItems() const noexcept { return items.size(); }
    Item* getItem (int index) const noexcept { return items[index]; }
    int getPlacement() const noexcept { return placement; }
    // The component that presents the menu while it is shown, else null.
    PopupMenuComponent* getPopupComponent() const noexcept { return popup.get(); }

    void handleAsyncUpdate() override;

    // A tick is a 5-pixel dot (else a square), standing at the right (else at
    // the left, with the text moved right).
    bool roundTickMarks = true;
    bool tickMarksOnRight = true;

private:
    friend class PopupMenuComponent;
    friend class Window;

    void copyFrom (const PopupMenuEx& other);
    // other's name and tick style with these entries in place of the own.
    void adoptEntries (const PopupMenuEx& other, juce::OwnedArray<Item>& entries);
    void addSubMenuEntry (const juce::String& name, std::unique_ptr<PopupMenuEx> subMenu);
    void updateDepths (int newDepth);
    // Whether any entry is enabled (ticked), setting each submenu entry's
    // flag from its submenu on the way.
    bool updateEnabledFlags();
    bool updateTickedFlags();
    bool updateDerivedFlags (bool Item::*own, bool Item::*derived);
    void applyTick (int itemId, bool ticked, bool untickOthers);
    void applyEnabled (bool enabled);
    void repaintPopup (bool onlyWhenVisible);
    void choose (int itemId);
    void dismiss();

    ListenerArray<Listener> listeners;
    juce::String name;
    int depth = 0;
    juce::OwnedArray<Item> items;
    std::unique_ptr<PopupMenuComponent> popup;
    juce::Component::SafePointer<juce::Component> target;
    juce::Rectangle<int> area;
    int placement = placementBelow;
    bool selectionPending = false;
    bool dismissalPending = false;
    int chosenId = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PopupMenuEx)
    JUCE_LEAK_DETECTOR (PopupMenuEx)
};

// Covers the editor, without dimming it, while a menu is shown, and holds one
// window per open level, the root's first.
class PopupMenuEx::PopupMenuComponent : public ModalComponent, private juce::Timer
{
public:
    explicit PopupMenuComponent (PopupMenuEx& rootMenu);
    ~PopupMenuComponent() override;

    bool isBackgroundDimmed() override { return false; }
    void updatePosition() override;
    void visibilityChanged() override;
    void mouseDown (const juce::MouseEvent& e) override;

    // Opens m, closing the deeper or sibling levels first.
    void showMenu (PopupMenuEx* m);
    void openWindow (PopupMenuEx* m);
    void closeLastWindow();
    // Opens m after the hover delay, as if beside the given anchor.
    void scheduleMenu (PopupMenuEx* m, juce::Rectangle<int> anchorArea);
    void stopScheduling() { stopTimer(); }
    // Drops every open window and opens the root again at the target.
    void rebuild();
    void closeAllWindows();

    int getNumWindows() const noexcept { return windows.size(); }
    Window* getWindow (int index) const noexcept { return windows[index]; }
    PopupMenuEx* getDeepestMenu() const noexcept { return deepestMenu; }
    PopupMenuEx& getRootMenu() const noexcept { return root; }

private:
    void timerCallback() override;

    juce::OwnedArray<Window> windows;
    PopupMenuEx& root;
    PopupMenuEx* menuToOpen = nullptr;
    PopupMenuEx* deepestMenu = nullptr;
    juce::Rectangle<int> anchor;
    int nextPlacement = placementBelow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupMenuComponent)
};

// One open level of a menu.
class PopupMenuEx::Window : public juce::Component
{
public:
    Window (PopupMenuComponent& owner, PopupMenuEx& menu);

    // (widest name + 36) x (16 per entry + 8)
    void updateSize();
    PopupMenuEx& getMenu() const noexcept { return menu; }
    // The entry under a y position in this window, or -1.
    int getItemIndexAt (int y) const;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    void hover (int index);

    PopupMenuComponent& owner;
    PopupMenuEx& menu;
    juce::Font font { InterfaceFonts::text() };
    Item* hoveredItem = nullptr;
    Item* lastHoveredItem = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Window)
};
