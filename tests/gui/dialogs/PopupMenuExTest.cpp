/*
 * Drives PopupMenuEx on a test desktop and checks window geometry, hovering, selection, dismissal,
 * ticks, copying, moving and painting. A test builds a menu, calls show() against a target
 * component, then sends mouse moves and presses at points that entryPoint() derives from a
 * window's bounds. Submenus open and listeners are told only later, so the tests pump messages
 * before they look at the outcome. popup() and window() reach into the component that show()
 * creates; it is gone again once a choice or a dismissal has been delivered.
 */
#include "DialogTestSupport.h"
#include "gui/dialogs/PopupMenuEx.h"
#include "support/TestSupport.h"

using dialogtest::TestDesktop;

namespace
{
// Keeps the arguments of each call in its own lists. With a shared log it also appends its tag
// there, so that the order between several recorders can be compared; without one, log stays null
// and only the lists fill.
struct Recorder : PopupMenuEx::Listener
{
    explicit Recorder (std::vector<juce::String>* sharedLog = nullptr, juce::String tag = {})
        : log (sharedLog), name (std::move (tag))
    {}

    void popupMenuItemSelected (PopupMenuEx* menu, int itemId) override
    {
        selections.push_back ({ menu, itemId });
        if (log != nullptr)
            log->push_back (name + " selected");
    }
    void popupMenuDismissed (PopupMenuEx* menu) override
    {
        dismissals.push_back (menu);
        if (log != nullptr)
            log->push_back (name + " dismissed");
    }

    std::vector<std::pair<PopupMenuEx*, int>> selections;
    std::vector<PopupMenuEx*> dismissals;
    std::vector<juce::String>* log;
    juce::String name;
};

// Gives the width a menu window should have: the widest name in the menu's font, rounded once at
// the end, plus 36. A widest name of 70.4 gives 70 + 36 = 106. The caller has to pass the widest
// name of the level, or all of them.
int expectedWidth (std::initializer_list<const char*> names)
{
    const juce::Font font ("Tahoma", 13.0f, juce::Font::plain);
    float widest = 0.0f;
    for (auto* n : names)
        widest = juce::jmax (widest, font.getStringWidthFloat (n));
    return juce::roundToInt (widest) + 36;
}

// A point inside entry i of a shown window, in the Desktop's coordinates.
juce::Point<int> entryPoint (PopupMenuEx::Window& w, int i)
{
    // With rows of 16, entry 0 is hit at y 14 and entry 1 at y 30. An x of 10 lies inside even a
    // window with no text, which is 36 wide.
    return w.getBounds().getPosition() + juce::Point<int> (10, 6 + PopupMenuEx::itemHeight * i + 8);
}

class PopupMenuExTest : public ::testing::Test
{
protected:
    PopupMenuExTest()
    {
        desktop.addAndMakeVisible (target);
        target.setBounds (20, 20, 100, 20);
    }

    PopupMenuEx::PopupMenuComponent& popup (PopupMenuEx& m)
    {
        auto* p = m.getPopupComponent();
        EXPECT_NE (p, nullptr);
        return *p;
    }

    // Index 0 is the root menu's window, index 1 the submenu opened from it. The reference is good
    // only while that level stays open.
    PopupMenuEx::Window& window (PopupMenuEx& m, int index) { return *popup (m).getWindow (index); }

