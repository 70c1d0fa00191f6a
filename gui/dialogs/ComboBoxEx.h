#pragma once

#include "gui/dialogs/PopupMenuEx.h"
#include "gui/widgets/InterfaceFonts.h"

// The program's combo box: shows the display text of the chosen entry of a
// menu and opens that menu below itself when pressed. The menu is its own or
// one shared by many boxes; boxes sharing a menu carry distinct component
// names, since a shared menu answers only the box with its target's name.
class ComboBoxEx : public juce::Component, public PopupMenuEx::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // The user chose an entry with another id.
        virtual void comboBoxChanged (ComboBoxEx* box) = 0;
    };

    // Shown when the selected id names no entry of the menu.
    static constexpr const char* noSelectionText = "---";

    ComboBoxEx();
    ~ComboBoxEx() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    PopupMenuEx& getMenu() noexcept { return ownMenu; }
    void setExternalMenu (PopupMenuEx* menu);
    PopupMenuEx* getExternalMenu() const noexcept { return externalMenu.get(); }

    void setSelectedId (int id);
    int getSelectedId() const noexcept { return selectedId; }
    void updateText();

    const juce::String& getText() const noexcept { return text; }
    const juce::Font& getFont() const noexcept { return font; }
    bool isOpen() const noexcept { return open; }

    void mouseDown (const juce::MouseEvent& e) override;
    void popupMenuItemSelected (PopupMenuEx* menu, int itemId) override;
    void popupMenuDismissed (PopupMenuEx* menu) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    PopupMenuEx& currentMenu() noexcept { return externalMenu != nullptr ? *externalMenu.get() : ownMenu; }
    bool isOpenedFromThisBox (PopupMenuEx* menu) const;
    void close();

    int selectedId = -1;
    bool open = false;
    juce::String text;
    juce::Font font { InterfaceFonts::text() };
    juce::Path arrow;
    PopupMenuEx ownMenu;
    // Weak: a shared menu may go before the boxes that show it.
    juce::WeakReference<PopupMenuEx> externalMenu;
    ListenerArray<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxEx)
};
