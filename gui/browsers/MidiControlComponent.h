#pragma once

#include "gui/browsers/FileType.h"
#include "gui/browsers/MapFileSaver.h"
#include "gui/dialogs/AlertWindow.h"
#include "gui/dialogs/CheckBox.h"
#include "gui/dialogs/ComponentRow.h"
#include "gui/dialogs/DefaultResourceCheckBox.h"
#include "processor/MidiControl.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

// The options page "Midi Control": every controller of the MIDI learn map with
// its parameter, buttons to delete one assignment, clear all, load and save
// map files, the learn mode switch and the map loaded when the plug-in starts.
// It keeps no copy of the map: it edits it through its operations and follows
// its notifications, whoever made the change.
class MidiControlComponent : public juce::Component,
                             public juce::Button::Listener,
                             public CheckBox::Listener,
                             public DefaultResourceCheckBox::Listener,
                             public MidiControl::Listener,
                             public Trelvik::AlertWindow::Caller,
                             public FileType
{
public:
    // The assigned controllers in a grid of columns, three in view, filled
    // column by column; more columns scroll sideways.
    class ListComponent : public juce::Component, public juce::ScrollBar::Listener
    {
    public:
        static constexpr int headerHeight = 19;
        static constexpr int rowHeight = 20;

        struct Entry
        {
            int controller;
            juce::String parameterName;
        };

        ListComponent (MidiControlComponent& owner, MidiControl* map);
        ~ListComponent() override;

        void refill();
        void layoutColumns();
        // Index may lie past the last entry (a press on an empty cell).
        void selectEntry (int index);
        void selectController (int controller);
        void setVisibleColumns (int columns);

        int getNumEntries() const noexcept { return entries.size(); }
        const Entry& getEntry (int index) const { return entries.getReference (index); }
        int getSelectedEntry() const noexcept { return selected; }
        int getRowsPerColumn() const noexcept { return rowsPerColumn; }
        int getNumColumns() const noexcept { return numColumns; }
        int getColumnWidth() const noexcept { return columnWidth; }
        juce::Rectangle<int> getFrame() const noexcept { return frame; }
        juce::ScrollBar& getScrollBar() noexcept { return scrollBar; }

        void lookAndFeelChanged() override;
        void resized() override;
        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;

    private:
        MidiControlComponent& owner;
        MidiControl* const map;
        juce::ScrollBar scrollBar { false };
        int visibleColumns = 1;
        juce::Array<Entry> entries;
        int selected = -1;
        juce::Rectangle<int> frame, content;
        int rowsPerColumn = 0;
        int numColumns = 1;
        int columnWidth = 0;
        int numberWidth = 0;
        int nameWidth = 0;
        juce::Font boldFont, plainFont;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListComponent)
    };

    MidiControlComponent (MidiControl* map, const juce::String& extension, const juce::String& filePattern);
    ~MidiControlComponent() override;

    void setFilePattern (const juce::String& pattern);
    void updateDeleteButton();

    CheckBox& getLearnBox() noexcept { return learnBox; }
    DefaultResourceCheckBox& getDefaultBox() noexcept { return defaultBox; }
    ListComponent& getList() noexcept { return *list; }
    juce::ImageButton& getDeleteButton() noexcept { return *deleteButton; }
    juce::ImageButton& getClearButton() noexcept { return *clearButton; }
    juce::ImageButton& getLoadButton() noexcept { return *loadButton; }
    juce::ImageButton& getSaveButton() noexcept { return *saveButton; }
    Trelvik::AlertWindow* getAlert() const noexcept { return alert.get(); }
    MapFileSaver& getSaver() noexcept { return saver; }

    void lookAndFeelChanged() override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    void buttonClicked (juce::Button* button) override;
    void checkBoxChanged (CheckBox* box) override;
    void defaultResourceChanged (DefaultResourceCheckBox* box) override;
    void alertWindowResult (Trelvik::AlertWindow* alert, int result) override;
    void mapChanged (MidiControl* map) override;
    void learnStateChanged (MidiControl* map) override;

private:
    MidiControl* const map;
    CheckBox learnBox;
    DefaultResourceCheckBox defaultBox;
    std::unique_ptr<ListComponent> list;
    ComponentRow buttonColumn;
    std::unique_ptr<juce::ImageButton> deleteButton, clearButton, loadButton, saveButton;
    std::unique_ptr<Trelvik::AlertWindow> alert;
    MapFileSaver saver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiControlComponent)
};