    TestDesktop desktop { 400, 300 };
    juce::Component target;
};

TEST_F (PopupMenuExTest, WindowMeasuresWidestNamePlus36ByRowsOf16)
{
    PopupMenuEx menu;
    menu.addItem (1, "Short", true);
    menu.addItem (2, "A much longer entry name", true);
    menu.addItem (3, "Mid entry", false);
    menu.show (&target, {}, PopupMenuEx::placementBelow);

    auto& w = window (menu, 0);
    EXPECT_EQ (w.getWidth(), expectedWidth ({ "Short", "A much longer entry name", "Mid entry" }));
    // Three rows of 16 and 8 more make 56. A menu without entries still opens, and its window
    // keeps just the 8.
    EXPECT_EQ (w.getHeight(), 16 * 3 + 8);
    // Below the target, at its left edge; the cover fills the Desktop without dimming it.
    EXPECT_EQ (w.getPosition(), juce::Point<int> (20, 40));
    EXPECT_EQ (popup (menu).getBounds(), desktop.getLocalBounds());
    EXPECT_FALSE (popup (menu).isBackgroundDimmed());

    PopupMenuEx empty;
    empty.show (&target, {}, PopupMenuEx::placementBelow);
    EXPECT_EQ (window (empty, 0).getHeight(), 8);
}

TEST_F (PopupMenuExTest, MenusStayInsideTheEditorAtItsEdges)
{
    PopupMenuEx menu;
    for (int i = 1; i <= 4; ++i)
        menu.addItem (i, "Entry number " + juce::String (i), true);
    // One name is measured for all four, which differ in their last digit only; this holds as long
    // as the font's digits are equally wide.
    const int w = expectedWidth ({ "Entry number 1" });
    const int h = 16 * 4 + 8;

    struct Case
    {
        juce::Rectangle<int> target;
        juce::Point<int> expected;
    };
    const Case cases[] = {
        { { 380, 10, 20, 20 }, { 400 - w, 30 } }, // right edge: ends at the editor's right edge
        { { 10, 280, 50, 20 }, { 10, 300 - h + 24 } }, // bottom: up by its height less 24
        { { -30, 100, 50, 20 }, { 0, 120 } }, // left of the editor: starts at 0
        { { 390, 290, 10, 10 }, { 400 - w, 300 - h + 24 } }, // the corner
    };
    for (const auto& c : cases)
    {
        // The menu is shown again while its last popup is still up, so the window is fetched anew
        // after each show() and no reference to it is kept.
        target.setBounds (c.target);
        menu.show (&target, {}, PopupMenuEx::placementBelow);
        EXPECT_EQ (window (menu, 0).getPosition(), c.expected) << c.target.toString();
        EXPECT_EQ (window (menu, 0).getWidth(), w);
    }

    // An explicit area of the target anchors the menu instead of the whole target.
    target.setBounds (100, 100, 50, 20);
    // The area is relative to the target: 100 + 10 gives x 110, and 100 + 5 + 10, the area's lower
    // edge, gives y 115.
    menu.show (&target, { 10, 5, 20, 10 }, PopupMenuEx::placementBelow);
    EXPECT_EQ (window (menu, 0).getPosition(), juce::Point<int> (110, 115));
    // Beside the anchor: to its right, or to its left where the right is too narrow.
    menu.show (&target, {}, PopupMenuEx::placementBeside);
    EXPECT_EQ (window (menu, 0).getPosition(), juce::Point<int> (150, 100));
    target.setBounds (300, 100, 50, 20);
    menu.show (&target, {}, PopupMenuEx::placementBeside);
    // The target ends at 350 and leaves 50 pixels on its right, too few for this menu, so the menu
    // ends where the target begins, at 300.
    EXPECT_EQ (window (menu, 0).getPosition(), juce::Point<int> (300 - w, 100));
}

TEST_F (PopupMenuExTest, SubmenuChoiceReachesTheRootListenersWithTheRoot)
{
    // Built from the inside out, because addSubMenu() copies a menu passed by name: an entry added
    // to sub after that would not show up in root.
    PopupMenuEx inner;
    inner.addItem (31, "Deep", true);
    PopupMenuEx sub;
    sub.addItem (21, "Sub one", true);
    sub.addItem (22, "Sub two", true);
    sub.addSubMenu ("Deeper", inner);
    PopupMenuEx root;
    root.addItem (1, "Plain", true);
    root.addSubMenu ("More", sub);

    std::vector<juce::String> log;
    Recorder first (&log, "first"), second (&log, "second");
    root.addListener (&first);
    root.addListener (&second);
    root.addListener (&second); // only once

    target.setBounds (300, 20, 80, 20); // the submenu has no room on the right
    root.show (&target, {}, PopupMenuEx::placementBelow);
    auto& rootWindow = window (root, 0);

    // Entry 1 is "More". The move only starts the wait for the submenu, so the window count is
    // still 1 straight after it.
    dialogtest::moveTo (desktop, entryPoint (rootWindow, 1));
    EXPECT_EQ (popup (root).getNumWindows(), 1); // not before the delay
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return popup (root).getNumWindows() == 2; }));
    auto& subWindow = window (root, 1);
    // The window shows the copy held by root's entry, not the local sub, so the comparison has to
    // go through the entry.
    EXPECT_EQ (&subWindow.getMenu(), root.getItem (1)->subMenu.get());
    EXPECT_EQ (subWindow.getMenu().getDepth(), 1);
    // Opened to the left of its parent, level with the entry that opened it.
    EXPECT_EQ (subWindow.getX(), rootWindow.getX() - 5 - subWindow.getWidth());
    EXPECT_EQ (subWindow.getY(), rootWindow.getY() + 16);

    // Entry 1 of the submenu is "Sub two", whose id 22 is expected below.
    dialogtest::pressAt (desktop, entryPoint (subWindow, 1));
    EXPECT_TRUE (first.selections.empty()); // delivered later, never inside the mouse handler
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! first.selections.empty(); }));
    ASSERT_EQ (first.selections.size(), 1u);
    // Listeners hear the root together with the id of an entry one level down, so a listener added
    // to the root alone learns of choices at deeper levels too.
    EXPECT_EQ (first.selections[0].first, &root);
    EXPECT_EQ (first.selections[0].second, 22);
    ASSERT_EQ (second.selections.size(), 1u);
    // The listener added last is called first, and second appears once although it was added
    // twice.
    EXPECT_EQ (log, (std::vector<juce::String> { "second selected", "first selected" }));
    EXPECT_EQ (root.getPopupComponent(), nullptr);
    // With the cover gone the desktop itself is hit again. rootWindow and subWindow belonged to
    // the old popup and must not be used from here on.
    EXPECT_EQ (desktop.getComponentAt (juce::Point<int> (5, 5)), &desktop);

    // The popup is made afresh: the same menu shows again.
    root.show (&target, {}, PopupMenuEx::placementBelow);
    EXPECT_EQ (popup (root).getNumWindows(), 1);
}

