/*
 * Checks the size, drawing and listener calls of the text button, the radio group and the tabbed
 * component under DefaultLookAndFeel. The fixture owns a page that carries the look. A test puts a
 * control on that page with attach, drives it through its own calls, then reads back geometry,
 * pixels or what a small recording listener noted. The controls are locals of the test bodies, so
 * they have left the page before TearDown takes the look away.
 */
#include "gui/dialogs/RadioButtons.h"
#include "gui/dialogs/TabbedComponentEx.h"
#include "gui/widgets/TextButtonEx.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "gui/widgets/InterfaceFonts.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
class ControlsTest : public ::testing::Test
{
protected:
    // Declared before page, so it is destroyed after it and the page never points to a look that
    // has gone.
    DefaultLookAndFeel laf;
    juce::Component page;

    void SetUp() override
    {
        page.setSize (400, 300);
        page.setLookAndFeel (&laf);
    }
    void TearDown() override { page.setLookAndFeel (nullptr); }

    // The control finds the look through its parent, so it is added first. The change call then
    // runs its look-and-feel handler, and fonts and sizes taken from the look are in place before
    // the test reads them.
    template <class C>
    void attach (C& control)
    {
        page.addAndMakeVisible (control);
        control.sendLookAndFeelChange();
    }

    juce::Image snapshot (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        // True ignores the component's own alpha level, so a fade shows in the image only if the
        // control paints it.
        c.paintEntireComponent (g, true);
        return image;
    }
};

TEST_F (ControlsTest, TextButtonWithoutImagesIsTextWidthPlusCaps)
{
    TextButtonEx plain ("OK", DefaultLookAndFeel::ordinaryTextButton);
    EXPECT_EQ (plain.getWidth(), juce::Font().getStringWidth ("OK") + 20);
    EXPECT_EQ (plain.getHeight(), 20);

    // Style 3 has no face images: the bold font is taken, the caps stay.
    TextButtonEx styled ("OK", 3);
    attach (styled);
    EXPECT_EQ (styled.getFont(), InterfaceFonts::title());
    EXPECT_EQ (styled.getWidth(), InterfaceFonts::title().getStringWidth ("OK") + 20);
    EXPECT_EQ (styled.getHeight(), 20);
}

TEST_F (ControlsTest, DisabledTextButtonDrawsAtHalfOpacity)
{
    TextButtonEx button ("Cancel", 3);
    // The pixels start unset. Copies of a juce::Image share their pixels, so the clear below fills
    // the one block behind both names.
    const auto black = juce::Image (juce::Image::ARGB, 4, 4, false);
    juce::Image solid = black;
    solid.clear (solid.getBounds(), juce::Colours::black);
    button.setImages (solid, solid, solid, solid, solid, solid, juce::Image (juce::Image::ARGB, 4, 4, true));
    attach (button);
    // With images the height is theirs, 4, and not the 20 of a button without any.
    EXPECT_EQ (button.getHeight(), 4);

    auto enabled = snapshot (button);
    EXPECT_EQ (enabled.getPixelAt (1, 1).getARGB(), 0xFF000000u);
    // A component counts as disabled when its parent is, so the button's own flag is left alone
    // here.
    page.setEnabled (false);
    auto disabled = snapshot (button);
    // Black at half opacity over white gives 255 * 0.5 = 127.5; the tolerance of 2 allows for
    // rounding.
    EXPECT_NEAR (disabled.getPixelAt (1, 1).getRed(), 128, 2);
    page.setEnabled (true);
}

struct RadioLog : RadioButtons::Listener
{
    // The index is read during the call, so the group must have stored its new selection before it
    // notifies.
    std::vector<int> seen;
    void radioButtonsChanged (RadioButtons* b) override { seen.push_back (b->getSelectedIndex()); }
};

