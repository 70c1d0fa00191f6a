/*
 * Checks how a status line settles competing messages, where setText takes a text, a priority and
 * a timeout in milliseconds, with 0 meaning no expiry. The first five cases run on ClockedBar, so
 * time passes only when a test moves the clock. The last two use a plain StatusBar, one expiring
 * through the message loop, the other checked for its height and painted pixels.
 */
#include "gui/dialogs/StatusBar.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

namespace
{
// A bar on a hand-wound clock: the timeout timer is driven by calling its
// callback, as the message loop would once the interval has passed.
struct ClockedBar
{
    // Declared before bar, whose clock lambda reads it through this at the moment of each call.
    juce::uint32 now = 1000;
    StatusBar bar { [this] { return now; } };

    void advance (juce::uint32 ms)
    {
        // The clock moves first, so the callback already sees the new time.
        now += ms;
        bar.timerCallback();
    }
};

TEST (StatusBar, LowerPriorityIsIgnoredUntilTheReadoutExpires)
{
    ClockedBar c;
    c.bar.setText ("Cutoff: 1200 Hz", 6, 3000);
    c.bar.setText ("Resonance: 10 %", 5, 0);
    EXPECT_EQ (c.bar.getText(), "Cutoff: 1200 Hz");

    // Set at 1000 with 3000 ms, the readout is due at 4000: at 3999 it still stands, and reaching
    // 4000 exactly is enough to clear it.
    c.advance (2999);
    EXPECT_EQ (c.bar.getText(), "Cutoff: 1200 Hz");
    c.advance (1);
    EXPECT_EQ (c.bar.getText(), "");
    EXPECT_EQ (c.bar.getPriority(), 0);

    c.bar.setText ("Resonance: 10 %", 5, 0);
    EXPECT_EQ (c.bar.getText(), "Resonance: 10 %");
    c.advance (100000);
    EXPECT_EQ (c.bar.getText(), "Resonance: 10 %") << "a message without timeout stays";
}

TEST (StatusBar, PromptIsNotReplacedByALowerReadout)
{
    ClockedBar c;
    c.bar.setText ("Move a controller to learn", 7, 0);
    c.bar.setText ("Cutoff: 1200 Hz", 6, 3000);
    EXPECT_EQ (c.bar.getText(), "Move a controller to learn");
    // The refused readout must not leave its 3000 ms behind, or the prompt would vanish here.
    c.advance (5000);
    EXPECT_EQ (c.bar.getText(), "Move a controller to learn");
    EXPECT_EQ (c.bar.getPriority(), 7);
}

TEST (StatusBar, SameTextKeepsPriorityAndTimeout)
{
    ClockedBar c;
    c.bar.setText ("A", 6, 3000);
    // Moves the clock to 3000 without a callback. The repeated "A" is ignored whole, so the first
    // deadline of 4000 still holds and the last 1000 ms reach it.
    c.now += 2000;
    c.bar.setText ("A", 7, 0);
    EXPECT_EQ (c.bar.getPriority(), 6);
    c.advance (1000);
    EXPECT_EQ (c.bar.getText(), "");
}

TEST (StatusBar, EqualPriorityReplacesAndBringsItsOwnTimeout)
{
    ClockedBar c;
    c.bar.setText ("A", 7, 0);
    c.bar.setText ("B", 7, 3000);
    EXPECT_EQ (c.bar.getText(), "B");
    c.advance (3000);
    EXPECT_EQ (c.bar.getText(), "");

    // A readout replaced by one without timeout no longer expires.
    c.bar.setText ("C", 6, 3000);
    // "C" would be due at 7000, the very time the next advance reaches.
    c.bar.setText ("D", 6, 0);
    c.advance (3000);
    EXPECT_EQ (c.bar.getText(), "D");
}

TEST (StatusBar, ClearResetsThePriorityOfAnEmptyBar)
{
    ClockedBar c;
    c.bar.setText ("", 9, 0); // an empty text is "the same text": nothing happens
    EXPECT_EQ (c.bar.getPriority(), 0);
    c.bar.setText ("A", 4, 0);
    c.bar.clear();
    EXPECT_EQ (c.bar.getText(), "");
    EXPECT_EQ (c.bar.getPriority(), 0);
    c.bar.clear();
    EXPECT_EQ (c.bar.getPriority(), 0);
    // Priority 0 is enough only because clear dropped the 4 left by "A".
    c.bar.setText ("B", 0, 3000);
    EXPECT_EQ (c.bar.getText(), "B");
}

TEST (StatusBar, RealTimerClearsAnExpiredReadout)
{
    StatusBar bar;
    bar.setText ("short", 0, 30);
    EXPECT_EQ (bar.getText(), "short");
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return bar.getText().isEmpty(); }));
}

TEST (StatusBar, SizesAndPaintsFromTheLookAndFeel)
{
    DefaultLookAndFeel laf;
    StatusBar bar;
    bar.setBounds (0, 100, 300, 40);
    bar.setLookAndFeel (&laf);
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (0, 100, 300, 16));

    bar.setText ("W", 1, 0);
    const auto image = bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (200, 8).getARGB(), 0xFF444444u);
    // The text starts 5 pixels in, in white.
    int firstLit = -1;
    // The break leaves only the inner loop; the test on firstLit ends the outer one. With no
    // bright pixel it stays -1 and fails the lower bound.
    for (int x = 0; x < 40 && firstLit < 0; ++x)
        for (int y = 0; y < 16; ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.9f)
            {
                firstLit = x;
                break;
            }
    EXPECT_GE (firstLit, 5);
    EXPECT_LE (firstLit, 7);
    bar.setLookAndFeel (nullptr);
}
} // namespace
