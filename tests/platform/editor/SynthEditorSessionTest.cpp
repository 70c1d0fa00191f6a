// The synthesizer's editor as a user meets it: the host tool opens it in a
// real X window through the plug-in's entry point, an X input tool clicks
// the skin's buttons, and screenshots are held against frames cut from the
// skin's own image strips. Runs under a bare virtual X server (no window
// manager), where the session must cause no X protocol error at all.
#include "HostSession.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
juce::Image loadPng (const juce::File& file)
{
    return juce::ImageFileFormat::loadFrom (file);
}

// Frame n of a vertical strip of frames frames.
juce::Image frameOf (const juce::String& strip, int frame, int frames)
{
    auto image = loadPng (juce::File (MORVANTA_SKIN_IMAGES).getChildFile (strip));
    if (! image.isValid())
        return {};
    const int h = image.getHeight() / frames;
    return image.getClippedImage ({ 0, frame * h, image.getWidth(), h });
}

// Share of the pixels of expected that the screenshot shows unchanged at
// position (opaque pixels only: the strips' transparent parts show what lies behind).
double match (const juce::Image& shot, const juce::Image& expected, juce::Point<int> position,
              juce::Rectangle<int> skipped = {})
{
    if (! shot.isValid() || ! expected.isValid())
        return 0.0;
    int same = 0, total = 0;
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
        {
            if (skipped.contains (x, y))
                continue;
            const auto e = expected.getPixelAt (x, y);
            if (e.getAlpha() != 255)
                continue;
            ++total;
            const auto s = shot.getPixelAt (position.x + x, position.y + y);
            same += std::abs (s.getRed() - e.getRed()) <= 2 && std::abs (s.getGreen() - e.getGreen()) <= 2
                    && std::abs (s.getBlue() - e.getBlue()) <= 2 ? 1 : 0;
        }
    return total > 0 ? (double) same / total : 0.0;
}

bool click (const juce::String& window, int x, int y)
{
    const auto command = "xdotool mousemove --window " + window + " " + juce::String (x) + " " + juce::String (y)
                         + " click 1 mousemove --window " + window + " 1080 440";
    return std::system (command.toRawUTF8()) == 0;
}

struct View
{
    const char* strip;     // the view panel's picture
    const char* button;    // the view button's strip (four frames: off, off pressed, on, on pressed)
    juce::Point<int> buttonAt;
};

const View views[] = {
    { "SynthesisView.png", "ViewSynth.png", { 600, 388 } },
    { "MatrixView.png", "ViewMatrix.png", { 664, 388 } },
    { "MixerView.png", "ViewMixer.png", { 728, 388 } },
};

// The matrix view covers its panel's picture but for a frame around it.
const juce::Rectangle<int> matrixArea (11, 11, 1044, 359);

// The view shown: its panel picture matches the screenshot clearly better
// than the other two, and only its button is lit.
void expectView (const juce::Image& shot, int shown, const char* when)
{
    double best = 0.0, others = 0.0;
    for (int v = 0; v < 3; ++v)
    {
        const double m = match (shot, frameOf (views[v].strip, 0, 1), { 0, 0 }, matrixArea);
        (v == shown ? best : others) = juce::jmax (v == shown ? best : others, m);
        const double lit = match (shot, frameOf (views[v].button, 2, 4), views[v].buttonAt);
        if (v == shown)
            EXPECT_GT (lit, 0.95) << when << ": button of view " << v << " not lit";
        else
            EXPECT_LT (lit, 0.9) << when << ": button of view " << v << " lit";
    }
    EXPECT_GT (best, 0.9) << when;
    EXPECT_GT (best, others + 0.2) << when;
}

juce::String windowOf (const juce::String& line)
{
    return line.startsWith ("window ") ? line.fromFirstOccurrenceOf (" ", false, false) : juce::String();
}
} // namespace