TEST_F (PopupMenuExTest, HoveringOpensAndClosesLevelsAfterTheDelayOnly)
{
    PopupMenuEx subA, subB;
    subA.addItem (11, "A1", true);
    subB.addItem (12, "B1", true);
    PopupMenuEx root;
    root.addItem (1, "Plain", true);
    root.addSubMenu ("Sub A", subA);
    root.addSubMenu ("Sub B", subB);
    root.show (&target, {}, PopupMenuEx::placementBelow);
    auto& rootWindow = window (root, 0);

    // Resting on a submenu entry for less than the delay and moving on opens nothing.
    dialogtest::moveTo (desktop, entryPoint (rootWindow, 1));
    dialogtest::moveTo (desktop, entryPoint (rootWindow, 0));
    // This wait has to be longer than the hover delay, or a submenu opened by a timer left running
    // would go unnoticed.
    testsupport::pumpMessages (250);
    EXPECT_EQ (popup (root).getNumWindows(), 1);

    dialogtest::moveTo (desktop, entryPoint (rootWindow, 1));
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return popup (root).getNumWindows() == 2; }));
    // A sibling submenu replaces the open one.
    dialogtest::moveTo (desktop, entryPoint (rootWindow, 2));
    // Two windows are open before and after the swap, so counting them would prove nothing; the
    // wait asks which menu the second window shows.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return &window (root, 1).getMenu() == root.getItem (2)->subMenu.get(); }));
    EXPECT_EQ (popup (root).getNumWindows(), 2);
    // An ordinary entry of the parent closes the deeper level.
    dialogtest::moveTo (desktop, entryPoint (rootWindow, 0));
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return popup (root).getNumWindows() == 1; }));
}

