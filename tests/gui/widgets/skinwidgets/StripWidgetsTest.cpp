/*
 * Loads skin widgets from small XML snippets, renders them into images and works out from the
 * pixels which frame of a picture strip is showing. Tables supplies the parameters and events a
 * widget needs while it loads, gfx writes the picture element, and shownFrame compares a rendering
 * with the frames of a test strip. Where a test needs its own picture, noisyStrip makes repeatable
 * noise and samePixels compares two ways of drawing it. Tests of bound widgets set a parameter by
 * hand or drag with synthetic mouse events, and recording listeners show the order of the
 * notifications.
 */
#include "WidgetTestSupport.h"
#include "gui/widgets/GFXAnimation.h"
#include "gui/widgets/GFXKnob.h"
#include "gui/widgets/GFXMidiChannelDisplay.h"
#include "gui/widgets/GFXPanel.h"
#include "gui/widgets/GFXSwitch.h"
#include "gui/widgets/ImageStrip.h"
#include "gui/widgets/ModWheel.h"
#include "gui/widgets/PitchBender.h"
#include "gui/widgets/WidgetRegistry.h"
#include "support/TestSupport.h"

using namespace widgettest;

namespace
{
// The frame count is written as given, so zero and negative counts reach the loader unchanged.
juce::String gfx (const char* resource, int frames)
{
    return "<gfx resource='" + juce::String (resource) + ".png' framesNum='" + juce::String (frames) + "'/>";
}

// A strip whose pixels differ everywhere; `holes` makes every third pixel
// see-through and every fifth half see-through, as round lamps are.
juce::Image noisyStrip (int width, int frameHeight, int frames, bool holes, int seed)
{
    // A fixed seed makes equal arguments give equal pixels, so a strip can be built again instead
    // of being shared.
    juce::Random random (seed);
    juce::Image image (juce::Image::ARGB, width, frameHeight * frames, true);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < width; ++x)
        {
            // The see-through test comes first: (0, 0) gets alpha 0, (1, 0) gets 0x80 because 0 %
            // 5 is 0, and (1, 1) stays opaque.
            const auto alpha = ! holes ? 0xff : (x + y) % 3 == 0 ? 0 : (x * y) % 5 == 0 ? 0x80 : 0xff;
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u).withAlpha ((juce::uint8) alpha));
        }
    return image;
}

// Looks at `area` alone, so the repaint test can leave stale pixels outside the widget without
// failing.
bool samePixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// A panel painting a picture of its own beneath its widgets, counting its paints.
struct PicturePanel : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.drawImageAt (picture, 0, 0);
    }
    // Opaque noise: wherever the panel is painted, nothing of the older content beneath can
    // remain.
    juce::Image picture = noisyStrip (40, 30, 1, false, 7);
    int paints = 0;
};
} // namespace

TEST (ImageStrip, FramesAreCutFromTheTopAndLeftoverRowsNeverShow)
{
    Tables t;
    GFXAnimation strip ("a");
    // 202 rows cut into 4 frames give 202 / 4 = 50 rows a frame and leave rows 200 and 201 over.
    t.load (strip, "<Animation>" + gfx ("TestStrip40x202", 4) + "</Animation>");
    EXPECT_EQ (strip.getWidth(), 40);
    EXPECT_EQ (strip.getHeight(), 50);
    for (int f = 0; f < 4; ++f)
    {
        strip.setFrame (f);
        EXPECT_EQ (shownFrame (render (strip), "TestStrip40x202"), f);
    }
    // A frame beyond the strip shows nothing, not the two spare rows.
    strip.setFrame (4);
    // Frame 4 would start at row 4 * 50 = 200, which is where the spare rows lie. The render image
    // starts out clear, so alpha 0 means they were not drawn.
    EXPECT_EQ (render (strip).getPixelAt (0, 0).getAlpha(), 0);
}

