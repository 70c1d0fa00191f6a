/*
 * Checks that built-in resources are found by name and type in any case, and that a failed lookup
 * gives null data, empty text, a null tree, or false with the caller's image untouched. Data and
 * text are compared by content. Images and shared XML are compared by address, because repeated
 * loads must hand out one decoded object.
 */
#include "platform/ResourceLoader.h"
#include <gtest/gtest.h>

TEST (ResourceLoader, FindsResourcesIgnoringCaseWithBytesUnchanged)
{
    for (auto name : { "table.xml", "TABLE.XML", "Table.Xml" })
    {
        auto block = loadResourceData (name);
        ASSERT_NE (block, nullptr) << name;
        EXPECT_EQ (block->toString(), "<Root a=\"1\"/>");
    }
    EXPECT_EQ (loadResourceText ("table.xml"), "<Root a=\"1\"/>");
}

TEST (ResourceLoader, SplitsAtTheLastDot)
{
    // "Sample.Data.txt" is stored as name "SAMPLE.DATA", type "TXT".
    EXPECT_EQ (loadResourceText ("sample.data.txt"), "Hello, resources\n");
    // Splits into name "sample" and type "data", which is not stored.
    EXPECT_EQ (loadResourceData ("sample.data"), nullptr);
}

TEST (ResourceLoader, MissingResourcesGiveNothing)
{
    // Covers no dot, an empty name, an empty type, and a stored name under another type.
    for (auto name : { "missing.xml", "table", "", ".xml", "table.xml.", "table.png" })
    {
        EXPECT_EQ (loadResourceData (name), nullptr) << name;
        EXPECT_TRUE (loadResourceText (name).isEmpty()) << name;
    }
}

TEST (ResourceLoader, ImagesDecodeOrLeaveTheDestinationAlone)
{
    juce::Image image;
    ASSERT_TRUE (loadResourceImage ("Pixel.PNG", image));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1);
    EXPECT_EQ (image.getPixelAt (0, 0).getRed(), 255);

    // 3 pixels wide, unlike the 1-pixel resource, so a replaced image would show in its width.
    juce::Image kept (juce::Image::ARGB, 3, 2, true);
    EXPECT_FALSE (loadResourceImage ("missing.png", kept));
    EXPECT_EQ (kept.getWidth(), 3);
    // Bytes that do not decode are a failure, not a success with a null image.
    EXPECT_FALSE (loadResourceImage ("broken.png", kept));
    EXPECT_EQ (kept.getWidth(), 3);
}

TEST (ResourceLoader, AnImageInUseIsDecodedOnceAndShared)
{
    juce::Image first, again;
    ASSERT_TRUE (loadResourceImage ("pixel.png", first));
    ASSERT_TRUE (loadResourceImage ("PIXEL.png", again));
    // Holding the first image keeps its pixels in use while the second load asks for them.
    EXPECT_EQ (again.getPixelData(), first.getPixelData());
}

TEST (ResourceLoader, SharedXmlIsParsedOnceAndKept)
{
    const auto* table = loadSharedResourceXml ("table.xml");
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->getIntAttribute ("a"), 1);
    // Every instance reads the same tree, whatever case it names it in.
    EXPECT_EQ (loadSharedResourceXml ("TABLE.XML"), table);
    EXPECT_EQ (loadSharedResourceXml ("missing.xml"), nullptr);
    // This resource exists but is plain text, so it is the parse that fails.
    EXPECT_EQ (loadSharedResourceXml ("sample.data.txt"), nullptr);
}
