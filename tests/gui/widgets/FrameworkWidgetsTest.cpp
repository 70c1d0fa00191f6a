/*
 * Reads single pixels and layout results to check how the look-and-feel treats the framework's own
 * widgets. The fixture draws all swatches once for the whole suite, and many tests fetch theirs by
 * name and probe it at fixed points. Where a swatch can't show a case, a test builds a small
 * widget on the spot and calls the drawing or layout method directly. The look-and-feel and the
 * swatches are shared statics, so a test must leave them as it found them. The last test can also
 * write the swatches to a picture file.
 */
#include "gui/widgets/DefaultLookAndFeel.h"
#include "gui/widgets/InterfaceFonts.h"
#include "WidgetSheet.h"
#include <gtest/gtest.h>

namespace
{
using widgetsheet::Swatch;

// Counts the pixels whose red, green and blue each lie within tolerance of the wanted colour;
// alpha is not compared. With a tolerance of 2, a wanted 0xAA accepts 0xA8 to 0xAC.
int countPixels (const juce::Image& image, juce::Colour colour, int tolerance = 0)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The channels are unsigned bytes, but the subtraction is done in int, so a negative
            // difference reaches abs intact instead of wrapping round.
            if (std::abs (p.getRed() - colour.getRed()) <= tolerance && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                ++n;
        }
    return n;
}

class FrameworkWidgets : public ::testing::Test
{
protected:
    // A pointer, so nothing is built during static initialisation: the look-and-feel is first made
    // in SetUpTestSuite.
    static inline DefaultLookAndFeel* laf = nullptr;
    static inline std::vector<Swatch>* swatches = nullptr;

    static void SetUpTestSuite()
    {
        laf = new DefaultLookAndFeel();
        // Drawing needs the look-and-feel, so it has to be created first. The swatches keep
        // finished images, and the widgets behind them are gone by now.
        swatches = new std::vector<Swatch> (widgetsheet::drawAll (*laf));
    }
    static void TearDownTestSuite()
    {
        delete swatches;
        delete laf;
    }

    // Looks up a swatch by name. An unknown name fails the test but lets it run on with a static
    // null image, so the returned reference stays valid and its sizes read as 0.
    const juce::Image& image (const char* name)
    {
        const auto* s = widgetsheet::find (*swatches, name);
        EXPECT_NE (s, nullptr) << name;
        static const juce::Image none;
        return s != nullptr ? s->image : none;
    }
};

TEST_F (FrameworkWidgets, EveryWidgetDrawsSomething)
{
    for (const auto& s : *swatches)
    {
        ASSERT_TRUE (s.image.isValid()) << s.name;
        // More than one colour: something was drawn on the plain background.
        const auto background = s.image.getPixelAt (0, 0);
        // The top left pixel is taken as the background, and the search stops at the first pixel
        // that differs from it.
        bool varied = false;
        for (int y = 0; y < s.image.getHeight() && ! varied; ++y)
            for (int x = 0; x < s.image.getWidth() && ! varied; ++x)
                varied = s.image.getPixelAt (x, y) != background;
        EXPECT_TRUE (varied) << s.name;
    }
    for (auto* name :
         { "slider rotary", "slider linear", "combo box", "scrollbar vertical", "tabs", "text editor", "popup menu", "tooltip" })
        EXPECT_NE (widgetsheet::find (*swatches, name), nullptr) << name;
}

