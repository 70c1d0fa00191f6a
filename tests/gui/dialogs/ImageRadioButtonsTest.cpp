/*
 * Checks how the option group sizes itself around its picture and keeps picture and selection in
 * step. Each test parents a group to a page that carries the look-and-feel, tells the group its
 * look has changed, and then reads the geometry or the shown frame. Pictures come from a helper
 * that stacks equal frames vertically, one for each option.
 */
#include "gui/dialogs/ImageRadioButtons.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "gui/widgets/InterfaceFonts.h"
#include <gtest/gtest.h>

namespace
{
// The result is frameHeight * frames tall, so strip (20, 10, 3) is 20 by 30 and the group has to
// find the frame height of 10 itself.
juce::Image strip (int frameWidth, int frameHeight, int frames)
{
    juce::Image image (juce::Image::ARGB, frameWidth, frameHeight * frames, true);
    image.clear (image.getBounds(), juce::Colours::darkgrey);
    return image;
}

class ImageRadioButtonsTest : public ::testing::Test
{
protected:
    DefaultLookAndFeel laf;
    juce::Component page;

    void SetUp() override { page.setLookAndFeel (&laf); }
    // The page lets go of laf before either member is destroyed; groups are locals of the test
    // body and are already gone by then.
    void TearDown() override { page.setLookAndFeel (nullptr); }
};

TEST_F (ImageRadioButtonsTest, TallPictureMakesTheGroupGrowAndStaysInside)
{
    // Three rows of 20 and a title: shorter than the 85-pixel picture.
    ImageRadioButtons group ("Curve", { "Convex", "Linear", "Concave" }, strip (85, 85, 3));
    page.addAndMakeVisible (group);
    group.sendLookAndFeelChange();

    const int titleHeight = (int) InterfaceFonts::title().getHeight();
    const int listHeight = 3 * 20 + 4 + titleHeight;
    const int d = 85 - listHeight;
    // The case needs the picture to be taller than the list: 85 against 64 plus the title, so the
    // title font must stay under 21 pixels.
    ASSERT_GT (d, 0);
    const int firstRowY = titleHeight + 2;
    // With a title of height T the sum comes to 2T + 87. The picture ends at T + 2 + 85 = T + 87,
    // which leaves T pixels below it.
    EXPECT_EQ (group.getHeight(), titleHeight + (2 * firstRowY - 2) + 60 + 4 + d);

    const auto picture = group.getPicture().getBounds();
    EXPECT_EQ (picture.getHeight(), 85);
    EXPECT_EQ (picture.getY(), firstRowY) << "a picture taller than the list starts at the first row";
    EXPECT_TRUE (group.getLocalBounds().contains (picture)) << "the picture is not cut off";
    EXPECT_LE (picture.getBottom(), group.getHeight());
}

TEST_F (ImageRadioButtonsTest, PictureFollowsTheSelection)
{
    ImageRadioButtons group ("Curve", { "A", "B", "C" }, strip (20, 10, 3));
    page.addAndMakeVisible (group);
    group.sendLookAndFeelChange();
    EXPECT_EQ (group.getPicture().getFrameHeight(), 10);
    // A short picture is centred on the list.
    EXPECT_EQ (group.getPicture().getY(), (60 - 10) / 2 + (int) InterfaceFonts::title().getHeight() + 2);

    group.setSelectedIndex (2, false);
    EXPECT_EQ (group.getPicture().getFrame(), 2);
    group.getButton (1)->triggerClick();
    // triggerClick() posts its click as a message, so selection and frame change once the message
    // loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (group.getSelectedIndex(), 1);
    EXPECT_EQ (group.getPicture().getFrame(), 1);
}
} // namespace