TEST (SynthEditorSession, ViewsAndLayersClickedInARealWindowWithoutXErrors)
{
    if (std::system ("command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh)";
    const auto folder = testsupport::testHome().getChildFile ("editor-session");
    folder.createDirectory();
    // A preset folder that is not empty: the first-start window for the
    // factory presets stays closed and leaves the editor to the clicks.
    const auto config = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    ASSERT_TRUE (config.isNotEmpty());
    juce::File (config).getChildFile ("Trelvik/Morvanta/Presets/Mine").createDirectory();

    HostSession host;
    ASSERT_TRUE (host.start ({ MORVANTA_HOST_TOOL, "editor", MORVANTA_PLUGIN }));
    const auto window = windowOf (host.readLine());
    ASSERT_TRUE (window.isNotEmpty()) << "the host tool did not open its window";

    const auto rect = host.send ("rect");
    ASSERT_TRUE (rect.startsWith ("ok 1087 ")) << rect;
    ASSERT_EQ (host.send ("open"), "ok");
    ASSERT_EQ (host.send ("wait 300"), "ok");

    const auto shoot = [&] (const char* name)
    {
        const auto file = folder.getChildFile (name);
        const auto answer = host.send ("shot " + file.getFullPathName());
        EXPECT_TRUE (answer.startsWith ("ok")) << answer;
        return loadPng (file);
    };

    // A loaded machine may paint late: shoot again until the picture shows
    // what the step waits for (the checks below then judge the whole of it).
    const auto shootWhen = [&] (const char* name, auto&& shows)
    {
        auto picture = shoot (name);
        for (int tries = 0; tries < 40 && ! shows (picture); ++tries)
        {
            host.send ("wait 250");
            picture = shoot (name);
        }
        return picture;
    };
    const auto viewLit = [] (int v)
    { return [v] (const juce::Image& p) { return match (p, frameOf (views[v].button, 2, 4), views[v].buttonAt) > 0.95; }; };
    const auto layerLit = [] (const char* strip, juce::Point<int> at)
    { return [strip, at] (const juce::Image& p) { return match (p, frameOf (strip, 2, 4), at) > 0.95; }; };

    auto shot = shootWhen ("synthesis.png", viewLit (0));
    ASSERT_EQ (shot.getWidth(), 1087);
    expectView (shot, 0, "at opening");
    EXPECT_GT (match (shot, frameOf ("LayerSelect1.png", 2, 4), { 6, 416 }), 0.95);

    // Mixer, matrix: each button click shows its view.
    for (int v : { 2, 1 })
    {
        ASSERT_TRUE (click (window, views[v].buttonAt.x + 30, views[v].buttonAt.y + 8));
        host.send ("wait 200");
        expectView (shootWhen (v == 2 ? "mixer.png" : "matrix.png", viewLit (v)), v, views[v].strip);
    }

    // A layer change lights its button alone.
    ASSERT_TRUE (click (window, 276 + 10, 416 + 8));
    host.send ("wait 200");
    shot = shootWhen ("layer3.png", layerLit ("LayerSelect3.png", { 276, 416 }));
    EXPECT_GT (match (shot, frameOf ("LayerSelect3.png", 2, 4), { 276, 416 }), 0.95);
    EXPECT_GT (match (shot, frameOf ("LayerSelect1.png", 0, 4), { 6, 416 }), 0.95);

    // Closing and reopening shows the same editor in the view it had.
    ASSERT_EQ (host.send ("close"), "ok");
    ASSERT_EQ (host.send ("open"), "ok");
    host.send ("wait 200");
    shot = shootWhen ("reopened.png", viewLit (1));
    expectView (shot, 1, "after reopening");
    EXPECT_GT (match (shot, frameOf ("LayerSelect3.png", 2, 4), { 276, 416 }), 0.95);

    EXPECT_EQ (host.finish(), 0) << "the session made X errors (see the host tool's stderr)";
}
