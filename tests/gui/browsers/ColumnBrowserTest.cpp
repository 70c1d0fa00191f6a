/*
 * Checks which columns a browser shows, how wide they are and what it paints, using in-memory
 * columns whose place in the tree is spelled out by a slash path. A test hands openColumn a
 * PathColumn; the browser relates it to the open ones through the overridden parent and descendant
 * questions and gets ancestors as further PathColumns. PathBrowser then reads the result back as
 * lists of paths and widths, left to right, to compare whole. Refreshes and change callbacks are
 * merely counted, so tests compare against a count taken beforehand.
 */
#include "gui/browsers/ColumnBrowser.h"
#include "gui/dialogs/DialogTestSupport.h"
#include <gtest/gtest.h>

namespace
{
// A column for a node named by a slash path ("r", "r/a", "r/a/b"), so the
// browser's opening rules can be watched without any files.
class PathColumn : public ColumnBrowser::Column
{
public:
    PathColumn (ColumnBrowser& browser, juce::String p, int minimum = 100)
        : Column (browser), path (std::move (p)), minimumWidth (minimum)
    {}

    bool isDescendantOf (Column* other) override
    {
        auto* o = dynamic_cast<PathColumn*> (other);
        // The added slash keeps "r/ab" from counting as below "r/a", and a path from being its own
        // descendant.
        return o != nullptr && path.startsWith (o->path + "/");
    }
    bool isChildOf (Column* other) override
    {
        auto* o = dynamic_cast<PathColumn*> (other);
        // With no slash upToLastOccurrenceOf returns the whole string, so without the last test
        // "r" would count as a child of "r".
        return o != nullptr && path.upToLastOccurrenceOf ("/", false, false) == o->path && path.contains ("/");
    }
    std::unique_ptr<Column> createParentColumn() override
    {
        // The chain ends here: without this check "r" would produce another "r" as its parent.
        if (! path.contains ("/"))
            return nullptr;
        // The minimum is not passed on, so created ancestors have the default of 100 whatever the
        // opened column asked for.
        return std::make_unique<PathColumn> (getOwner(), path.upToLastOccurrenceOf ("/", false, false));
    }
    int getMinimumWidth() override { return minimumWidth; }
    void refresh() override { ++refreshes; }

    const juce::String path;
    int minimumWidth;
    int refreshes = 0;
};

class PathBrowser : public ColumnBrowser
{
public:
    PathBrowser() { setSize (700, 300); }
    std::unique_ptr<Column> createRootColumn() override { return std::make_unique<PathColumn> (*this, "r"); }
    void columnsChanged() override { ++changes; }

    juce::StringArray paths() const
    {
        juce::StringArray list;
        // The static casts here and in the tests hold because root, ancestors and opened columns
        // are all PathColumns.
        for (int i = 0; i < getNumColumns(); ++i)
            list.add (static_cast<PathColumn*> (getColumn (i))->path);
        return list;
    }
    std::vector<int> widths() const
    {
        std::vector<int> list;
        for (int i = 0; i < getNumColumns(); ++i)
            list.push_back (getColumn (i)->getWidth());
        return list;
    }
    int changes = 0;
};

juce::StringArray list (std::initializer_list<const char*> items)
{
    juce::StringArray a;
    for (auto* s : items)
        a.add (s);
    return a;
}
} // namespace

TEST (ColumnBrowser, OpeningIntoAnEmptyBrowserBuildsTheWholeChainWithoutInheritedWidths)
{
    PathBrowser browser;
    browser.openColumn (std::make_unique<PathColumn> (browser, "r/a/b/c"));
    EXPECT_EQ (browser.paths(), list ({ "r", "r/a", "r/a/b", "r/a/b/c" }));
    EXPECT_EQ (browser.widths(), (std::vector<int> { 200, 200, 200, 200 }));
    EXPECT_EQ (browser.getTotalWidth(), 800);
    EXPECT_EQ (browser.getColumn (3)->getX(), 600);
    EXPECT_EQ (browser.getColumn (1)->getPreviousColumn(), browser.getColumn (0));
    EXPECT_EQ (browser.getColumn (1)->getNextColumn(), browser.getColumn (2));
    EXPECT_EQ (browser.getColumn (3)->getNextColumn(), nullptr);
}

