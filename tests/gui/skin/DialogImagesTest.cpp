/*
 * Checks the embedded pictures through the resource loader. One table builds the expected file
 * names and pixel sizes, and the first test loads every entry and compares its width and height.
 * The other two tests work without the table: one compares the stored data of picture pairs, the
 * other scans the alpha of the watermark. Each test loads what it needs itself, so they share no
 * state and can run in any order.
 */
#include "platform/ResourceLoader.h"
#include <gtest/gtest.h>

namespace
{
struct ExpectedImage
{
    juce::String name;
    int width, height;
};

std::vector<ExpectedImage> dialogImages()
{
    // The names are assembled from parts: size 27 with icon 5 gives "Icon27_05.png" and
    // "Icon27_05_Down.png", both 27 x 27. The padding to two digits is part of the file name.
    std::vector<ExpectedImage> list;
    for (int size : { 27, 43 })
        for (int icon = 0; icon <= 16; ++icon)
            for (const char* suffix : { "", "_Down" })
                list.push_back ({ "Icon" + juce::String (size) + "_" + juce::String (icon).paddedLeft ('0', 2) + suffix + ".png",
                                  size, size });

    // Widths of the three pieces of a button face, which share one height. The suffix has no
    // underscore here, so the first face yields "TextButton28_LeftDown.png" at 15 x 28.
    const struct
    {
        int height;
        int left, middle, right;
    } faces[] = { { 28, 15, 31, 15 }, { 32, 15, 44, 14 } };
    for (auto& f : faces)
    {
        const auto prefix = "TextButton" + juce::String (f.height) + "_";
        for (const char* suffix : { "", "Down" })
        {
            list.push_back ({ prefix + "Left" + suffix + ".png", f.left, f.height });
            list.push_back ({ prefix + "Middle" + suffix + ".png", f.middle, f.height });
            list.push_back ({ prefix + "Right" + suffix + ".png", f.right, f.height });
        }
        // Added outside the suffix loop because the gloss has no "Down" variant; it is as wide as
        // the middle piece.
        list.push_back ({ prefix + "Gloss.png", f.middle, f.height });
    }

    for (const char* name : { "CheckBox.png", "CheckBoxTicked.png", "RadioButton.png", "RadioButtonOn.png" })
        list.push_back ({ name, 15, 14 });
    for (const char* name : { "FolderIcon.png", "FolderIconSelected.png", "PresetIcon.png", "PresetIconSelected.png",
                              "PadlockOpen.png", "PadlockClosed.png", "StarEmpty.png", "StarFull.png" })
        list.push_back ({ name, 16, 16 });
    list.push_back ({ "Watermark.png", 176, 203 });
    list.push_back ({ "VelocityCurves.png", 85, 595 });
    list.push_back ({ "PitchTrackingGrid.png", 897, 200 });
    list.push_back ({ "WindowIcon.png", 24, 24 });
    return list;
}

TEST (DialogImages, EveryPictureIsEmbeddedWithItsSize)
{
    for (const auto& expected : dialogImages())
    {
        juce::Image image;
        // A picture that fails to load ends the test, since its size would mean nothing, while a
        // wrong size is reported and the loop goes on.
        ASSERT_TRUE (loadResourceImage (expected.name, image)) << expected.name;
        EXPECT_EQ (image.getWidth(), expected.width) << expected.name;
        EXPECT_EQ (image.getHeight(), expected.height) << expected.name;
    }
}

// A picture that is drawn at all differs from its neighbour: catches a glyph
// table or state switch that silently draws the same thing twice.
TEST (DialogImages, PairedPicturesDiffer)
{
    const std::pair<const char*, const char*> pairs[] = { { "CheckBox.png", "CheckBoxTicked.png" },
                                                          { "RadioButton.png", "RadioButtonOn.png" },
                                                          { "FolderIcon.png", "FolderIconSelected.png" },
                                                          { "PadlockOpen.png", "PadlockClosed.png" },
                                                          { "StarEmpty.png", "StarFull.png" },
                                                          { "Icon27_05.png", "Icon27_06.png" },
                                                          { "Icon27_00.png", "Icon27_00_Down.png" } };
    for (auto& [a, b] : pairs)
    {
        // The stored bytes are compared, not decoded pixels. Both null checks have to come before
        // the comparison, which dereferences the two results.
        auto first = loadResourceData (a), second = loadResourceData (b);
        ASSERT_NE (first, nullptr) << a;
        ASSERT_NE (second, nullptr) << b;
        EXPECT_NE (*first, *second) << a << " / " << b;
    }
}

TEST (DialogImages, WatermarkStaysFaint)
{
    juce::Image image;
    ASSERT_TRUE (loadResourceImage ("Watermark.png", image));
    // Alpha runs from 0 to 255, so the limit of 32 is about an eighth of full opacity. The lower
    // bound rejects a fully transparent picture, and one without an alpha channel reads as 255 and
    // fails the upper bound.
    int maxAlpha = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            maxAlpha = juce::jmax (maxAlpha, (int) image.getPixelAt (x, y).getAlpha());
    EXPECT_GT (maxAlpha, 0);
    EXPECT_LE (maxAlpha, 32);
}
} // namespace