TEST_F (PopupMenuExTest, DisabledEntriesAndTheStripBelowDeliverNothing)
{
    PopupMenuEx sub;
    sub.addItem (21, "In sub", true);
    PopupMenuEx root;
    root.addItem (1, "Enabled", true);
    root.addItem (2, "Disabled", false);
    root.addSubMenu ("Sub", sub);
    Recorder recorder;
    root.addListener (&recorder);
    root.show (&target, {}, PopupMenuEx::placementBelow);
    auto& rootWindow = window (root, 0);

    dialogtest::pressAt (desktop, entryPoint (rootWindow, 1));
    dialogtest::pressAt (desktop, entryPoint (rootWindow, 2)); // a submenu entry only opens it
    // Two pixels above the window's lower edge, which is below the last row.
    dialogtest::pressAt (desktop, rootWindow.getBounds().getBottomLeft() + juce::Point<int> (10, -2));
    // Choices are delivered through the message loop, so an empty list proves something only after
    // messages have been pumped.
    testsupport::pumpMessages (60);
    EXPECT_TRUE (recorder.selections.empty());
    EXPECT_TRUE (recorder.dismissals.empty());
    EXPECT_NE (root.getPopupComponent(), nullptr);

    // Changed while the menu is open: the call reaches into the submenu, the entry leading there
    // drops hasEnabledItems, and a press on the row already on screen delivers nothing.
    root.setAllItemsEnabled (false);
    EXPECT_FALSE (root.getItem (0)->enabled);
    EXPECT_FALSE (root.getItem (2)->hasEnabledItems);
    EXPECT_FALSE (root.getItem (2)->subMenu->getItem (0)->enabled);
    dialogtest::pressAt (desktop, entryPoint (rootWindow, 0));
    testsupport::pumpMessages (60);
    EXPECT_TRUE (recorder.selections.empty());

    root.setAllItemsEnabled (true);
    EXPECT_TRUE (root.getItem (2)->hasEnabledItems);
    dialogtest::pressAt (desktop, entryPoint (rootWindow, 0));
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return recorder.selections.size() == 1; }));
    EXPECT_EQ (recorder.selections[0].second, 1);
}

TEST_F (PopupMenuExTest, PressOutsideDismissesToEveryListenerLastFirst)
{
    PopupMenuEx menu;
    menu.addItem (1, "One", true);
    std::vector<juce::String> log;
    Recorder a (&log, "a"), b (&log, "b"), c (&log, "c");
    for (auto* r : { &a, &b, &c })
        menu.addListener (r);
    // Taken out of the middle, so the order of the two that remain is tested as well: c was added
    // last and hears first.
    menu.removeListener (&b);
    menu.show (&target, {}, PopupMenuEx::placementBelow);

    // The point lies outside the menu's window but on the cover, which fills the desktop. The
    // cover therefore takes the press, and nothing beneath it does.
    EXPECT_EQ (dialogtest::pressAt (desktop, { 390, 290 }), menu.getPopupComponent());
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return log.size() == 2; }));
    EXPECT_EQ (log, (std::vector<juce::String> { "c dismissed", "a dismissed" }));
    EXPECT_EQ (a.dismissals[0], &menu);
    EXPECT_EQ (menu.getPopupComponent(), nullptr);
}

TEST (PopupMenuEx, TicksReachEveryLevelAndMarkTheWayToThem)
{
    PopupMenuEx deep;
    deep.addItem (5, "Five deep", true);
    deep.addItem (6, "Six", true);
    PopupMenuEx sub;
    sub.addItem (7, "Seven", true);
    sub.addSubMenu ("Deep", deep);
    PopupMenuEx root;
    root.addItem (5, "Five", true);
    root.addItem (8, "Eight", true);
    root.addSubMenu ("Sub", sub);
    root.addSubMenu ("Other", PopupMenuEx());

    // 8 is ticked first so that the next call has something to clear. With true as its last
    // argument, that call ticks both entries with id 5, at the root and two levels down, and takes
    // the tick from 8.
    root.setItemTicked (8, true, false);
    root.setItemTicked (5, true, true);
    EXPECT_TRUE (root.getItem (0)->ticked);
    EXPECT_FALSE (root.getItem (1)->ticked);
    auto* subEntry = root.getItem (2);
    auto* deepEntry = subEntry->subMenu->getItem (1);
    EXPECT_TRUE (deepEntry->subMenu->getItem (0)->ticked);
    EXPECT_FALSE (deepEntry->subMenu->getItem (1)->ticked);
    // The mark is set on the whole way from the root to the deep entry, not just on the entry
    // directly above it.
    EXPECT_TRUE (subEntry->containsTickedItem);
    EXPECT_TRUE (deepEntry->containsTickedItem);
    // A submenu without entries has neither a ticked nor an enabled one, so both marks are false.
    EXPECT_FALSE (root.getItem (3)->containsTickedItem);
    EXPECT_FALSE (root.getItem (3)->hasEnabledItems);

    // findItem: depth first, never a submenu entry.
    EXPECT_EQ (root.findItem (5), root.getItem (0));
    EXPECT_EQ (root.findItem (6), deepEntry->subMenu->getItem (1));
    EXPECT_EQ (root.findItem (-1), nullptr);
    EXPECT_EQ (root.findItem (99), nullptr);
}