// In the last case r/a/b, r/a/b/c and r/a/b/c/d close; r/a/y takes the 230 of r/a/b, while r/a/y/z
// starts at the usual 200.
TEST (ColumnBrowser, ReplacingDeeperColumnsInheritsTheLeftmostClosedWidth)
{
    struct Case
    {
        const char* opened;
        int minimum;
        juce::StringArray paths;
        std::vector<int> widths;
    };
    // Five open columns of widths 200, 210, 230, 240, 250; the third is 230 wide.
    const Case cases[] = {
        // Directly in the second column's node: columns 5, 4 and 3 close.
        { "r/a/x", 100, list ({ "r", "r/a", "r/a/x" }), { 200, 210, 230 } },
        // Never below its own minimum width.
        { "r/a/x", 300, list ({ "r", "r/a", "r/a/x" }), { 200, 210, 300 } },
        // Two levels below: the inserted ancestor inherits, the new column keeps its own.
        { "r/a/y/z", 100, list ({ "r", "r/a", "r/a/y", "r/a/y/z" }), { 200, 210, 230, 200 } },
    };

    for (const auto& c : cases)
    {
        PathBrowser browser;
        browser.openColumn (std::make_unique<PathColumn> (browser, "r/a/b/c/d"));
        int w = 200;
        // ++i runs before the width step, so i is already the next index: 20 is added on reaching
        // column 2, giving 210 + 20 = 230, and 10 otherwise.
        for (int i = 0; i < 5; ++i, w += (i == 2 ? 20 : 10))
            browser.getColumn (i)->setSize (w, browser.getColumn (i)->getHeight());
        ASSERT_EQ (browser.widths(), (std::vector<int> { 200, 210, 230, 240, 250 }));

        browser.openColumn (std::make_unique<PathColumn> (browser, c.opened, c.minimum));
        EXPECT_EQ (browser.paths(), c.paths) << c.opened;
        EXPECT_EQ (browser.widths(), c.widths) << c.opened;
    }
}

TEST (ColumnBrowser, ReopeningTheLastColumnOnlyRefreshesAndResetLeavesTheRootActive)
{
    PathBrowser browser;
    browser.openColumn (std::make_unique<PathColumn> (browser, "r/a"));
    auto* last = static_cast<PathColumn*> (browser.getLastColumn());
    const int before = last->refreshes, changesBefore = browser.changes;
    // Passes the plain pointer of a column the browser already holds; the same object must stay
    // last rather than be replaced.
    browser.openColumn (last);
    EXPECT_EQ (browser.paths(), list ({ "r", "r/a" }));
    EXPECT_EQ (browser.getLastColumn(), last);
    EXPECT_EQ (last->refreshes, before + 1);
    EXPECT_EQ (browser.changes, changesBefore + 1);

    browser.reset();
    EXPECT_EQ (browser.paths(), list ({ "r" }));
    EXPECT_TRUE (browser.getColumn (0)->isActive());
}

TEST (ColumnBrowser, GripDragStopsAtTheMinimumWidthAndEmptySpaceShowsAColumnBox)
{
    // Declared before the browser, so the browser is destroyed first, while its parent still
    // exists.
    dialogtest::StyledDesktop desktop;
    PathBrowser browser;
    desktop.addAndMakeVisible (browser);
    browser.openColumn (std::make_unique<PathColumn> (browser, "r/a/b"));
    auto* column = browser.getColumn (0);

    // Press inside the 7-pixel grip, drag 150 pixels to the left.
    const auto press = dialogtest::mouseEventAt (*column, { 196, 50 });
    column->mouseDown (press);
    // From x 196 to 46 would leave 200 - 150 = 50 pixels, below the column's minimum of 100, so
    // the width stops there and the next column moves up to x 100.
    column->mouseDrag (juce::MouseEvent (press.source, { 46.0f, 50.0f }, {}, 1.0f, 0, 0, 0, 0, column, column, press.eventTime,
                                         { 196.0f, 50.0f }, press.eventTime, 1, false));
    column->mouseUp (press);
    EXPECT_EQ (column->getWidth(), 100);
    EXPECT_EQ (browser.getColumn (1)->getX(), 100);

    // Columns of 100, 200 and 200 in a 700-pixel browser: the box fills the rest.
    juce::Image image (juce::Image::ARGB, browser.getWidth(), browser.getHeight(), true);
    {
        // The inner block ends the Graphics, and with it the drawing, before pixels are read.
        juce::Graphics g (image);
        // Calling paint directly draws the browser alone, without its child columns over it.
        browser.paint (g);
    }
    const auto fill = browser.findColour (0x0F003101);
    // The columns end at 100 + 200 + 200 = 500, so x 600 lies in the empty space and x 499 is the
    // last pixel of the third column's strip.
    EXPECT_EQ (image.getPixelAt (600, 100), fill);
    EXPECT_EQ (image.getPixelAt (499, 100), browser.findColour (0x0F003100));
}