TEST_F (FrameworkWidgets, ScrollBarsUseTrackAndThumbColours)
{
    // The swatch is 13 pixels wide and shows the range 45 to 55 of 0 to 100, so the thumb lies
    // across the middle. At half height x = 6 hits the thumb, and x = 1 falls in its 2-pixel
    // inset, where the track shows.
    const auto& vertical = image ("scrollbar vertical");
    // Thumb inset by 2 on each side, track behind it.
    EXPECT_EQ (vertical.getPixelAt (6, vertical.getHeight() / 2).getARGB(), 0xFF6E6E6Eu);
    EXPECT_EQ (vertical.getPixelAt (1, vertical.getHeight() / 2).getARGB(), 0xFFCCCCCCu);
    EXPECT_GT (countPixels (vertical, juce::Colour (0xFF6E6E6E)), 20);

    const auto& horizontal = image ("scrollbar horizontal");
    EXPECT_GT (countPixels (horizontal, juce::Colour (0xFF6E6E6E)), 20);
    EXPECT_EQ (horizontal.getPixelAt (horizontal.getWidth() / 2, 1).getARGB(), 0xFFCCCCCCu);

    // Disabled: both at half alpha over white.
    const auto& disabled = image ("scrollbar disabled");
    EXPECT_EQ (countPixels (disabled, juce::Colour (0xFF6E6E6E)), 0);
    // The track's 0xCC over white at half alpha gives (204 + 255) / 2, about 229 or 0xE5. The
    // thumb's 0x6E is then laid over that, (110 + 229) / 2, about 170 or 0xAA. The tolerance of 2
    // takes up the rounding.
    EXPECT_GT (countPixels (disabled, juce::Colour (0xFFAAAAAA), 2), 20);
    EXPECT_GT (countPixels (disabled, juce::Colour (0xFFE5E5E5), 2), 20);
}

TEST_F (FrameworkWidgets, DisabledScrollBarIgnoresHoverAndOrientationFollowsTheBar)
{
    juce::ScrollBar bar (false);
    bar.setBounds (0, 0, 100, 13);
    // Calls drawScrollbar directly with a thumb that starts at 40 and is 20 long, so it covers x =
    // 40 to 60. The flag and the hover state can then be set apart from the bar itself, which is
    // horizontal.
    const auto render = [&] (bool verticalFlag, bool over) {
        juce::Image img (juce::Image::ARGB, 100, 13, true);
        juce::Graphics g (img);
        g.fillAll (juce::Colours::white);
        laf->drawScrollbar (g, bar, 0, 0, 100, 13, verticalFlag, 40, 20, over, false);
        return img;
    };
    // A horizontal bar told it is vertical still draws a horizontal thumb.
    auto img = render (true, false);
    EXPECT_EQ (img.getPixelAt (50, 6).getARGB(), 0xFF6E6E6Eu);
    // x = 20 lies before the thumb and y = 1 in its inset, so both show the track. A thumb laid
    // out vertically would give other colours at these points.
    EXPECT_EQ (img.getPixelAt (20, 6).getARGB(), 0xFFCCCCCCu);
    EXPECT_EQ (img.getPixelAt (50, 1).getARGB(), 0xFFCCCCCCu);

    EXPECT_EQ (render (false, true).getPixelAt (50, 6).getARGB(), 0xFF000000u) << "hover darkens the thumb";
    bar.setEnabled (false);
    // The same hover flag is passed again, but a disabled bar must not show the black hover thumb.
    EXPECT_NE (render (false, true).getPixelAt (50, 6).getARGB(), 0xFF000000u);
}

TEST_F (FrameworkWidgets, TooltipIsRoundedWithTheFrameworkBackground)
{
    const auto& tip = image ("tooltip");
    const auto font = InterfaceFonts::text();
    // The text width is cut to whole pixels before the 12 pixels of padding are added, so the
    // expected value has to be cut the same way.
    EXPECT_EQ (tip.getWidth(), (int) font.getStringWidthFloat ("Select next preset") + 12);
    EXPECT_EQ (tip.getHeight(), 20);
    EXPECT_EQ (tip.getPixelAt (3, 10).getARGB(), 0xFFEEEEBBu);
    EXPECT_EQ (tip.getPixelAt (0, 0).getARGB(), 0xFFFFFFFFu) << "corners are round";
    EXPECT_LT (tip.getPixelAt (0, 10).getBrightness(), 0.6f) << "outline";

    // Empty text has no width, which leaves just the padding of 12. The height stays at 20.
    const auto empty = laf->getTooltipBounds ({}, { 10, 10 }, { 0, 0, 800, 600 });
    EXPECT_EQ (empty.getWidth(), 12);
    EXPECT_EQ (empty.getHeight(), 20);
}