TEST (PopupMenuEx, CopyIsDeepWithoutListenersAndNotShown)
{
    PopupMenuEx sub;
    sub.addItem (2, "Two", true);
    PopupMenuEx original;
    original.roundTickMarks = false;
    original.tickMarksOnRight = false;
    original.addItemWithLabel (1, "One", "Label one");
    original.addSubMenu ("Sub", sub);
    Recorder recorder;
    original.addListener (&recorder);

    PopupMenuEx copy (original);
    EXPECT_FALSE (copy.roundTickMarks);
    EXPECT_FALSE (copy.tickMarksOnRight);
    EXPECT_EQ (copy.findItem (1)->displayText, "Label one");
    EXPECT_EQ (copy.findItem (1)->name, "One");
    // An entry in the copied submenu has to name that submenu as its menu; a pointer taken over as
    // it was would lead back into the original.
    EXPECT_EQ (copy.findItem (2)->menu, copy.getItem (1)->subMenu.get());
    EXPECT_EQ (copy.getPopupComponent(), nullptr);

    // Renaming in the copy must leave the original alone, which shows that submenus are copied and
    // not shared.
    copy.findItem (2)->name = "Changed";
    EXPECT_EQ (original.findItem (2)->name, "Two");

    PopupMenuEx assigned;
    assigned.addItem (9, "Nine", true);
    assigned = original;
    // Assignment replaces the old entries: "One" and "Sub" remain, and "Nine" is gone.
    EXPECT_EQ (assigned.getNumItems(), 2);
    EXPECT_EQ (assigned.findItem (9), nullptr);

    // Neither copy tells the original's listener anything.
    TestDesktop desktop;
    for (auto* m : { &copy, &assigned })
    {
        // Entry 0 is chosen in each copy. Had the listener list been copied along, recorder would
        // now receive a selection.
        m->show (&desktop, {}, PopupMenuEx::placementBelow);
        dialogtest::pressAt (desktop, entryPoint (*m->getPopupComponent()->getWindow (0), 0));
    }
    testsupport::pumpMessages (60);
    EXPECT_TRUE (recorder.selections.empty());
}

// Every entry with its level, flags and the menu it says it belongs to.
juce::String describe (const PopupMenuEx& menu)
{
    // A menu called deep at depth 2 with its tick marks on the left starts as "deep@2l[". An entry
    // gets "!" when its menu pointer is not the menu that holds it, which is how a pointer left
    // stale by a move shows up. Submenus are described recursively, right after their entry.
    juce::String text = menu.getName() + "@" + juce::String (menu.getDepth()) + (menu.tickMarksOnRight ? "r" : "l") + "[";
    for (int i = 0; i < menu.getNumItems(); ++i)
    {
        const auto* item = menu.getItem (i);
        text << item->itemId << ":" << item->name << "/" << item->displayText << (item->ticked ? "T" : "")
             << (item->enabled ? "E" : "") << (item->containsTickedItem ? "t" : "") << (item->hasEnabledItems ? "e" : "")
             << (item->menu == &menu ? "" : "!");
        if (item->isSubMenu())
            text << describe (*item->subMenu);
        text << " ";
    }
    return text + "]";
}

