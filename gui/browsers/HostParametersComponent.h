#pragma once

#include "gui/browsers/FileType.h"
#include "gui/browsers/MapFileSaver.h"
#include "gui/dialogs/AlertWindow.h"
#include "gui/dialogs/ComboBoxEx.h"
#include "gui/dialogs/ComponentRow.h"
#include "gui/dialogs/DefaultResourceCheckBox.h"
#include "gui/dialogs/PopupMenuEx.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

class BasePlugin;

// The options page "Parameters": which parameter sits in each of the host's
// 128 automation slots, one combo box per slot in columns that scroll
// sideways, with buttons to clear all slots and to load and save map files
// and the map loaded when the plug-in starts. The boxes always show the
// processor's slot table; choices go to the processor, which moves a
// parameter out of its old slot.
class HostParametersComponent : public juce::Component,
                                public juce::Button::Listener,
                                public Trelvik::AlertWindow::Caller,
                                public DefaultResourceCheckBox::Listener,
                                public FileType
{
public:
    class ListComponent : public juce::Component, public ComboBoxEx::Listener, public juce::ChangeListener
    {
    public:
        static constexpr int headerHeight = 20;
        static constexpr int rowHeight = 22;
        static constexpr int visibleColumns = 3;

        explicit ListComponent (BasePlugin& processor);
        ~ListComponent() override;

        // Item ids are parameter indices; -1 stands for no parameter.
        void setParameterMenu (const PopupMenuEx& menu);
        // The same for a menu made for this list: its entries move in.
        void setParameterMenu (PopupMenuEx&& menu);
        void layoutRows();

        void setRowsPerColumn (int rows) { rowsPerColumn = rows; }
        int getRowsPerColumn() const noexcept { return rowsPerColumn; }
        void setVisibleWidth (int width) { visibleWidth = width; }
        int getVisibleWidth() const noexcept { return visibleWidth; }
        int getNumColumns() const noexcept { return numColumns; }
        int getNumBoxes() const noexcept { return boxes.size(); }
        ComboBoxEx* getBox (int slot) const noexcept { return boxes[slot]; }
        PopupMenuEx& getSharedMenu() noexcept { return sharedMenu; }

        void paint (juce::Graphics& g) override;
        void comboBoxChanged (ComboBoxEx* box) override;
        void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    private:
        BasePlugin& processor;
        juce::OwnedArray<ComboBoxEx> boxes;
        int numSlots = 0;
        int numColumns = 1;
        int rowsPerColumn = 20;
        float columnWidth = 0.0f;
        int numberWidth = 0;
        int visibleWidth = 0;
        PopupMenuEx sharedMenu;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListComponent)
    };

    // Frames the list with rounded white corners over the page background.
    class Shape : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;
    };

    explicit HostParametersComponent (BasePlugin* processor);
    ~HostParametersComponent() override;

    void setFilePattern (const juce::String& pattern);
    // 20 rows with the on-screen keyboard shown, 12 without.
    void setRowsPerColumn (int rows);

    ListComponent& getList() noexcept { return list; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    DefaultResourceCheckBox& getDefaultBox() noexcept { return defaultBox; }
    juce::ImageButton& getClearButton() noexcept { return *clearButton; }
    juce::ImageButton& getLoadButton() noexcept { return *loadButton; }
    juce::ImageButton& getSaveButton() noexcept { return *saveButton; }
    Trelvik::AlertWindow* getAlert() const noexcept { return alert.get(); }
    MapFileSaver& getSaver() noexcept { return saver; }

    void lookAndFeelChanged() override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    void buttonClicked (juce::Button* button) override;
    void alertWindowResult (Trelvik::AlertWindow* alert, int result) override;
    void defaultResourceChanged (DefaultResourceCheckBox* box) override;

private:
    BasePlugin* const processor;
    juce::Viewport viewport;
    ListComponent list;
    Shape shape;
    ComponentRow buttonColumn;
    std::unique_ptr<juce::ImageButton> clearButton, loadButton, saveButton;
    DefaultResourceCheckBox defaultBox;
    std::unique_ptr<Trelvik::AlertWindow> alert;
    MapFileSaver saver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostParametersComponent)
};
