// The list column as a drop target (the four drop modes and what each
// delivers), the hover that opens a folder during a drag, the column a drag
// came from kept until its drop, the click on the empty list and the double
// click that renames.
#include "gui/browsers/ListColumn.h"
#include "gui/dialogs/DialogTestSupport.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

namespace
{
// Rows named "0", "1", ...; the rows in `folders` are folders whose column
// is "<path>/<row>". Every callback is written into the browser's log.
class ModelColumn : public ColumnBrowser::ListColumn
{
public:
    ModelColumn (ColumnBrowser& browser, juce::String p, juce::Array<int> folderRows, bool inserts)
        : ListColumn (browser), path (std::move (p)), folders (std::move (folderRows)), insertsAllowed (inserts)
    {
        refresh();
    }

    bool isDescendantOf (Column* other) override
    {
        auto* o = dynamic_cast<ModelColumn*> (other);
        return o != nullptr && path.startsWith (o->path + "/");
    }
    bool isChildOf (Column* other) override
    {
        auto* o = dynamic_cast<ModelColumn*> (other);
        return o != nullptr && path.upToLastOccurrenceOf ("/", false, false) == o->path && path.contains ("/");
    }

    int getNumItems() override { return 6; }
    juce::String getItemText (int row) override { return juce::String (row); }
    bool isFolder (int row) override { return folders.contains (row); }
    std::unique_ptr<Column> createColumnForItem (int row) override
    {
        if (! isFolder (row))
            return nullptr;
        return std::make_unique<ModelColumn> (getOwner(), path + "/" + juce::String (row), folders, insertsAllowed);
    }
    bool canRenameItem (int row) override { return row != 5; }
    bool canDropOnItem (ListColumn*, int row) override { return isFolder (row); }
    bool canInsertBefore (ListColumn*, int) override { return insertsAllowed; }
    bool canInsertAfter (ListColumn*, int) override { return insertsAllowed; }

    void itemOpened (int row) override { log ("open " + juce::String (row)); }
    void renameItem (int row, const juce::String& name) override { log ("rename " + juce::String (row) + " " + name); }
    void backgroundClicked() override { log ("background"); }
    void itemsDropped (ListColumn* s) override { log ("into" + from (s)); }
    void itemsDroppedOnItem (ListColumn* s, int row) override { log ("on " + juce::String (row) + from (s)); }
    void itemsInsertedBefore (ListColumn* s, int row) override { log ("before " + juce::String (row) + from (s)); }
    void itemsInsertedAfter (ListColumn* s, int row) override { log ("after " + juce::String (row) + from (s)); }

    const juce::String path;

private:
    juce::String from (ListColumn* source) const
    {
        auto* s = dynamic_cast<ModelColumn*> (source);
        return " from " + (s != nullptr ? s->path : juce::String ("?"));
    }
    void log (const juce::String& event);

    juce::Array<int> folders;
    bool insertsAllowed;
};

class ModelBrowser : public ColumnBrowser
{
public:
    explicit ModelBrowser (bool inserts) : insertsAllowed (inserts)
    {
        setLookAndFeel (&lookAndFeel);
        setSize (900, 300);
        reset();
    }
    ~ModelBrowser() override
    {
        closeAllColumns();
        setLookAndFeel (nullptr);
    }

    std::unique_ptr<Column> createRootColumn() override
    {
        return std::make_unique<ModelColumn> (*this, "r", juce::Array<int> { 0, 1, 3 }, insertsAllowed);
    }

    ModelColumn& column (int index) { return *dynamic_cast<ModelColumn*> (getColumn (index)); }
    juce::StringArray paths()
    {
        juce::StringArray list;
        for (int i = 0; i < getNumColumns(); ++i)
            list.add (column (i).path);
        return list;
    }
    juce::String takeLog()
    {
        const auto text = events.joinIntoString ("|");
        events.clear();
        return text;
    }