TEST (PopupMenuEx, MovedEntriesEndUpAsCopiedOnes)
{
    // Built in place: returning a menu would copy it and mend what a move broke.
    const auto build = [] (PopupMenuEx& root, bool move) {
        // Both ways make the same calls and differ only in moving or copying, so any difference
        // between the descriptions comes from the move.
        PopupMenuEx deep ("deep"), sub ("sub");
        deep.tickMarksOnRight = false;
        deep.addItem (5, "Five", true);
        deep.addItem (6, "Six", false);
        sub.addItemWithLabel (7, "Seven", "Label seven");
        move ? sub.addSubMenu ("Deep", std::move (deep)) : sub.addSubMenu ("Deep", deep);
        move ? root.addSubMenu ("Sub", std::move (sub)) : root.addSubMenu ("Sub", sub);
        // A menu that was moved from is left empty; one that was copied keeps its two entries.
        EXPECT_EQ (deep.getNumItems(), move ? 0 : 2);
        EXPECT_EQ (sub.getNumItems(), move ? 0 : 2);
        // Ticked only after the tree is joined, so the call has to find its way through the moved
        // entries to id 5.
        root.setItemTicked (5, true, true);
    };
    PopupMenuEx copied ("root"), moved ("root");
    build (copied, false);
    build (moved, true);
    EXPECT_EQ (describe (moved), describe (copied));
    // deep joined sub before sub joined root, so its depth was 1 at first and had to be raised to
    // 2 when sub went in.
    EXPECT_TRUE (describe (moved).contains ("deep@2l"));

    PopupMenuEx target ("target");
    target.addItem (9, "Nine", true);
    PopupMenuEx source ("root");
    build (source, true);
    target = std::move (source);
    // The description begins with the menu's name, so target must have taken over "root" as well
    // as the entries.
    EXPECT_EQ (describe (target), describe (copied));
    EXPECT_EQ (source.getNumItems(), 0);
}

TEST_F (PopupMenuExTest, AListenerMayDeleteTheMenuWhileItDelivers)
{
    auto menu = std::make_unique<PopupMenuEx>();
    menu->addItem (1, "One", true);
    // Resets the owning pointer from inside the callback, so the menu is destroyed while it is
    // still going through its listeners.
    struct Deleter : PopupMenuEx::Listener
    {
        void popupMenuItemSelected (PopupMenuEx*, int) override { owned->reset(); }
        std::unique_ptr<PopupMenuEx>* owned = nullptr;
    } deleter;
    deleter.owned = &menu;
    Recorder later;
    // Added first and therefore called last. Its list stays empty only if delivery ends as soon as
    // the menu is gone.
    menu->addListener (&later);
    menu->addListener (&deleter); // called first
    menu->show (&target, {}, PopupMenuEx::placementBelow);
    dialogtest::pressAt (desktop, entryPoint (*menu->getPopupComponent()->getWindow (0), 0));
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return menu == nullptr; }));
    testsupport::pumpMessages (30);
    EXPECT_TRUE (later.selections.empty());
    EXPECT_EQ (desktop.getComponentAt (juce::Point<int> (5, 5)), &desktop);
}

TEST_F (PopupMenuExTest, ShownMenuDrawsTicksHoverAndGreyedEntries)
{
    PopupMenuEx sub;
    sub.addItem (3, "Three", true);
    PopupMenuEx menu;
    menu.addItem (1, "Ticked entry", true);
    menu.addItem (2, "Greyed entry", false);
    menu.addSubMenu ("Submenu", sub);
    // Id 3 is found in the copy inside menu. Both calls pass false as the last argument, so the
    // second leaves the tick set by the first.
    menu.setItemTicked (3, true, false);
    menu.setItemTicked (1, true, false);
    target.setBounds (20, 20, 60, 20);
    menu.show (&target, {}, PopupMenuEx::placementBelow);
    auto& w = window (menu, 0);
    dialogtest::moveTo (desktop, entryPoint (w, 0));

    const auto image = dialogtest::render (desktop);
    dialogtest::saveImage (image, "popup-menu");
    // Takes window coordinates and adds the window's position, as the picture shows the whole
    // desktop.
    const auto at = [&] (int x, int y) { return image.getPixelAt (w.getX() + x, w.getY() + y); };
    EXPECT_EQ (at (w.getWidth() / 2, w.getHeight() - 3), juce::Colour (0xFFE3E3E3)); // plain background
    EXPECT_EQ (at (w.getWidth() - 24, 4 + 8), juce::Colour (0xFFADADAD)); // hovered row
    EXPECT_EQ (at (w.getWidth() - 10, 11), juce::Colours::black); // tick dot at the right
    // The dot of entry 0 is read at y 11; two rows of 16 further down, at y 43, the same column
    // meets the arrow of the third entry.
    EXPECT_EQ (at (w.getWidth() - 10, 16 * 2 + 11), juce::Colours::black); // filled arrow: a tick below
    EXPECT_EQ (at (0, w.getHeight() / 2).getBrightness() < 0.5f, true); // black outline
}
} // namespace
