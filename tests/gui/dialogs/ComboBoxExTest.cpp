#include "DialogTestSupport.h"
#include "gui/dialogs/ComboBoxEx.h"
#include "support/TestSupport.h"

using dialogtest::TestDesktop;

namespace
{
struct ChangeCounter : ComboBoxEx::Listener
{
    void comboBoxChanged (ComboBoxEx* box) override { changed.push_back (box); }
    std::vector<ComboBoxEx*> changed;
};

// Opens the box's menu with a press and chooses entry i of its first window.
void chooseEntry (TestDesktop& desktop, ComboBoxEx& box, PopupMenuEx& menu, int i)
{
    box.mouseDown (dialogtest::mouseEventAt (box, { 5, 5 }));
    ASSERT_NE (menu.getPopupComponent(), nullptr);
    auto& w = *menu.getPopupComponent()->getWindow (0);
    dialogtest::pressAt (desktop, w.getPosition() + juce::Point<int> (10, 14 + 16 * i));
    // The choice is not complete when the press returns; callers read the result only after the
    // menu has closed.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return menu.getPopupComponent() == nullptr; }));
}

class ComboBoxExTest : public ::testing::Test
{
protected:
    ComboBoxExTest()
    {
        for (auto* b : { &first, &second })
        {
            desktop.addAndMakeVisible (b);
            b->addListener (&counter);
        }
        first.setBounds (10, 10, 150, 20);
        second.setBounds (10, 50, 150, 20);
    }

    // Declared first, so the boxes are destroyed before the desktop that shows them.
    TestDesktop desktop { 400, 300 };
    ComboBoxEx first, second;
    ChangeCounter counter;
};

TEST_F (ComboBoxExTest, NoValidSelectionShowsDashesInItalics)
{
    first.updateText();
    EXPECT_EQ (first.getText(), "---");
    EXPECT_TRUE (first.getFont().isItalic());

    first.getMenu().addItem (1, "One", true);
    first.getMenu().addItem (2, "Off", false);
    first.getMenu().addItemWithLabel (3, "Long name in the menu", "Short");
    struct Case
    {
        int id;
        const char* text;
        bool italic;
    };
    const Case cases[] = {
        { 1, "One", false },
        { 2, "Off", true }, // a disabled entry: its text, in italics
        { 3, "Short", false }, // the label, not the menu's name
        { 7, "---", true }, // an id the menu does not hold
    };
    // The cases run in order on one box, so each also shows that the tick of the one before is
    // cleared.
    for (const auto& c : cases)
    {
        first.setSelectedId (c.id);
        EXPECT_EQ (first.getText(), c.text) << c.id;
        EXPECT_EQ (first.getFont().isItalic(), c.italic) << c.id;
        // Only the selected entry carries the tick; none for an unknown id.
        for (int id = 1; id <= 3; ++id)
            EXPECT_EQ (first.getMenu().findItem (id)->ticked, id == c.id) << c.id << " " << id;
    }
    EXPECT_TRUE (counter.changed.empty()); // the program's own settings tell nobody
}

TEST_F (ComboBoxExTest, ChoosingTellsListenersOnlyOfAChange)
{
    auto& menu = first.getMenu();
    menu.addItem (1, "One", true);
    menu.addItem (2, "Two", true);
    first.setSelectedId (1);

    chooseEntry (desktop, first, menu, 0); // the selected entry again
    EXPECT_TRUE (counter.changed.empty());
    EXPECT_FALSE (first.isOpen());

    first.mouseDown (dialogtest::mouseEventAt (first, { 5, 5 }));
    EXPECT_TRUE (first.isOpen());
    // The menu opens below the box.
    EXPECT_EQ (menu.getPopupComponent()->getWindow (0)->getPosition(), juce::Point<int> (10, 30));
    // A press in the desktop's far corner, away from box and menu, closes the menu without a
    // choice.
    dialogtest::pressAt (desktop, { 390, 290 });
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! first.isOpen(); }));
    EXPECT_TRUE (counter.changed.empty());

    chooseEntry (desktop, first, menu, 1);
    ASSERT_EQ (counter.changed.size(), 1u);
    EXPECT_EQ (counter.changed[0], &first);
    EXPECT_EQ (first.getSelectedId(), 2);
    EXPECT_EQ (first.getText(), "Two");
}

