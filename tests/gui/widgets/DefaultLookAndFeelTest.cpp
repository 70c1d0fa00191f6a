/*
 * Checks the look-and-feel that dresses the program's controls: its colour table, fonts, button
 * sizes and the pictures compiled in behind them. Most tests build their own DefaultLookAndFeel,
 * ask it for a value or a finished button, and measure the result. Buttons come either from its
 * factory methods or from bare controls handed to its set methods, and both ways must lead to the
 * same sizes. The image tests near the end load pictures straight from InterfaceImages, which
 * gives a second source to compare the dressed buttons with.
 */
#include "gui/widgets/TextButtonEx.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "gui/widgets/InterfaceFonts.h"
#include "gui/widgets/InterfaceImages.h"
#include <gtest/gtest.h>

namespace
{
TEST (DefaultLookAndFeel, ColourTableSpotChecks)
{
    DefaultLookAndFeel laf;
    const struct
    {
        int id;
        juce::uint32 argb;
    } cases[] = {
        { juce::Slider::rotarySliderOutlineColourId, 0xFF000000 },
        { juce::Slider::rotarySliderFillColourId, 0xFF808080 },
        { juce::TooltipWindow::outlineColourId, 0xFF444444 },
        { 0x0F001000, 0xFFC5C5C5 },
        { 0x0F001003, 0xFFFFFFFF },
        { 3, 0xFFFFFF00 },
        { 0x0F003105, 0xFFADADAD },
        { juce::ScrollBar::thumbColourId, 0xFF6E6E6E },
        { juce::ScrollBar::trackColourId, 0xFFCCCCCC },
        { 0x0F002201, 0xFF000000 },
        { 0x0F003002, 0xFF5B5B5B },
        { 0x0F004001, 0xFF444444 },
        { 0x0F004002, 0xFFFFFFFF },
        { 0x0F000000, 0xFFE3E3E3 },
        // Left at the framework's values.
        { juce::TooltipWindow::backgroundColourId, 0xFFEEEEBB },
        { juce::ScrollBar::backgroundColourId, 0x00000000 },
    };
    // The id is printed in hex so that a failure can be matched with the table above: 0x0F001000
    // shows as f001000.
    for (const auto& c : cases)
        EXPECT_EQ (laf.findColour (c.id).getARGB(), c.argb) << std::hex << c.id;
}

TEST (DefaultLookAndFeel, FontsAskForTahomaAndDrawWithAnInstalledFamily)
{
    DefaultLookAndFeel laf;
    const auto installed = juce::Font::findAllTypefaceNames();
    ASSERT_TRUE (installed.contains (InterfaceFonts::standInFamily)) << "fonts-dejavu-core is missing";
    const auto expected = installed.contains ("Tahoma") ? "Tahoma" : InterfaceFonts::standInFamily;

    const auto main = laf.getDefaultFont();
    const auto secondary = laf.getSecondaryFont();
    EXPECT_EQ (main.getHeight(), 13.0f);
    EXPECT_FALSE (main.isBold());
    EXPECT_EQ (secondary.getHeight(), 13.0f);
    EXPECT_TRUE (secondary.isBold());
    EXPECT_EQ (InterfaceFonts::windowTitle().getHeight(), 15.0f);

    // The typeface the framework actually draws with has the family and real glyphs.
    for (const auto& font : { main, secondary })
    {
        EXPECT_EQ (font.getTypefacePtr()->getName(), expected);
        EXPECT_GT (font.getStringWidth ("OK"), 10);
        // The image starts out fully transparent, so alpha found later can only come from the text
        // that was drawn.
        juce::Image image (juce::Image::ARGB, 40, 20, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::black);
        g.setFont (font);
        g.drawText ("OK", image.getBounds(), juce::Justification::centred, false);
        // Counts the pixels with alpha above 128, which leaves out the faint edges of antialiased
        // glyphs. More than 20 of the 800 pixels must count, so a typeface that draws nothing
        // fails even if it reports a width.
        int inked = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                inked += image.getPixelAt (x, y).getAlpha() > 128;
        EXPECT_GT (inked, 20);
    }
    EXPECT_GT (secondary.getStringWidth ("Cancel"), main.getStringWidth ("Cancel")) << "bold is drawn bold";
}

TEST (DefaultLookAndFeel, ImageButtonsTakeTheSizeOfTheirSet)
{
    DefaultLookAndFeel laf;
    struct Case
    {
        int size, pixels;
    };
    // Only set 2 is large, at 43 pixels. Sets 0 and 3 must come out at 27 like set 1, so a number
    // without a set of its own still gives a usable button.
    for (const auto& c : { Case { 1, 27 }, Case { 0, 27 }, Case { 3, 27 }, Case { 2, 43 } })
    {
        auto button = laf.createImageButton ("close", DefaultLookAndFeel::iconClose, c.size);
        EXPECT_EQ (button->getName(), "close");
        EXPECT_EQ (button->getWidth(), c.pixels) << c.size;
        EXPECT_EQ (button->getHeight(), c.pixels) << c.size;
        // Two juce::Image objects are equal when they share the same pixel data, so this says only
        // that some image was set. The widths below would be 0 for a null image.
        ASSERT_NE (button->getNormalImage(), juce::Image());
        EXPECT_EQ (button->getOverImage().getWidth(), c.pixels) << "the normal image serves as the over image";
        EXPECT_EQ (button->getDownImage().getWidth(), c.pixels);
    }

    juce::ImageButton outside;
    // numIcons is one past the last icon and -1 is before the first. Both must leave the button
    // without an image, and the set numbers 1 and 2 are valid, so the icon index alone is what is
    // refused.
    laf.setImageButtonImages (outside, DefaultLookAndFeel::numIcons, 1);
    EXPECT_FALSE (outside.getNormalImage().isValid());
    laf.setImageButtonImages (outside, -1, 2);
    EXPECT_FALSE (outside.getNormalImage().isValid());
}

TEST (DefaultLookAndFeel, CheckAndRadioImagesAre15By14)
{
    DefaultLookAndFeel laf;
    for (const auto& image :
         { laf.getCheckBoxImage(), laf.getCheckBoxTickedImage(), laf.getRadioButtonImage(), laf.getRadioButtonOnImage() })
    {
        EXPECT_EQ (image.getWidth(), 15);
        EXPECT_EQ (image.getHeight(), 14);
    }
    // Pixel (8, 7) lies about in the middle of the 15 by 14 picture, where the ticked and the
    // empty box have to differ.
    EXPECT_NE (laf.getCheckBoxImage().getPixelAt (8, 7), laf.getCheckBoxTickedImage().getPixelAt (8, 7));
}
} // namespace

