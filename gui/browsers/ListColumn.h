#pragma once

#include "gui/browsers/ColumnBrowser.h"
#include "gui/dialogs/TextInput.h"

// A column that lists the items of one node (folders and leaves, each with an
// icon and a text) from a model its subclass supplies. Selecting a row opens
// the item's column to the right, Left and Right move between columns, a
// double click on the one selected row renames it in place, and selected rows
// can be dragged onto another list column of the same browser.
class ColumnBrowser::ListColumn : public ColumnBrowser::Column, public juce::DragAndDropTarget, private juce::Timer
{
public:
    static constexpr int rowHeight = 20;
    static constexpr int hoverDelayMs = 500;
    static inline const juce::String dragDescription { "ListColumn" };

    enum DropMode
    {
        dropNone = 0,
        dropIntoColumn = 1,
        dropOnItem = 2,
        insertBefore = 3,
        insertAfter = 4
    };

    class List : public juce::ListBox, public juce::ListBoxModel
    {
    public:
        explicit List (ListColumn& owner);
        ListColumn& getColumn() const noexcept { return column; }

        int getNumRows() override;
        void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
        juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        void backgroundClicked (const juce::MouseEvent&) override;
        void selectedRowsChanged (int lastRowSelected) override;
        juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;
        juce::String getTooltipForRow (int) override { return {}; }

        bool keyPressed (const juce::KeyPress& key) override;
        bool keyStateChanged (bool isKeyDown) override;
        void lookAndFeelChanged() override;

    private:
        ListColumn& column;
    };

    class ItemComponent : public juce::Component, public ModalTextEditor::ModalListener
    {
    public:
        explicit ItemComponent (ListColumn& owner);
        void update (int row, bool selected);
        TextInput& getTextInput() noexcept { return text; }
        bool isSelected() const noexcept { return selected; }
        bool isFolderRow() const noexcept { return folder; }

        void modalTextCommitted (ModalTextEditor* editor) override;
        void resized() override;
        void paint (juce::Graphics& g) override;

    private:
        ListColumn& column;
        int row = -1;
        bool selected = false;
        bool folder = false;
        juce::Image icon, selectedIcon;
        TextInput text;
    };

    explicit ListColumn (ColumnBrowser& owner);
    ~ListColumn() override;

    // The item model.
    virtual int getNumItems() { return 0; }
    virtual juce::String getItemText (int) { return {}; }
    virtual juce::Image getItemIcon (int, bool) { return {}; }
    virtual bool isFolder (int) { return false; }
    virtual bool canDragItems (const juce::SparseSet<int>&) { return true; }
    virtual bool canRenameItem (int) { return true; }
    virtual std::unique_ptr<Column> createColumnForItem (int) { return nullptr; }
    virtual std::unique_ptr<ListColumn> clone() { return nullptr; }
    virtual void itemOpened (int) {}
    virtual void renameItem (int, const juce::String&) {}
    virtual void backgroundClicked() {}
    virtual bool isInterestedInDragSource (ListColumn*) { return true; }
    virtual bool canDropOnItem (ListColumn*, int) { return true; }
    virtual bool canInsertBefore (ListColumn*, int) { return true; }
    virtual bool canInsertAfter (ListColumn*, int) { return true; }
    virtual void itemsDropped (ListColumn*) {}
    virtual void itemsDroppedOnItem (ListColumn*, int) {}
    virtual void itemsInsertedBefore (ListColumn*, int) {}
    virtual void itemsInsertedAfter (ListColumn*, int) {}

    // Selects exactly that row and scrolls it whole into view.
    void selectItem (int row);
    // Selects the row that mirrors the column to the right without opening it
    // again (opening would replace the very columns being mirrored).
    void showItemSelected (int row);
    void openItem (int row);
    void startRename (int row);
    juce::SparseSet<int> getSelectedItems() const { return list.getSelectedRows(); }
    const juce::SparseSet<int>& getDraggedItems() const noexcept { return draggedRows; }
    List& getList() noexcept { return list; }
    int getDropRow() const noexcept { return dropRow; }
    int getDropMode() const noexcept { return dropMode; }

    void refresh() override;
    void setActive (bool shouldBeActive) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

    // The column a drag came from, when it came from a list column.
    static ListColumn* getSourceColumn (const SourceDetails& details);

    // What the hover timer does: opens the folder row the drag rests on once
    // it has rested there hoverDelayMs by the browser's clock.
    void timerCallback() override;

private:
    void updateDropTarget (const SourceDetails& details);
    void clearDropTarget();

    List list;
    juce::SparseSet<int> draggedRows;
    int dropRow = -1;
    int dropMode = dropNone;
    int hoverRow = -1; // the folder row the drag rests on, -1 when none
    juce::uint32 hoverStart = 0;
    bool mirroring = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListColumn)
};
