#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

// A row of columns, one per level of a hierarchy, scrolling sideways. Opening
// a column closes every column right of the deepest one it lies below and
// inserts the ancestors it is missing; the columns themselves decide how they
// relate, so the browser knows nothing of what it shows.
class ColumnBrowser : public juce::Viewport, public juce::DragAndDropContainer
{
public:
    class ListColumn;

    class Column : public juce::Component
    {
    public:
        static constexpr int gripWidth = 7;

        explicit Column (ColumnBrowser& owner);
        ~Column() override;

        // True when this column's node lies anywhere below the other's node.
        virtual bool isDescendantOf (Column* other) = 0;
        // True when this column's node lies directly in the other's node.
        virtual bool isChildOf (Column* other) = 0;
        // A column for the node that holds this one's; null at the root.
        virtual std::unique_ptr<Column> createParentColumn() { return nullptr; }
        virtual bool isResizable() { return true; }
        virtual int getPreferredWidth() { return 200; }
        virtual int getMinimumWidth() { return 100; }
        virtual void refresh() {}
        virtual void setActive (bool shouldBeActive) { active = shouldBeActive; }

        bool isActive() const noexcept { return active; }
        ColumnBrowser& getOwner() const noexcept { return owner; }
        Column* getPreviousColumn() const noexcept { return previous; }
        Column* getNextColumn() const noexcept { return next; }
        // The width less the resize grip, where the grip is drawn.
        int getDrawingWidth();

        // Set while one of the column's own handlers runs: a column closed then
        // is only hidden, and deleted once the handler has returned.
        bool isBusy() const noexcept { return busy > 0; }
        struct BusyScope
        {
            explicit BusyScope (Column& c) : column (c) { ++column.busy; }
            ~BusyScope() { --column.busy; }
            Column& column;
        };

        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

        // The rounded box every column draws behind its content.
        static void paintColumnBox (juce::Graphics& g, juce::Component& colourSource, juce::Rectangle<int> area);

    private:
        friend class ColumnBrowser;
        ColumnBrowser& owner;
        bool active = false;
        Column* previous = nullptr;
        Column* next = nullptr;
        bool resizing = false;
        int dragStartWidth = 0;
        int busy = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Column)
    };

    // Holds the columns side by side; each takes its height. The browser owns
    // the columns, so they are detached here, never deleted.
    class ViewportComponent : public juce::Component
    {
    public:
        ViewportComponent();
        ~ViewportComponent() override;
        void resized() override;
    };

    ColumnBrowser();
    ~ColumnBrowser() override;

    virtual std::unique_ptr<Column> createRootColumn() = 0;
    virtual void columnsChanged() {}

    // Only the root column stays, active.
    void reset();
    // Makes the column the deepest open one (taking ownership of a column not
    // yet open); it neither activates nor scrolls.
    void openColumn (Column* column);
    void openColumn (std::unique_ptr<Column> column) { openColumn (column.release()); }
    void addColumn (Column* column, int index);
    void closeAllColumns();
    void refreshColumns();
    void setActiveColumn (Column* column);
    void layoutColumns();
    void linkColumns();
    void scrollToColumn (Column* column);

    int getNumColumns() const noexcept { return columns.size(); }
    Column* getColumn (int index) const noexcept { return columns[index]; }
    Column* getLastColumn() const noexcept { return columns.getLast(); }
    int indexOfColumn (Column* column) const noexcept { return columns.indexOf (column); }
    int getTotalWidth() const noexcept { return totalWidth; }
    ViewportComponent& getContent() noexcept { return content; }

    // The list column from which the latest drag started, and one that had to
    // leave the row while its drag runs (kept hidden until the drop is done).
    void setDragSourceColumn (Column* column) noexcept { dragSourceColumn = column; }
    Column* getDragSourceColumn() const noexcept { return dragSourceColumn; }
    Column* getKeptColumn() const noexcept { return keptColumn.get(); }
    void deleteKeptColumn();

    // Milliseconds from some fixed start, by which a list column times the
    // rest of a drag over a folder; tests hand in their own clock.
    using Clock = std::function<juce::uint32()>;
    void setClock (Clock newClock) { clock = std::move (newClock); }
    juce::uint32 getTime() const { return clock(); }

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;

private:
    // Deletes the columns that left the row while busy.
    struct Reaper : public juce::AsyncUpdater
    {
        void handleAsyncUpdate() override { columns.clear(); }
        juce::OwnedArray<Column> columns;
    };

    void removeFromRow (Column* column);
    int getContentHeight();

    juce::Array<Column*> columns;
    ViewportComponent content;
    int totalWidth = 0;
    int scrollBarThickness = 0;
    Column* dragSourceColumn = nullptr;
    std::unique_ptr<Column> keptColumn;
    Reaper reaper;
    Clock clock { [] { return juce::Time::getMillisecondCounter(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColumnBrowser)
};