    // Drag details as the framework hands them to a column: a position in
    // that column, the list a drag started from.
    static juce::DragAndDropTarget::SourceDetails drag (ColumnBrowser::ListColumn& source, juce::Point<int> at,
                                                        const juce::var& description = "ListColumn")
    {
        return { description, &source.getList(), at };
    }
    // The point `into` pixels down into the row of the column (list at 4, 4).
    static juce::Point<int> rowPoint (int row, int into) { return { 40, 4 + row * ColumnBrowser::ListColumn::rowHeight + into }; }

    juce::StringArray events;

private:
    DefaultLookAndFeel lookAndFeel;
    bool insertsAllowed;
};

void ModelColumn::log (const juce::String& event) { static_cast<ModelBrowser&> (getOwner()).events.add (path + ": " + event); }

juce::MouseEvent mouseEventOn (juce::Component& c, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             {},
             {},
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &c,
             &c,
             now,
             {},
             now,
             clicks,
             false };
}
} // namespace

TEST (ListColumn, TheDropModeFollowsThePointerAndTheDropDeliversIt)
{
    // Rows 0, 1 and 3 are folders; a row is 20 pixels high.
    struct Case
    {
        bool inserts;
        int row, into;
        int mode;
        const char* delivered;
    };
    const Case cases[] = {
        { true, 1, 3, 3, "before 1" }, // near a folder's top edge
        { true, 1, 10, 2, "on 1" }, // in its middle
        { true, 1, 17, 4, "after 1" }, // near its bottom edge
        { true, 2, 9, 3, "before 2" }, // a leaf: its upper half inserts before it
        { true, 2, 10, 4, "after 2" }, // and its lower half after it
        { false, 2, 10, 1, "into" }, // no inserting: a leaf takes the drop into the column
        { false, 3, 1, 2, "on 3" }, // a folder still takes it, even at its edge
        { false, 7, 10, 1, "into" }, // below the last row
        { true, 7, 10, 1, "into" },
    };
    for (const auto& c : cases)
    {
        ModelBrowser browser (c.inserts);
        auto& target = browser.column (0);
        target.selectItem (0); // opens r/0, the drag's source
        auto& source = browser.column (1);
        ASSERT_EQ (source.path, "r/0");
        browser.takeLog();

        const auto where =
            juce::String (c.inserts ? "inserting " : "") + "row " + juce::String (c.row) + " +" + juce::String (c.into);
        target.itemDragEnter (ModelBrowser::drag (source, ModelBrowser::rowPoint (c.row, c.into)));
        EXPECT_EQ (target.getDropMode(), c.mode) << where;
        EXPECT_EQ (target.getDropRow(), c.row < 6 ? c.row : -1) << where;

        target.itemDropped (ModelBrowser::drag (source, ModelBrowser::rowPoint (c.row, c.into)));
        EXPECT_EQ (browser.takeLog(), juce::String ("r: ") + c.delivered + " from r/0") << where;
        EXPECT_EQ (target.getDropMode(), 0) << where;
        EXPECT_EQ (target.getDropRow(), -1) << where;
    }
}

TEST (ListColumn, OnlyListDragsOfTheSameBrowserAreTakenAndLeavingClearsTheTarget)
{
    ModelBrowser browser (true), other (true);
    auto& target = browser.column (0);
    EXPECT_TRUE (target.isInterestedInDragSource (ModelBrowser::drag (target, {})));
    EXPECT_FALSE (target.isInterestedInDragSource (ModelBrowser::drag (other.column (0), {})));
    EXPECT_FALSE (target.isInterestedInDragSource (ModelBrowser::drag (target, {}, "ListColumn ")));
    EXPECT_FALSE (target.isInterestedInDragSource ({ "ListColumn", &target, {} })); // not a list

    target.itemDragEnter (ModelBrowser::drag (target, ModelBrowser::rowPoint (1, 10)));
    ASSERT_EQ (target.getDropMode(), 2);
    // Outside the list the target stays as it was; leaving the column clears it.
    target.itemDragMove (ModelBrowser::drag (target, { 1, 1 }));
    EXPECT_EQ (target.getDropMode(), 2);
    target.itemDragExit (ModelBrowser::drag (target, ModelBrowser::rowPoint (1, 10)));
    EXPECT_EQ (target.getDropMode(), 0);
    EXPECT_EQ (target.getDropRow(), -1);
    target.timerCallback(); // as a timer still running would
    EXPECT_EQ (browser.getNumColumns(), 1) << "the hover ended with the drag";
}