// Draws a frame twice over copies of the same noise, once with Graphics::drawImage and once with
// ImageStrip::drawFrame, under the same clip, transform and colour. The two images must then agree
// in all pixels, including those outside the clip.
TEST (ImageStrip, FramesLookTheSameAsTheFrameworkImageCopyInAnyClipAndScale)
{
    // Destination: noise, so a frame blended wrongly or one row off shows.
    const auto under = noisyStrip (64, 48, 1, false, 1);
    const auto strip = noisyStrip (20, 12, 4, true, 2);
    juce::RectangleList<int> scattered;
    // Forty small rectangles, partly wrapped round by the remainders: i = 10 lands at (70 % 60,
    // 110 % 44) = (10, 22). The largest possible right and bottom edges, 62 and 45, stay inside
    // the 64 by 48 image.
    for (int i = 0; i < 40; ++i)
        scattered.add ({ (i * 7) % 60, (i * 11) % 44, 3, 2 });
    struct Case
    {
        const char* what;
        juce::RectangleList<int> clip;
        juce::AffineTransform transform;
        int frame, x, y;
    };
    // The edge case ends exactly on the image border, 44 + 20 = 64 and 36 + 12 = 48. At scale 1.5
    // the frame starts at y = 3 * 1.5 = 4.5, between two pixel rows, so the resampling has to
    // match as well.
    const Case cases[] {
        { "whole", juce::RectangleList<int> ({ 0, 0, 64, 48 }), {}, 2, 5, 9 },
        { "scattered", scattered, {}, 3, 30, 20 },
        { "scattered, first frame at the edge", scattered, {}, 0, 44, 36 },
        { "scaled", scattered, juce::AffineTransform::scale (2.0f), 1, 3, 4 },
        { "scaled by a fraction", juce::RectangleList<int> ({ 0, 0, 64, 48 }), juce::AffineTransform::scale (1.5f), 1, 2, 3 },
    };
    for (const auto& c : cases)
    {
        auto expected = under.createCopy();
        auto drawn = under.createCopy();
        for (auto* image : { &expected, &drawn })
        {
            juce::Graphics g (*image);
            // The clip is set before the transform, so its rectangles stay in unscaled image
            // pixels even in the scaled cases.
            g.reduceClipRegion (c.clip);
            g.addTransform (c.transform);
            // A translucent colour left by earlier drawing must not fade the frame.
            g.setColour (juce::Colours::red.withAlpha (0.3f));
            if (image == &expected)
            {
                // drawImage blends with the current opacity, so the reference has to raise it from
                // 0.3 first. This also changes the current colour, which makes the square filled
                // below solid red; drawFrame gets no such help and must leave the colour in the
                // same state for the images to match.
                g.setOpacity (1.0f);
                g.drawImage (strip, c.x, c.y, 20, 12, 0, c.frame * 12, 20, 12);
            }
            else
            {
                ImageStrip::drawFrame (g, strip, c.frame, 20, 12, c.x, c.y);
            }
            // Later drawing in the same paint finds the colour it always found.
            g.fillRect (0, 0, 4, 4);
        }
        EXPECT_TRUE (samePixels (expected, drawn, expected.getBounds())) << c.what;
    }
}