TEST_F (ComboBoxExTest, SharedMenuAnswersOnlyTheBoxWithTheTargetsName)
{
    // A local of the test, so it is destroyed while the fixture's second box still uses it; the
    // boxes must cope with their menu going first.
    PopupMenuEx shared;
    shared.addItem (1, "One", true);
    shared.addItem (2, "Two", true);
    first.setName ("HPComboBox1");
    second.setName ("HPComboBox2");
    first.setExternalMenu (&shared);
    second.setExternalMenu (&shared);
    first.setSelectedId (1);
    second.setSelectedId (1);

    // Both boxes hang on the menu, but only the one whose name matches the box that opened it
    // takes the choice.
    chooseEntry (desktop, first, shared, 1);
    EXPECT_EQ (first.getSelectedId(), 2);
    EXPECT_EQ (second.getSelectedId(), 1);
    EXPECT_EQ (counter.changed, (std::vector<ComboBoxEx*> { &first }));
    // The menu is ticked for the box that updated last.
    EXPECT_TRUE (shared.findItem (2)->ticked);

    // Boxes of one name both take a choice made from either.
    second.setName ("HPComboBox1");
    chooseEntry (desktop, second, shared, 0);
    EXPECT_EQ (first.getSelectedId(), 1);
    EXPECT_EQ (second.getSelectedId(), 1);

    // Leaving a shared menu: its choices no longer reach the box.
    first.setExternalMenu (nullptr);
    // The box keeps its id 1, but its own menu is empty, so there is no entry to take a text from.
    EXPECT_EQ (first.getText(), "---");
    chooseEntry (desktop, second, shared, 1);
    EXPECT_EQ (first.getSelectedId(), 1);
    EXPECT_EQ (second.getSelectedId(), 2);

    // A shared menu that goes before its boxes leaves them on their own menus.
    auto shortLived = std::make_unique<PopupMenuEx> (shared);
    first.setExternalMenu (shortLived.get());
    EXPECT_EQ (first.getText(), "One");
    shortLived.reset();
    EXPECT_EQ (first.getExternalMenu(), nullptr);
    first.updateText();
    EXPECT_EQ (first.getText(), "---");
}

// The box is deleted from inside its own notification, so it must not touch itself or call further
// listeners afterwards.
TEST_F (ComboBoxExTest, AListenerMayDeleteTheBoxThatChanged)
{
    auto box = std::make_unique<ComboBoxEx>();
    desktop.addAndMakeVisible (box.get());
    box->setBounds (200, 10, 100, 20);
    box->getMenu().addItem (1, "One", true);
    struct Deleter : ComboBoxEx::Listener
    {
        void comboBoxChanged (ComboBoxEx*) override { owned->reset(); }
        std::unique_ptr<ComboBoxEx>* owned = nullptr;
    } deleter;
    deleter.owned = &box;
    box->addListener (&counter);
    box->addListener (&deleter);

    // Written out instead of calling chooseEntry, which would go on asking the box's menu after
    // the box had been deleted. The wait below watches the pointer instead.
    box->mouseDown (dialogtest::mouseEventAt (*box, { 5, 5 }));
    auto& w = *box->getMenu().getPopupComponent()->getWindow (0);
    dialogtest::pressAt (desktop, w.getPosition() + juce::Point<int> (10, 14));
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return box == nullptr; }));
    // Lets messages still queued from the menu run now that the box is gone.
    testsupport::pumpMessages (30);
    // The counter was added first yet hears nothing: the deleter is called before it, and the
    // round ends with the box.
    EXPECT_TRUE (counter.changed.empty());
}

TEST_F (ComboBoxExTest, DrawsFrameTextAndArrow)
{
    first.getMenu().addItem (1, "Chorus", true);
    first.setSelectedId (1);
    const auto closed = dialogtest::render (first);
    dialogtest::saveImage (closed, "combo-box");
    // The box is 150 by 20, so this is the middle of its top edge. The divider is read at x = 137
    // and the arrow at x = 142.
    EXPECT_EQ (closed.getPixelAt (75, 0), juce::Colours::white); // outline
    EXPECT_EQ (closed.getPixelAt (100, 10), juce::Colour (0xFFE3E3E3)); // face
    EXPECT_EQ (closed.getPixelAt (150 - 13, 10), juce::Colour (0xFFBFBFBF)); // divider
    EXPECT_EQ (closed.getPixelAt (150 - 8, 9), juce::Colours::black); // arrow

    first.mouseDown (dialogtest::mouseEventAt (first, { 5, 5 }));
    const auto open = dialogtest::render (first);
    EXPECT_GT (open.getPixelAt (75, 0).getRed(), 0xF0);
    // White would pass the red check too, with 255, so it is the low blue that tells the open
    // outline from the closed one.
    EXPECT_LT (open.getPixelAt (75, 0).getBlue(), 0x80); // orange-red while open
}
} // namespace