TEST (ListColumn, AFolderUnderTheDragOpensAfterHalfASecondOfRest)
{
    ModelBrowser browser (false);
    // A hand-wound clock: the hover timer is driven by calling its callback,
    // as the message loop would once the interval has passed.
    juce::uint32 now = 1000;
    browser.setClock ([&now] { return now; });
    auto& target = browser.column (0);
    auto& source = target; // dragging rows of the same column
    const auto rest = [&] (juce::uint32 ms) {
        now += ms;
        target.timerCallback();
    };
    browser.takeLog();

    target.itemDragEnter (ModelBrowser::drag (source, ModelBrowser::rowPoint (1, 10)));
    rest (200);
    // Moving within the same folder row keeps the count going.
    target.itemDragMove (ModelBrowser::drag (source, ModelBrowser::rowPoint (1, 12)));
    rest (299);
    EXPECT_EQ (browser.getNumColumns(), 1) << "opened before the half second";
    rest (1);
    EXPECT_EQ (browser.paths(), juce::StringArray ({ "r", "r/1" }));
    EXPECT_TRUE (browser.takeLog().contains ("r: open 1"));

    // Another folder row starts the half second again.
    target.itemDragMove (ModelBrowser::drag (source, ModelBrowser::rowPoint (3, 10)));
    rest (499);
    EXPECT_EQ (browser.paths(), juce::StringArray ({ "r", "r/1" })) << "opened before the half second";
    rest (1);
    EXPECT_EQ (browser.paths(), juce::StringArray ({ "r", "r/3" }));
    EXPECT_EQ (target.getSelectedItems().size(), 1);
    EXPECT_EQ (target.getSelectedItems()[0], 3);
    EXPECT_TRUE (target.isActive());
    EXPECT_TRUE (browser.takeLog().contains ("r: open 3"));

    // It opens once, and a leaf row starts no timer.
    rest (600);
    target.itemDragMove (ModelBrowser::drag (source, ModelBrowser::rowPoint (2, 10)));
    rest (600);
    EXPECT_EQ (browser.takeLog(), "");
    EXPECT_EQ (browser.paths(), juce::StringArray ({ "r", "r/3" }));

    // The real timer, on the browser's own clock, opens it too.
    browser.setClock ([] { return juce::Time::getMillisecondCounter(); });
    target.itemDragMove (ModelBrowser::drag (source, ModelBrowser::rowPoint (1, 10)));
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return browser.paths() == juce::StringArray ({ "r", "r/1" }); }));
}

TEST (ListColumn, ABackgroundClickClosesTheColumnsRightOfItAndClearsItsSelection)
{
    ModelBrowser browser (false);
    browser.column (0).selectItem (1);
    browser.column (1).selectItem (3);
    browser.column (2).selectItem (0);
    ASSERT_EQ (browser.paths(), juce::StringArray ({ "r", "r/1", "r/1/3", "r/1/3/0" }));
    browser.takeLog();

    auto& second = browser.column (1);
    second.getList().backgroundClicked (mouseEventOn (second.getList(), 1));
    testsupport::pumpMessages (20);
    EXPECT_EQ (browser.paths(), juce::StringArray ({ "r", "r/1" }));
    EXPECT_TRUE (second.getSelectedItems().isEmpty());
    EXPECT_EQ (browser.column (0).getSelectedItems()[0], 1);
    EXPECT_EQ (browser.takeLog(), "r/1: background");
}