TEST_F (ControlsTest, OutOfRangeSelectionSelectsNoneButStillNotifies)
{
    RadioButtons radio ("Mode", { "One", "Two", "Three" });
    attach (radio);
    RadioLog log;
    radio.addListener (&log);

    radio.setSelectedIndex (1, false);
    EXPECT_TRUE (log.seen.empty());
    EXPECT_TRUE (radio.getButton (1)->getToggleState());

    radio.setSelectedIndex (5, true);
    EXPECT_EQ (radio.getSelectedIndex(), -1);
    for (int i = 0; i < radio.getNumButtons(); ++i)
        EXPECT_FALSE (radio.getButton (i)->getToggleState()) << i;
    EXPECT_EQ (log.seen, (std::vector<int> { -1 }));

    // A click on the selected choice keeps it and tells again.
    radio.setSelectedIndex (2, false);
    // triggerClick only posts a message, so the loop has to run before the click takes effect. The
    // setting above was silent, so the 2 in the log can only come from the click.
    radio.getButton (2)->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (radio.getSelectedIndex(), 2);
    EXPECT_TRUE (radio.getButton (2)->getToggleState());
    EXPECT_EQ (log.seen, (std::vector<int> { -1, 2 }));
}

TEST_F (ControlsTest, RadioButtonsLayOutAndReactOnPress)
{
    RadioButtons radio ("Velocity", { "Soft", "Hard" });
    attach (radio);
    auto* first = radio.getButton (0);
    EXPECT_EQ (first->getName(), "RadioButton0");
    EXPECT_TRUE (first->getTriggeredOnMouseDown());
    EXPECT_EQ (first->getWidth(), 15);
    EXPECT_EQ (first->getHeight(), 14);

    const auto titleFont = InterfaceFonts::title();
    const auto labelFont = InterfaceFonts::text();
    // With a title 15 high, firstRow is 17: the first button lies at 3 + 17 = 20, the second at
    // 40, and the group is 2 * 20 + 4 + 15 = 59 high. The 3 centres a button of 14 in its row of
    // 20.
    const int firstRow = (int) titleFont.getHeight() + 2;
    // Buttons: x 6 + 1, rows of 20 with the button centred.
    EXPECT_EQ (first->getPosition(), juce::Point<int> (7, 3 + firstRow));
    EXPECT_EQ (radio.getButton (1)->getY(), 23 + firstRow);
    const int widestLabel = (int) labelFont.getStringWidthFloat ("Hard");
    // The wider of title and label row decides; "Hard" is taken as the widest label.
    const int expectedWidth = juce::jmax ((int) titleFont.getStringWidthFloat ("Velocity") + 26, widestLabel + 12 + 6 + 15 + 2);
    EXPECT_EQ (radio.getWidth(), expectedWidth);
    EXPECT_EQ (radio.getHeight(), 2 * 20 + 4 + (int) titleFont.getHeight());

    // Made wider by its owner, it keeps that width on the next layout.
    radio.setSize (300, radio.getHeight());
    radio.updateLayout();
    EXPECT_EQ (radio.getWidth(), 300);
}

struct TabLog : TabbedComponentEx::Listener
{
    int calls = 0;
    void currentTabChanged (TabbedComponentEx*) override { ++calls; }
};

TEST_F (ControlsTest, SwitchingTabsTellsListenersOnceAndLendsTheLook)
{
    TabbedComponentEx tabs;
    attach (tabs);
    tabs.setSize (300, 200);
    EXPECT_EQ (tabs.getTabBarDepth(), 23);

    TabLog a, b;
    tabs.addListener (&a);
    tabs.addListener (&b);
    // Added twice on purpose: the counts below still rise by one for each switch.
    tabs.addListener (&a);
    struct Page : juce::Component
    {
        int lookChanges = 0;
        void lookAndFeelChanged() override { ++lookChanges; }
    };
    // The tabs own both pages, as the true passed to addTab says, so the test must not delete
    // them.
    auto* first = new Page();
    auto* second = new Page();
    tabs.addTab ("GUI", juce::Colours::lightgrey, first, true);
    tabs.addTab ("In/Out", juce::Colours::lightgrey, second, true);
    // Adding tabs may itself select one, so the later counts are relative to this. Both logs are
    // held to the count of a.
    const int afterAdding = a.calls;

    tabs.setCurrentTabIndex (1);
    EXPECT_EQ (a.calls, afterAdding + 1);
    EXPECT_EQ (b.calls, afterAdding + 1);
    EXPECT_GE (second->lookChanges, 1) << "a page made without a parent takes the tabs' look";
    EXPECT_EQ (&second->getLookAndFeel(), &laf);
    tabs.setCurrentTabIndex (1);
    EXPECT_EQ (a.calls, afterAdding + 1) << "no change, no call";
    tabs.setCurrentTabIndex (0);
    EXPECT_EQ (a.calls, afterAdding + 2);
}
} // namespace