TEST (ImageStrip, OpaqueOnlyWithoutAnySeeThroughPixel)
{
    auto translucentCorner = noisyStrip (6, 8, 3, false, 3);
    // The last pixel of the 6 by 24 strip, one step below full alpha. A scan that stops early or
    // tolerates nearly opaque pixels would miss it.
    translucentCorner.setPixelAt (5, 23, juce::Colours::white.withAlpha ((juce::uint8) 0xfe));
    juce::Image fullMask (juce::Image::SingleChannel, 4, 6, false), holedMask;
    // The mask was created without clearing its memory, so it has to be filled before its pixels
    // mean anything.
    fullMask.clear (fullMask.getBounds(), juce::Colours::white);
    // Copies of a juce::Image share their pixels. Without createCopy the hole would be punched
    // into fullMask too.
    holedMask = fullMask.createCopy();
    holedMask.setPixelAt (3, 5, juce::Colours::transparentBlack);
    struct Case
    {
        const char* what;
        juce::Image image;
        bool opaque;
    };
    // An RGB image has no alpha and counts as opaque even when cleared to black, while a null
    // image does not count as opaque.
    const Case cases[] {
        { "all opaque", noisyStrip (6, 8, 3, false, 3), true },
        { "one pixel in the last frame", translucentCorner, false },
        { "holes", noisyStrip (6, 8, 3, true, 3), false },
        { "no alpha channel", juce::Image (juce::Image::RGB, 4, 4, true), true },
        { "full mask", fullMask, true },
        { "mask with a hole", holedMask, false },
        { "none", juce::Image(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ImageStrip::isOpaque (c.image), c.opaque) << c.what;
}

TEST (ImageStrip, BadFrameCountsAndStripsFallBackWithoutReadingOutside)
{
    Tables t;
    struct Case
    {
        juce::String gfxXml;
        // The size the component must have after loading: that of one frame if there is a picture,
        // otherwise that of the <size> element.
        int width, height;
        bool image;
    };
    const Case cases[] {
        { gfx ("TestStrip40x202", 0), 40, 202, true }, // 0 frames: one frame
        { gfx ("TestStrip40x202", -3), 40, 202, true }, { gfx ("TestFlat", 61), 10, 0, true }, // 2 rows cut into 61 frames
        { gfx ("Missing", 4), 33, 21, false }, // size comes from <size>
        { "<gfx framesNum='4'/>", 33, 21, false },
    };
    for (const auto& c : cases)
    {
        // The unary plus turns the lambdas into plain function pointers, giving the list one
        // element type. The four kinds run through all five cases, with a new widget each time.
        for (auto makeWidget : { +[] { return std::unique_ptr<BaseGFXController> (new GFXKnob ("k")); },
                                 +[] { return std::unique_ptr<BaseGFXController> (new GFXSwitch ("s")); },
                                 +[] { return std::unique_ptr<BaseGFXController> (new GFXMidiChannelDisplay ("m")); },
                                 +[] { return std::unique_ptr<BaseGFXController> (new GFXAnimation ("a")); } })
        {
            auto widget = makeWidget();
            // One Knob element serves all four kinds, because the widget is already built and
            // Tables::load hands it the element directly.
            t.load (*widget, "<Knob>" + c.gfxXml
                                 + "<size width='33' height='21'/>"
                                   "<links><link as='connectedTo' param='Master Volume'/></links></Knob>");
            // Casting to a reference throws if the widget is not a Component, so a wrong type
            // cannot go on as a null pointer.
            auto& component = dynamic_cast<juce::Component&> (*widget);
            EXPECT_EQ (widget->getFramesNum() >= 1, true);
            EXPECT_EQ (component.getWidth(), c.width) << c.gfxXml;
            EXPECT_EQ (component.getHeight(), c.height) << c.gfxXml;
            EXPECT_EQ (widget->getImage().isValid(), c.image);
            component.setSize (33, 21); // give the fallback room to draw
            const auto picture = render (component);
            // TestFlat has a valid picture, but 2 / 61 rounds down to frames of height 0, so it
            // needs the fallback just as a missing picture does.
            if (! c.image || c.height == 0)
            {
                EXPECT_TRUE (anyPixelDrawn (picture)) << "fallback drawn for " << c.gfxXml;
            }
        }
    }
}

TEST (SkinPanel, ReadsChildrenAtTheirOffsetInAnyTagCaseAndShowsBoundValues)
{
    Tables t;
    // Set before loading, because Tables::load calls updateFromParameter only on the widget it is
    // given, here the panel. The knob inside has to pick up 0.5 while the panel builds it.
    t.parameter ("Master Volume")->setNormalisedValue (0.5f, false);
    GFXPanel panel ("p");
    t.load (panel, "<Panel><gfx resource='TestPanel.png' transparent='0'/><pos left='3' top='4'/>"
                   "<controls ofsX='-10' ofsY='2'>"
                   "<KNOB name='k'><pos left='15' top='6'/>"
                       + gfx ("TestKnob", 61)
                       + "<links><link as='connectedTo' param='Master Volume'/></links></KNOB>"
                         "<Gauge name='unknown'/>"
                         "<toggleButton name='t'><pos left='20' top='0'/></toggleButton>"
                         "<Animation name='a'/>"
                         "</controls></Panel>");
    // The unknown Gauge is skipped without leaving a gap: the knob is controller 0, the toggle
    // button 1 and the animation 2.
    ASSERT_EQ (panel.getNumControllers(), 3);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (3, 4, 30, 20));
    auto* knob = dynamic_cast<GFXKnob*> (panel.getController (0));
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (knob->getName(), "k");
    // The offset of the controls element is added to the child's own position: (15 - 10, 6 + 2) =
    // (5, 8). The toggle button below gets (20 - 10, 0 + 2) = (10, 2) in the same way.
    EXPECT_EQ (knob->getPosition(), juce::Point<int> (5, 8));
    EXPECT_DOUBLE_EQ (knob->getValue(), 0.5);
    // With 61 frames the last index is 60, and 0.5 * 60 = 30.
    EXPECT_EQ (knob->getFrameToShow(), 30);
    EXPECT_EQ (dynamic_cast<juce::Component*> (panel.getController (1))->getPosition(), juce::Point<int> (10, 2));

    // The panel draws frame 0 of its picture; transparent panels draw nothing.
    EXPECT_EQ (render (panel).getPixelAt (1, 1), teststrips::frame ("TestPanel", 0).getPixelAt (1, 1));
    GFXPanel clear ("c"), plain ("d");
    t.load (clear, "<Panel><gfx resource='TestPanel.png' transparent='1'/></Panel>");
    t.load (plain, "<Panel><size width='8' height='8'/></Panel>");
    EXPECT_EQ (render (clear).getPixelAt (5, 5).getAlpha(), 0);
    // A panel without a picture fills itself with a plain grey instead of staying clear.
    EXPECT_EQ (render (plain).getPixelAt (5, 5), juce::Colour (229, 229, 229));

    // The editor's listener reaches the children.
    RecordingListener listener;
    panel.addListener (&listener);
    // The synchronous notification arrives before the next line reads the log. The value is set
    // outside a drag, so no begin or end surrounds it.
    knob->setValue (0.75, juce::sendNotificationSync);
    EXPECT_EQ (listener.log.joinIntoString (","), "value");
}

TEST (SkinPanel, BuildsRegisteredKindsInAnyCaseAndSkipsKindsNobodyBuilds)
{
    // Kinds of the libraries above the widgets reach a panel only through the
    // registry, under their name in any case; a creator may decline.
    Tables t;
    // Three ways through the lookup: a registered name in another case, a creator that returns
    // null and a name that is not registered.
    const juce::String xml = "<Panel><controls><testGAUGE name='g'><pos left='4' top='5'/></testGAUGE>"
                             "<TestDecliningGauge name='d'/><TestUnknownGauge name='u'/></controls></Panel>";
    GFXPanel before ("p");
    t.load (before, xml);
    // This check has to run before the add calls below. Once TestGauge is registered, the same XML
    // yields one controller.
    EXPECT_EQ (before.getNumControllers(), 0);

    WidgetRegistry::add ("TestGauge",
                         [] (const juce::String& name, BasePluginEditor*) { return std::make_unique<GFXAnimation> (name); });
    WidgetRegistry::add ("TestDecliningGauge",
                         [] (const juce::String&, BasePluginEditor*) { return std::unique_ptr<GUIController>(); });
    GFXPanel after ("p");
    t.load (after, xml);
    ASSERT_EQ (after.getNumControllers(), 1);
    auto* gauge = dynamic_cast<GFXAnimation*> (after.getController (0));
    ASSERT_NE (gauge, nullptr);
    EXPECT_EQ (gauge->getName(), "g");
    EXPECT_EQ (gauge->getPosition(), juce::Point<int> (4, 5));

    // A later registration replaces the earlier creator.
    WidgetRegistry::add ("TESTGAUGE",
                         [] (const juce::String& name, BasePluginEditor*) { return std::make_unique<GFXKnob> (name); });
    // The temporary widget lives until the end of the full expression, so the cast pointer is
    // still valid when it is compared.
    EXPECT_NE (dynamic_cast<GFXKnob*> (GFXPanel::createWidget ("TestGauge", "k", nullptr).get()), nullptr);
}

TEST (Knob, FrameFollowsTheParameterAndDisabledShowsFrameZero)
{
    Tables t;
    auto* volume = t.parameter ("Master Volume");
    struct Case
    {
        float value;
        int frame;
    };
    // The frame is the value times 60, rounded to the nearest: 0.991 gives 59.46 and so 59, 0.992
    // gives 59.52 and so 60.
    for (auto c : { Case { 0.5f, 30 }, Case { 0.991f, 59 }, Case { 0.992f, 60 }, Case { 0.0f, 0 }, Case { 1.0f, 60 } })
    {
        volume->setNormalisedValue (c.value, false);
        GFXKnob knob ("k");
        t.load (knob, "<Knob>" + gfx ("TestKnob", 61) + "<links><link as='connectedTo' param='Master Volume'/></links></Knob>");
        EXPECT_EQ (shownFrame (render (knob), "TestKnob"), c.frame) << c.value;
        // Disabling overrides the value: even the knob at frame 60 must now show frame 0.
        knob.setEnabled (false);
        EXPECT_EQ (shownFrame (render (knob), "TestKnob"), 0);
    }
}

TEST (Knob, UnboundKnobMovesButWritesNothing)
{
    Tables t;
    GFXKnob knob ("k");
    RecordingListener listener;
    knob.addListener (&listener);
    knob.setSize (20, 20);
    // Nothing was loaded, so the knob has no parameter. Dragging ten pixels upwards still raises
    // its own value, but the listener must not hear of it, not even a begin or an end.
    drag (knob, { 10, 10 }, { { 10, 0 } });
    EXPECT_GT (knob.getValue(), 0.0);
    EXPECT_TRUE (listener.log.isEmpty());
}

TEST (Switch, SnapsToItsIntervalAndReadsItsStyle)
{
    Tables t;
    auto* volume = t.parameter ("Master Volume");
    volume->setNormalisedValue (0.3333f, false);
    GFXSwitch sw ("s");
    t.load (sw, "<Switch style='horizontal'>" + gfx ("TestSwitch2", 2)
                    + "<links><link as='connectedTo' param='Master Volume'/></links></Switch>");
    // 0.335 is 0.3333 rounded to the nearest multiple of 0.005, since 66.66 steps become 67. The
    // unsnapped value would miss it by far more than the tolerance.
    EXPECT_NEAR (sw.getValue(), 0.335, 1e-12);
    EXPECT_EQ (sw.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (shownFrame (render (sw), "TestSwitch2"), 0);
    volume->setNormalisedValue (0.5f, false);
    sw.updateFromParameter (volume);
    // Two frames leave one step between them: 0.335 rounds down to frame 0, and 0.5, exactly half
    // way, goes up to frame 1.
    EXPECT_EQ (shownFrame (render (sw), "TestSwitch2"), 1);

    GFXSwitch other ("o");
    // A style name the switch does not know ends in the rotary style instead of failing the load.
    t.load (other, "<Switch style='diagonal'/>");
    EXPECT_EQ (other.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
}

TEST (MidiChannelDisplay, ChannelOneIsFrameTwoAndAllChannelsReadsAll)
{
    Tables t;
    GFXMidiChannelDisplay display ("c");
    t.load (display, "<MidiChannelDisplay>" + gfx ("TestChannel", 18) + "</MidiChannelDisplay>");
    // Frame 0 is for the disabled display and frame 1 for value 0, which leaves 16 of the 18
    // frames for the channels. Value 1/16 therefore shows frame 1 + 1 = 2.
    display.setValue (1.0 / 16.0, juce::dontSendNotification);
    EXPECT_EQ (shownFrame (render (display), "TestChannel"), 2);
    display.setValue (0.0, juce::dontSendNotification);
    EXPECT_EQ (shownFrame (render (display), "TestChannel"), 1);
    display.setEnabled (false);
    EXPECT_EQ (shownFrame (render (display), "TestChannel"), 0);
}

TEST (PitchBenderAndModWheel, SpringBackAfterTheGestureEnds)
{
    Tables t;
    auto* volume = t.parameter ("Master Volume");
    struct Case
    {
        std::function<std::unique_ptr<GFXKnob>()> make;
        const char* rest;
    };
    const Case cases[] {
        { [] { return std::make_unique<PitchBender> ("b"); }, "set 0.500" },
        { [] { return std::make_unique<ModWheel> ("w"); }, "set 0.000" },
    };
    for (const auto& c : cases)
    {
        // 0.25 is the rest value of neither wheel (0.5 and 0), so springing back shows as a real
        // change.
        volume->setNormalisedValue (0.25f, false);
        auto knob = c.make();
        t.load (*knob, "<PitchBender><size width='20' height='40'/><links><link as='connectedTo' param='Master "
                       "Volume'/></links></PitchBender>");
        // Attached after loading, so the log starts with the drag. The probe removes itself at the
        // end of the iteration, which matters because the parameter outlives it.
        ParameterProbe host (volume);
        RecordingListener listener;
        knob->addListener (&listener);
        drag (*knob, { 10, 30 }, { { 10, 20 }, { 10, 10 } });
        EXPECT_FALSE (knob->isDragging());
        // The shortest valid log is begin, one set, end and the set back to rest. An assertion
        // that ends the test here protects the index arithmetic below.
        ASSERT_GE (host.log.size(), 4);
        EXPECT_EQ (host.log[0], "gesture begin");
        EXPECT_EQ (host.log[host.log.size() - 2], "gesture end");
        // The return to rest comes after the gesture has ended, not as its last step. The widget's
        // own listener must see the same order, with "value" after "end".
        EXPECT_EQ (host.log[host.log.size() - 1], c.rest);
        EXPECT_EQ (listener.log[0], "begin");
        EXPECT_EQ (listener.log[listener.log.size() - 2], "end");
        EXPECT_EQ (listener.log[listener.log.size() - 1], "value");
    }
}

TEST (Animation, ValueChoosesTheNearestFrame)
{
    Tables t;
    GFXAnimation meter ("m");
    t.load (meter, "<Animation>" + gfx ("TestMeter", 5) + "</Animation>");
    struct Case
    {
        float value;
        int frame;
    };
    // Five frames give value * 4, rounded: 0.125 gives 0.5 and goes up to 1, while 0.124 gives
    // 0.496 and stays at 0. Values outside 0 to 1 end at the last or first frame, and NaN ends at
    // 0. The same meter is used throughout, so 0.5 at the end also checks that it still follows
    // values after NaN.
    for (auto c : { Case { 0.125f, 1 }, Case { 0.124f, 0 }, Case { 1.7f, 4 }, Case { -3.0f, 0 },
                    Case { std::numeric_limits<float>::quiet_NaN(), 0 }, Case { 0.5f, 2 } })
    {
        meter.setNormalisedValue (c.value);
        EXPECT_EQ (meter.getFrame(), c.frame) << c.value;
        EXPECT_EQ (shownFrame (render (meter), "TestMeter"), c.frame) << c.value;
    }
    meter.setFrame (3);
    // Loading again resets the frame: the 3 set just before must not survive.
    t.load (meter, "<Animation>" + gfx ("TestMeter", 5) + "</Animation>");
    EXPECT_EQ (meter.getFrame(), 0);
}

TEST (Animation, RepaintingOnlyTheChangedWidgetLooksLikePaintingTheWholePanel)
{
    // The window repaints just the widget's area over what it showed before
    // (here a stale colour): whatever shows through must still be the panel.
    struct Case
    {
        const char* what;
        bool holes;
        int frame;
        bool panelPainted;
    };
    // Frame 7 lies beyond the 4 frames of the strip, so the meter draws nothing and the panel has
    // to show through, although the picture itself is opaque.
    const Case cases[] {
        { "meter strip", false, 2, false },
        { "lamp strip with see-through pixels", true, 2, true },
        { "frame beyond the strip", false, 7, true },
    };
    for (const auto& c : cases)
    {
        PicturePanel panel;
        panel.setSize (40, 30);
        GFXAnimation meter ("m");
        meter.setImage (noisyStrip (6, 14, 4, c.holes, 5), 4);
        meter.setTopLeftPosition (9, 8);
        panel.addAndMakeVisible (meter);
        meter.setFrame (c.frame);

        juce::Image whole (juce::Image::ARGB, 40, 30, true);
        {
            juce::Graphics g (whole);
            panel.paintEntireComponent (g, false);
        }
        juce::Image repainted (juce::Image::ARGB, 40, 30, true);
        repainted.clear (repainted.getBounds(), juce::Colours::magenta);
        // Painting the whole picture above has already counted, so the counter restarts before the
        // partial repaint.
        panel.paints = 0;
        {
            juce::Graphics g (repainted);
            g.reduceClipRegion (meter.getBounds());
            panel.paintEntireComponent (g, false);
        }
        EXPECT_TRUE (samePixels (whole, repainted, meter.getBounds())) << c.what;
        // A meter with nothing to see through is drawn alone.
        EXPECT_EQ (panel.paints > 0, c.panelPainted) << c.what;
    }
}

TEST (Animation, ALampGoesDarkOnePeriodAfterBeingLitAndBlinksDark)
{
    Tables t;
    GFXAnimation lamp ("l");
    t.load (lamp, "<Animation>" + gfx ("TestMeter", 5) + "</Animation>");
    lamp.setFrame (1);
    // JUCE timers fire from the message loop, so the lamp is certain to be still lit in the next
    // check, before pumpUntil runs that loop.
    lamp.startTimer (175);
    EXPECT_EQ (shownFrame (render (lamp), "TestMeter"), 1);
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return lamp.getFrame() == 0; }));
    // The timer works as a single shot: it has to stop itself once it has put the lamp out.
    EXPECT_FALSE (lamp.isTimerRunning());
    EXPECT_EQ (shownFrame (render (lamp), "TestMeter"), 0);

    lamp.setFrame (2);
    // Blinking changes what is drawn and keeps the chosen frame: the "on" phase shows frame 0, and
    // frame 2 returns once blinking stops.
    lamp.setBlinking (true, 20);
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return lamp.isBlinkPhaseOn(); }));
    EXPECT_EQ (shownFrame (render (lamp), "TestMeter"), 0);
    lamp.setBlinking (false, 0);
    EXPECT_EQ (shownFrame (render (lamp), "TestMeter"), 2);
}