TEST (ListColumn, ADoubleClickRenamesOnlyTheOneSelectedRow)
{
    ModelBrowser browser (false);
    auto& column = browser.column (0);
    auto& list = column.getList();
    const auto editorShown = [&] (int row) {
        auto* item = dynamic_cast<ColumnBrowser::ListColumn::ItemComponent*> (list.getComponentForRowNumber (row));
        return item != nullptr && item->getTextInput().getEditor() != nullptr && item->getTextInput().getEditor()->isVisible();
    };

    // Two rows selected, a row not selected, a row the model will not rename: nothing.
    list.selectRow (1);
    list.selectRow (2, true, false);
    list.listBoxItemDoubleClicked (2, mouseEventOn (list, 2));
    list.selectRow (4);
    list.listBoxItemDoubleClicked (2, mouseEventOn (list, 2));
    list.selectRow (5);
    list.listBoxItemDoubleClicked (5, mouseEventOn (list, 2));
    for (int row = 0; row < 6; ++row)
        EXPECT_FALSE (editorShown (row)) << row;

    list.selectRow (4);
    browser.takeLog();
    list.listBoxItemDoubleClicked (4, mouseEventOn (list, 2));
    ASSERT_TRUE (editorShown (4));
    auto* editor =
        dynamic_cast<ColumnBrowser::ListColumn::ItemComponent*> (list.getComponentForRowNumber (4))->getTextInput().getEditor();
    editor->setText ("Renamed", true);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    testsupport::pumpMessages (20);
    EXPECT_EQ (browser.takeLog(), "r: rename 4 Renamed");
}

// A real drag with the pointer, under an X server: resting on a folder of
// another column opens it, which closes the very column the drag came from;
// that column is kept (hidden) until the drop has been delivered with it.
TEST (ListColumnUnderX, TheColumnADragCameFromIsKeptUntilTheDropAndThenDeleted)
{
    if (! dialogtest::prepareXServer())
        GTEST_SKIP() << "needs an X display";
    if (std::system ("command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh)";

    ModelBrowser browser (false);
    browser.setBounds (100, 100, 900, 300);
    browser.addToDesktop (0);
    browser.setVisible (true);
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return browser.isShowing(); }));
    browser.column (0).selectItem (1);
    ASSERT_EQ (browser.paths(), juce::StringArray ({ "r", "r/1" }));
    juce::Component::SafePointer<juce::Component> source (&browser.column (1));
    testsupport::pumpMessages (100);

    const auto pointer = [] (const char* action, juce::Point<int> at) {
        const auto command = juce::String ("xdotool mousemove ") + juce::String (at.x) + " " + juce::String (at.y)
                             + (juce::String (action).isEmpty() ? "" : juce::String (" ") + action + " 1");
        EXPECT_EQ (std::system (command.toRawUTF8()), 0) << command;
        testsupport::pumpMessages (60);
    };
    const auto onScreen = [&] (int column, int row) {
        return browser.column (column).getScreenPosition() + ModelBrowser::rowPoint (row, 10);
    };

    // Row 2 (a leaf) of r/1, dragged onto folder row 3 of the first column.
    const auto from = onScreen (1, 2), to = onScreen (0, 3);
    pointer ("mousedown", from);
    for (int step = 1; step <= 8; ++step)
        pointer ("", from + (to - from) * step / 8);
    ASSERT_TRUE (browser.isDragAndDropActive());
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return browser.paths() == juce::StringArray ({ "r", "r/3" }); }));
    EXPECT_EQ (browser.getKeptColumn(), source.getComponent());
    ASSERT_NE (source.getComponent(), nullptr);
    EXPECT_FALSE (source->isVisible());
    browser.takeLog();

    pointer ("mouseup", to);
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return source == nullptr; }));
    EXPECT_EQ (browser.getKeptColumn(), nullptr);
    EXPECT_EQ (browser.takeLog(), "r: on 3 from r/1");
    // The drag image fades out in a window of its own; it must be gone
    // before the framework shuts down.
    testsupport::pumpMessages (400);
    browser.removeFromDesktop();
}
