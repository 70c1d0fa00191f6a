// The About window: identity texts and a link from the processor, credits
// that scroll while it is shown, and a click anywhere but the link closes it.
#include "gui/dialogs/AboutWindow.h"
#include "gui/dialogs/DialogTestSupport.h"
#include "gui/editor/EditorTestSupport.h"
#include <gtest/gtest.h>

namespace
{
TEST (AboutWindow, CreditsAreThreeSectionsOfThirtyFiveLinesAndScrollOnlyWhileShown)
{
    editortest::EditorRig rig;
    auto* about = rig.editor.getAboutWindow();
    ASSERT_NE (about, nullptr);
    EXPECT_FALSE (about->isVisible());
    EXPECT_FALSE (about->isTitleBarVisible());
    EXPECT_EQ (about->getLink().getButtonText(), rig.processor.getWebAddress());
    EXPECT_EQ (about->getLink().getURL().toString (false), rig.processor.getWebAddress());

    const auto text = rig.processor.getCreditsText();
    auto& credits = about->getCredits();
    EXPECT_EQ (credits.getNumLines(), 35);
    juce::StringArray lines;
    lines.addLines (text);
    EXPECT_EQ (lines.size(), 35);
    EXPECT_EQ (lines.indexOf ("***"), 6);
    EXPECT_EQ (lines.indexOf ("***", false, 7), 28);
    for (int heading : { 0, 8, 30 })
        EXPECT_TRUE (lines[heading].endsWith (":")) << lines[heading];
    EXPECT_EQ (credits.getLabel().getHeight(), 455);

    // Shown: the credits start just below their area and rise a pixel a step.
    about->show();
    ASSERT_TRUE (credits.isScrolling());
    const int start = credits.getHeight() + 5;
    EXPECT_EQ (credits.getLabel().getY(), start);
    credits.timerCallback();
    EXPECT_EQ (credits.getLabel().getY(), start - 1);
    // Once the last line has left the top they start again from below.
    for (int i = 0; i < start + 455; ++i)
        credits.timerCallback();
    EXPECT_EQ (credits.getLabel().getY(), start);

    // A click on the credits closes the window and stops the scroll; showing
    // it again starts from the bottom.
    credits.timerCallback();
    credits.mouseDown (dialogtest::mouseEventAt (credits, { 5, 5 }));
    EXPECT_FALSE (about->isVisible());
    EXPECT_FALSE (credits.isScrolling());
    about->show();
    EXPECT_EQ (credits.getLabel().getY(), start);
    about->mouseDown (dialogtest::mouseEventAt (*about, { 3, 3 }));
    EXPECT_FALSE (about->isVisible());
}

TEST (AboutWindow, LinesEndAtAnyBreak)
{
    struct Case
    {
        const char* text;
        int lines;
    };
    for (const auto& c : { Case { "", 0 }, Case { "a", 1 }, Case { "a\r\nb", 2 }, Case { "a\rb\nc", 3 }, Case { "a\r\n", 2 },
                           Case { "\n\n", 3 } })
        EXPECT_EQ (CreditsText::countLines (c.text), c.lines) << c.text;
}
} // namespace