TEST_F (FrameworkWidgets, TabsHaveALineBelowAndAnOutlinedPage)
{
    const auto& tabs = image ("tabs");
    // The page area below the 23-pixel bar is filled with the page grey.
    EXPECT_EQ (tabs.getPixelAt (150, 60).getARGB(), 0xFFC5C5C5u);
    EXPECT_EQ (tabs.getPixelAt (150, tabs.getHeight() - 1).getARGB(), 0xFF5B5B5Bu);
    // The swatch is 300 pixels wide, so one line along the bottom can give at most 300 pixels.
    // More than that shows that the outline colour is used elsewhere too.
    EXPECT_GT (countPixels (tabs, juce::Colour (0xFF5B5B5B)), 300);

    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    bar.addTab ("  GUI  ", juce::Colours::grey, 0);
    // The tab is named with two spaces on each side, yet the expected width is that of plain GUI
    // plus 30, so the spaces must not count.
    EXPECT_EQ (laf->getTabButtonBestWidth (*bar.getTabButton (0), 23), (int) laf->getTabFont().getStringWidthFloat ("GUI") + 30);
}

TEST_F (FrameworkWidgets, ComboBoxTextLeavesRoomForTheArrow)
{
    juce::ComboBox box;
    box.setBounds (0, 0, 140, 22);
    juce::Label label;
    laf->positionComboBoxText (box, label);
    // The label takes 120 of the 140 pixels and leaves 20 at the right for the arrow.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (0, 0, 120, 22));
}

TEST_F (FrameworkWidgets, DisabledImageButtonShowsAt42Percent)
{
    juce::Image black (juce::Image::ARGB, 10, 10, true);
    black.clear (black.getBounds(), juce::Colours::black);
    juce::ImageButton button;
    // The first argument sizes the button to the image, so it becomes 10 by 10 and fills its
    // parent.
    button.setImages (true, false, false, black, 1.0f, {}, {}, 1.0f, {}, black, 1.0f, {});
    juce::Component parent;
    parent.setLookAndFeel (laf);
    parent.setSize (10, 10);
    parent.addAndMakeVisible (button);
    // Only the parent is disabled. A JUCE component counts as disabled when its parent is, so the
    // button has to fade as well.
    parent.setEnabled (false);
    juce::Image img (juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g (img);
        g.fillAll (juce::Colours::white);
        button.paintEntireComponent (g, true);
    }
    // Black at 42 percent over white leaves 255 * 0.58, about 148. The tolerance of 2 allows for
    // rounding in the blend.
    EXPECT_NEAR (img.getPixelAt (5, 5).getRed(), juce::roundToInt (255 * (1.0 - 0.42)), 2);
    parent.setLookAndFeel (nullptr);
}

TEST_F (FrameworkWidgets, DocumentWindowLeavesMinimiseAndMaximiseAlone)
{
    juce::DocumentWindow window ("Options", juce::Colours::grey, 0, false);
    juce::TextButton minimise, maximise, close;
    minimise.setBounds (3, 4, 10, 10);
    maximise.setBounds (20, 4, 10, 10);
    close.setSize (16, 14);
    laf->positionDocumentWindowButtons (window, 0, 0, 300, 24, &minimise, &maximise, &close, false);
    EXPECT_EQ (minimise.getBounds(), juce::Rectangle<int> (3, 4, 10, 10));
    EXPECT_EQ (maximise.getBounds(), juce::Rectangle<int> (20, 4, 10, 10));
    // The close button keeps its own size and ends at 283 + 16 = 299, one pixel short of the
    // 300-pixel title bar.
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (283, 8, 16, 14));
}

// MORVANTA_CONTACT_SHEET=<file.png> writes every swatch onto one sheet.
TEST_F (FrameworkWidgets, ContactSheet)
{
    const auto sheet = widgetsheet::makeContactSheet (*swatches);
    EXPECT_GT (sheet.getWidth(), 600);
    const auto target = juce::SystemStats::getEnvironmentVariable ("MORVANTA_CONTACT_SHEET", {});
    // Without the variable the test ends here, and no file is touched.
    if (target.isEmpty())
        return;
    juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (target));
    // A JUCE FileOutputStream starts at the end of an existing file. Without the delete, the new
    // picture would be appended to the old one.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, stream));
    std::cout << "Contact sheet: " << file.getFullPathName() << "\n";
}
} // namespace
