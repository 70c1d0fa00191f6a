/*
 * Checks the preset browser's info column and its star rating, mostly against preset files on
 * disk. Tests that use the rig first create a file, then scan, then reveal it and take the
 * browser's last column. Clicks are mouse events handed straight to the rating component, and the
 * file is read back to see what they wrote. The drag test needs no browser and works on a bare
 * rating component.
 */
#include "BrowserTestRig.h"
#include "gui/dialogs/DialogTestSupport.h"
#include "platform/XmlReader.h"

namespace
{
struct CountingListener : RatingComponent::Listener
{
    void ratingChanged (RatingComponent*) override { ++calls; }
    int calls = 0;
};

void click (juce::Component& c, int x)
{
    const auto e = dialogtest::mouseEventAt (c, { x, 8 });
    c.mouseDown (e);
    c.mouseUp (e);
}

struct InfoRig : browsertest::WindowRig
{
    // The reference belongs to the column now on show, so fetch it again after another reveal. A
    // failed cast is only recorded by EXPECT_NE, and the return would still dereference null.
    PresetBrowser::PresetInfoColumn& show (const juce::String& relative)
    {
        reveal (presetPath (relative));
        auto* info = dynamic_cast<PresetBrowser::PresetInfoColumn*> (browser().getLastColumn());
        EXPECT_NE (info, nullptr);
        return *info;
    }
};
} // namespace

TEST (PresetInfoColumn, AnUnratedPresetShowsThreeStarsAndAClickWritesTheRatingAlone)
{
    InfoRig rig;
    const auto file = rig.preset ("Pad");
    rig.scan();
    auto& info = rig.show ("Pad");
    EXPECT_EQ (info.getRating().getRating(), 3);
    EXPECT_EQ (info.getNameLabel().getText(), "Pad");
    EXPECT_EQ (info.getAuthorLabel().getText(), "Ann");

    // The file changes on disk after the column loaded it: the rating must
    // not bring the loaded copy back.
    file.replaceWithText (file.loadFileAsString().replace ("author=\"Ann\"", "author=\"Zed\""));
    // Parsed after the outside edit, so it holds "Zed"; a click that saved the loaded copy would
    // bring back "Ann" and fail the comparison below.
    const auto before = XmlReader::parseFile (file);

    click (info.getRating(), 3); // the first star
    const auto after = XmlReader::parseFile (file);
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->getStringAttribute ("rating"), "1");
    // With the new attribute gone the two trees must match exactly; false makes attribute order
    // count too.
    after->removeAttribute ("rating");
    EXPECT_TRUE (after->isEquivalentTo (before.get(), false));

    // The star that is already the last full one writes nothing.
    const auto written = file.getLastModificationTime();
    // Moved back ten seconds so that even a rewrite within the same clock tick would show.
    file.setLastModificationTime (written - juce::RelativeTime::seconds (10));
    click (info.getRating(), 3);
    EXPECT_EQ (file.getLastModificationTime(), written - juce::RelativeTime::seconds (10));

    // A new column shows the stored rating.
    rig.reveal (rig.root.getFullPathName());
    EXPECT_EQ (rig.show ("Pad").getRating().getRating(), 1);
}

TEST (PresetInfoColumn, AFileThatDoesNotParseIsNeverRewritten)
{
    InfoRig rig;
    const auto file = rig.root.getChildFile ("Broken" + rig.collection->getExtension());
    file.replaceWithText ("<Preset author=\"x\"><param name=");
    rig.scan();
    auto& info = rig.show ("Broken");
    // 70 lies in the last fifth of the 80 pixels (64 to 79), hence five stars on screen while the
    // file keeps its text.
    click (info.getRating(), 70);
    EXPECT_EQ (info.getRating().getRating(), 5);
    EXPECT_EQ (file.loadFileAsString(), "<Preset author=\"x\"><param name=");
}

TEST (PresetInfoColumn, ADragAcrossTheStarsIsOneChange)
{
    RatingComponent stars;
    ASSERT_EQ (stars.getWidth(), 80);
    CountingListener listener;
    stars.addListener (&listener);

    const auto at = [&] (int x) { return dialogtest::mouseEventAt (stars, { x, 8 }); };
    stars.mouseDown (at (2));
    for (int x : { 20, 40, 60, 75 })
        stars.mouseDrag (at (x));
    EXPECT_EQ (stars.getRating(), 5);
    EXPECT_EQ (listener.calls, 0);
    stars.mouseUp (at (75));
    EXPECT_EQ (listener.calls, 1);

    // Up to 15 pixels left of the first star still means 1; further left and
    // right of the fifth star nothing changes.
    struct Case
    {
        int x;
        int rating;
    };
    for (auto c : { Case { -15, 1 }, Case { -16, 3 }, Case { 80, 3 }, Case { 200, 3 } })
    {
        // Starting from 3 tells an ignored press (still 3) from one that sets 1.
        stars.setRating (3);
        stars.mouseDown (at (c.x));
        stars.mouseUp (at (c.x));
        EXPECT_EQ (stars.getRating(), c.rating) << c.x;
    }
}

TEST (PresetInfoColumn, LayoutOfA220By400Column)
{
    InfoRig rig;
    rig.preset ("Pad");
    rig.scan();
    auto& info = rig.show ("Pad");
    info.setSize (220, 400);
    EXPECT_EQ (info.getDrawingWidth(), 213);
    EXPECT_EQ (info.getNameLabel().getY(), 75);
    // The 80-pixel stars are centred in the drawing width, not the full 220: (213 - 80) / 2 gives
    // 66.
    EXPECT_EQ (info.getRating().getPosition(), juce::Point<int> (66, 190));
    EXPECT_EQ (info.getAuthorLabel().getY(), 319);
}