namespace
{
// The compiled-in pictures, not the drawn stand-ins, reach the controls.
TEST (DefaultLookAndFeel, EveryCompiledImageIsEmbedded)
{
    // Goes through each icon in both sizes, up and down. A missing picture ends the test at once
    // and names it, because its size would mean nothing.
    for (int icon = 0; icon < DefaultLookAndFeel::numIcons; ++icon)
        for (bool large : { false, true })
            for (bool down : { false, true })
            {
                const auto name = InterfaceImages::iconName (icon, large, down);
                const auto image = InterfaceImages::load (name);
                ASSERT_TRUE (image.isValid()) << name;
                EXPECT_EQ (image.getWidth(), large ? 43 : 27) << name;
                EXPECT_EQ (image.getHeight(), large ? 43 : 27) << name;
            }
    for (bool large : { false, true })
        for (const auto& name : InterfaceImages::textButtonFaceNames (large))
            EXPECT_TRUE (InterfaceImages::load (name).isValid()) << name;
    for (auto* name : { "CheckBox.png", "CheckBoxTicked.png", "RadioButton.png", "RadioButtonOn.png" })
        EXPECT_TRUE (InterfaceImages::load (name).isValid()) << name;
}

TEST (DefaultLookAndFeel, CloseButtonCarriesTheEmbeddedIcon)
{
    DefaultLookAndFeel laf;
    for (int size : { 1, 2 })
    {
        juce::ImageButton button;
        laf.setImageButtonImages (button, DefaultLookAndFeel::iconClose, size);
        const bool large = size == 2;
        // The expected picture is asked for with index 0 while the button was given iconClose, so
        // the comparison holds only as long as both stand for the same icon.
        const auto normal = InterfaceImages::load (InterfaceImages::iconName (0, large, false));
        const auto down = InterfaceImages::load (InterfaceImages::iconName (0, large, true));
        EXPECT_EQ (button.getWidth(), large ? 43 : 27);
        // This compares the shared pixel data objects and not the pixels. It therefore passes only
        // if load hands out the same data for a name each time; a fresh decode with identical
        // pixels would fail.
        EXPECT_EQ (button.getNormalImage().getPixelData(), normal.getPixelData());
        EXPECT_EQ (button.getDownImage().getPixelData(), down.getPixelData());
    }
}

TEST (DefaultLookAndFeel, TextButtonsTakeTheHeightOfTheirFaceSet)
{
    DefaultLookAndFeel laf;
    // The widths below are built from the secondary font, because that is the one the dressed
    // button has to measure its text with.
    const int text = laf.getSecondaryFont().getStringWidth ("OK");
    struct Case
    {
        int style, height, width;
    };
    // The width is left cap, text and right cap. Styles 0 and 1 have caps of 15 and 15, while
    // style 2 has 15 and 14 and is 32 high instead of 28.
    for (const auto& c : { Case { 0, 28, 15 + text + 15 }, Case { 1, 28, 15 + text + 15 }, Case { 2, 32, 15 + text + 14 } })
    {
        juce::Component dialog;
        dialog.setLookAndFeel (&laf);
        TextButtonEx button ("OK", c.style);
        EXPECT_EQ (button.getWidth(), juce::Font().getStringWidth ("OK") + 20) << "before its look: caps of 10";
        EXPECT_EQ (button.getHeight(), 20);
        dialog.addAndMakeVisible (button);
        // The button finds laf through its parent dialog, and this call makes it take the new
        // faces and size. The checks above ran before it had a parent, so they saw the default
        // font's text width plus 20.
        button.sendLookAndFeelChange();
        EXPECT_EQ (button.getHeight(), c.height) << c.style;
        EXPECT_EQ (button.getWidth(), c.width) << c.style;
        dialog.setLookAndFeel (nullptr);
    }

    // The factory hands out style 0 buttons dressed in the asked set.
    auto large = laf.createTextButton ("Save", 2);
    EXPECT_EQ (large->getStyle(), 0);
    EXPECT_EQ (large->getHeight(), 32);
    EXPECT_EQ (laf.createDefaultTextButton ("Save")->getHeight(), 28);

    // A style without faces keeps what the button had.
    laf.setTextButtonImages (*large, 3);
    EXPECT_EQ (large->getHeight(), 32);
}
} // namespace
