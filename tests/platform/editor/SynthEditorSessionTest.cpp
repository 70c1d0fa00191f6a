// The synthesizer's editor as a user meets it: the host tool opens it in a
// real X window through the plug-in's entry point, an X input tool clicks
// the skin's buttons, and screenshots are held against frames cut from the
// skin's own image strips. Runs under a bare virtual X server (no window
// manager), where the session must cause no X protocol error at all.
#include "HostSession.h"
#include "SessionState.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include <functional>
#include <vector>

namespace
{
juce::Image loadPng (const juce::File& file) { return juce::ImageFileFormat::loadFrom (file); }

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
double match (const juce::Image& shot, const juce::Image& expected, juce::Point<int> position, juce::Rectangle<int> skipped = {})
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
                            && std::abs (s.getBlue() - e.getBlue()) <= 2
                        ? 1
                        : 0;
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
    const char* strip; // the view panel's picture
    const char* button; // the view button's strip (four frames: off, off pressed, on, on pressed)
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

    const auto shoot = [&] (const char* name) {
        const auto file = folder.getChildFile (name);
        const auto answer = host.send ("shot " + file.getFullPathName());
        EXPECT_TRUE (answer.startsWith ("ok")) << answer;
        return loadPng (file);
    };

    // A loaded machine may paint late: shoot again until the picture shows
    // what the step waits for (the checks below then judge the whole of it).
    const auto shootWhen = [&] (const char* name, auto&& shows) {
        auto picture = shoot (name);
        testsupport::repeatUntil ([&] {
            if (shows (picture))
                return true;
            host.send ("wait 250");
            picture = shoot (name);
            return false;
        });
        return picture;
    };
    const auto viewLit = [] (int v) {
        return [v] (const juce::Image& p) { return match (p, frameOf (views[v].button, 2, 4), views[v].buttonAt) > 0.95; };
    };
    const auto layerLit = [] (const char* strip, juce::Point<int> at) {
        return [strip, at] (const juce::Image& p) { return match (p, frameOf (strip, 2, 4), at) > 0.95; };
    };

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

namespace
{
// The host tool with the editor open on the synthesis view.
juce::String openEditor (HostSession& host)
{
    const auto config = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    if (config.isEmpty())
        return {};
    juce::File (config).getChildFile ("Trelvik/Morvanta/Presets/Mine").createDirectory();
    if (! host.start ({ MORVANTA_HOST_TOOL, "editor", MORVANTA_PLUGIN }))
        return {};
    const auto window = windowOf (host.readLine());
    if (window.isEmpty() || host.send ("open") != "ok")
        return {};
    host.send ("wait 300");
    return window;
}

// xdotool commands separated by " ; " (its typing takes the rest of a command line).
bool xdotool (const juce::String& window, const juce::String& steps)
{
    const auto command = "xdotool " + steps.replace ("WIN", window).replace (" ; ", " && xdotool ");
    return std::system (command.toRawUTF8()) == 0;
}

// A press at from, moved through two steps to to, and released.
juce::String drag (juce::Point<int> from, juce::Point<int> to)
{
    const auto at = [] (juce::Point<int> p) {
        return "mousemove --window WIN " + juce::String (p.x) + " " + juce::String (p.y) + " ";
    };
    return at (from) + "mousedown 1 " + at ((from + to) / 2) + at (to) + "mouseup 1";
}

juce::String clickAt (juce::Point<int> p)
{
    return "mousemove --window WIN " + juce::String (p.x) + " " + juce::String (p.y) + " click 1";
}

// A loaded machine may deliver the input late: asks again for a while until
// the answer is the expected one, and gives the last answer.
template <typename Ask>
juce::String awaitAnswer (HostSession& host, Ask&& ask, const juce::String& expected)
{
    auto answer = ask();
    testsupport::repeatUntil ([&] {
        if (answer == expected)
            return true;
        host.send ("wait 100");
        answer = ask();
        return false;
    });
    return answer;
}

const juce::Point<int> oscFrequencyKnob { 25, 44 };
const juce::Point<int> timbreName { 760, 25 };
const juce::Point<int> emptySpot { 560, 200 };
const juce::Point<int> mixerViewButton { 758, 396 };
const juce::Point<int> layer1Fader { 19, 330 };
const juce::Point<int> fx1Name { 860, 25 };
} // namespace

namespace
{
// Asks the host tool to idle until the condition holds, for at most a minute
// (a loaded machine handles input and paints late); whether it came to hold.
template <typename Condition>
bool withinAMinute (HostSession& host, Condition&& holds)
{
    const auto end = juce::Time::getMillisecondCounter() + 60000;
    while (! holds())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        host.send ("wait 100");
    }
    return true;
}

// Presses the key until the host's window hears it, for at most a minute (a
// loaded machine may still be handling the click before); every key heard.
juce::StringArray hostHears (HostSession& host, const juce::String& window, const juce::String& key)
{
    juce::StringArray heard;
    const auto end = juce::Time::getMillisecondCounter() + 60000;
    while (! heard.contains (key) && juce::Time::getMillisecondCounter() < end && xdotool (window, "key " + key))
        for (const auto again = juce::Time::getMillisecondCounter() + 1000;
             ! heard.contains (key) && juce::Time::getMillisecondCounter() < again;)
        {
            host.send ("wait 100");
            heard.addTokens (host.send ("keys").fromFirstOccurrenceOf ("ok", false, false), " ", {});
            heard.removeEmptyStrings();
        }
    return heard;
}

juce::Image shotOf (HostSession& host, const char* name)
{
    const auto file = testsupport::testHome().getChildFile (name);
    return host.send ("shot " + file.getFullPathName()).startsWith ("ok") ? loadPng (file) : juce::Image();
}

// The editor painted: its synthesis view's button shows lit.
bool painted (HostSession& host)
{
    return withinAMinute (host, [&] {
        return match (shotOf (host, "painted.png"), frameOf ("ViewSynth.png", 2, 4), { 600, 388 }) > 0.95;
    });
}

const juce::Point<int> optionsButton { 6, 388 };

// What a step waits to see change in a screenshot of the editor.
using Look = std::function<std::vector<juce::uint32> (const juce::Image&)>;

// The pixels of an area.
Look areaOf (juce::Rectangle<int> area)
{
    return [area] (const juce::Image& shot) {
        std::vector<juce::uint32> pixels;
        for (int y = area.getY(); shot.isValid() && y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                pixels.push_back (shot.getPixelAt (x, y).getARGB());
        return pixels;
    };
}

// Where the timbre name's text ends: its rightmost column of lit dots. The
// block caret is left out: it blinks, and it alone lights the row above the text.
std::vector<juce::uint32> nameTextEnd (const juce::Image& shot)
{
    const juce::Rectangle<int> text (704, 22, 142, 7);
    const auto lit = [&] (int x, int y) { return shot.getPixelAt (x, y).getBrightness() > 0.5f; };
    juce::uint32 end = 0;
    for (int x = text.getX(); x < text.getRight(); ++x)
        for (int y = text.getY(); y < text.getBottom(); ++y)
            if (lit (x, y) && ! lit (x, text.getY() - 1))
                end = (juce::uint32) x;
    return { end };
}

// The steps, then a wait until what the look sees has changed: the next step
// aims at what this one brings up, which a loaded machine shows late.
bool xdotoolUntilChanged (HostSession& host, const juce::String& window, const juce::String& steps, const Look& look)
{
    const auto before = look (shotOf (host, "before.png"));
    return xdotool (window, steps) && withinAMinute (host, [&] { return look (shotOf (host, "after.png")) != before; });
}

// Part of the view, which a view button's click changes.
const juce::Rectangle<int> viewArea { 200, 100, 80, 80 };
} // namespace

// The editor open in the host tool, with a file for the plug-in's state.
class SynthEditorInHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::system ("command -v xdotool >/dev/null") != 0)
            GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh)";
        const auto folder = testsupport::testHome().getChildFile ("editor-in-host");
        folder.createDirectory();
        stateFile = folder.getChildFile ("state.xml");
        window = openEditor (host);
        ASSERT_TRUE (window.isNotEmpty());
    }

    HostSession host;
    juce::String window;
    juce::File stateFile;
};

TEST_F (SynthEditorInHost, GesturesAndNameEditsLeaveNoWindowAndGiveTheKeyboardBack)
{
    ASSERT_EQ (host.send ("focus"), "ok host");
    const juce::String nameParam ("Layer 1 Timbre Preset Name");
    ASSERT_EQ (stateValue (host, stateFile, nameParam), "Default");

    // Each step ends where the host keeps its keyboard and the editor has no
    // window but the one inside the host's.
    struct Step
    {
        const char* what;
        juce::String input;
        juce::String typed; // once a name's edit has the keyboard
        Look shows; // what the input, or the typing, changes before the next step
        juce::String then;
        const char* nameAfter;
    };
    const Step steps[] = {
        { "a knob drag", drag (oscFrequencyKnob, oscFrequencyKnob - juce::Point<int> (0, 20)), {}, {}, {}, "Default" },
        { "a click on an empty spot", clickAt (emptySpot), {}, {}, {}, "Default" },
        // Keys reach the window that holds the keyboard in the order they were pressed.
        { "typing into the name, then Escape", clickAt (timbreName), "type --delay 20 xy ; key Escape", {}, {}, "Default" },
        { "typing into the name, then Return",
          clickAt (timbreName),
          "key --repeat 7 BackSpace ; type --delay 20 Round ; key Return",
          {},
          {},
          "Round" },
        { "typing into the name, then a click elsewhere", clickAt (timbreName), "type --delay 20 ed", nameTextEnd,
          clickAt (emptySpot), "Rounded" },
        { "a fader drag on the mixer",
          clickAt (mixerViewButton),
          {},
          areaOf (viewArea),
          drag (layer1Fader, layer1Fader + juce::Point<int> (0, 30)),
          "Rounded" },
        { "a click into an effect's name, then Escape", clickAt (fx1Name), "key Escape", {}, {}, "Rounded" },
    };
    const auto take = [&] (const juce::String& input, const Look& shows) {
        return shows ? xdotoolUntilChanged (host, window, input, shows) : xdotool (window, input);
    };
    for (const auto& step : steps)
    {
        // Keys the editor does not take go to the host: typing waits for the edit.
        if (step.typed.isNotEmpty())
        {
            ASSERT_TRUE (xdotool (window, step.input)) << step.what;
            ASSERT_TRUE (withinAMinute (host, [&] { return host.send ("focus") == "ok editor"; })) << step.what;
            ASSERT_TRUE (take (step.typed, step.shows)) << step.what;
        }
        else
        {
            ASSERT_TRUE (take (step.input, step.shows)) << step.what;
        }
        if (step.then.isNotEmpty())
        {
            ASSERT_TRUE (xdotool (window, step.then)) << step.what;
        }
        host.send ("wait 200");
        EXPECT_EQ (awaitAnswer (
                       host, [&] { return host.send ("focus"); }, "ok host"),
                   "ok host")
            << step.what;
        EXPECT_EQ (awaitAnswer (
                       host, [&] { return stateValue (host, stateFile, nameParam); }, step.nameAfter),
                   step.nameAfter)
            << step.what;
        EXPECT_EQ (host.send ("toplevels"), "ok") << step.what;
    }

    // While a name is edited the keys go to the editor, still inside the host's window.
    ASSERT_TRUE (xdotool (window, clickAt (fx1Name)));
    EXPECT_EQ (awaitAnswer (
                   host, [&] { return host.send ("focus"); }, "ok editor"),
               "ok editor");
    EXPECT_EQ (host.send ("toplevels"), "ok");
    ASSERT_TRUE (xdotool (window, "key Escape"));
    host.send ("wait 200");
    EXPECT_EQ (awaitAnswer (
                   host, [&] { return host.send ("focus"); }, "ok host"),
               "ok host");

    EXPECT_EQ (host.finish(), 0) << "the session made X errors (see the host tool's stderr)";
}

TEST_F (SynthEditorInHost, LayerKnobInAHostSlotReportsItsGestureToTheHost)
{
    // Layer 1's oscillator frequency into host slot 2 (slot 1 inside the plug-in).
    ASSERT_EQ (host.send ("state " + stateFile.getFullPathName()), "ok");
    auto state = juce::XmlDocument::parse (stateFile);
    ASSERT_NE (state, nullptr);
    auto* map = state->getChildByName ("HostParametersMap");
    ASSERT_NE (map, nullptr);
    auto* assign = map->createNewChildElement ("assign");
    assign->setAttribute ("hostParam", 2);
    assign->setAttribute ("pluginParam", "Layer 1 VCO Frequency");
    ASSERT_TRUE (state->writeTo (stateFile));
    ASSERT_EQ (host.send ("load " + stateFile.getFullPathName()), "ok");
    // The plug-in may apply a state late on a loaded machine: the drag waits for the slot.
    const auto slotTaken = [&] {
        host.send ("state " + stateFile.getFullPathName());
        auto now = juce::XmlDocument::parse (stateFile);
        auto* nowMap = now != nullptr ? now->getChildByName ("HostParametersMap") : nullptr;
        return juce::String (nowMap != nullptr && nowMap->getNumChildElements() == 1 ? "yes" : "no");
    };
    ASSERT_EQ (awaitAnswer (host, slotTaken, "yes"), "yes");
    host.send ("wait 300");
    host.send ("edits");

    const auto knobDrag = drag (oscFrequencyKnob, oscFrequencyKnob - juce::Point<int> (0, 20));
    ASSERT_TRUE (xdotool (window, knobDrag));
    juce::String edits ("ok");
    awaitAnswer (
        host,
        [&] {
            const auto more = host.send ("edits").substring (2).trim();
            if (more.isNotEmpty())
                edits << (edits == "ok" ? " " : ", ") << more;
            return edits.endsWith ("end 1") ? juce::String ("done") : edits;
        },
        "done");
    EXPECT_TRUE (edits.startsWith ("ok begin 1, automate 1")) << edits;
    EXPECT_TRUE (edits.endsWith ("automate 1, end 1")) << edits;
    EXPECT_FALSE (edits.containsAnyOf ("023456789")) << "another slot heard of it: " << edits;

    // Editing layer 2, the same knob moves a parameter in no slot: once the
    // host's state has the moved value, the host has heard of no edit.
    ASSERT_TRUE (xdotool (window, clickAt ({ 141 + 10, 416 + 8 })));
    ASSERT_TRUE (withinAMinute (host, [&] {
        return match (shotOf (host, "layer2.png"), frameOf ("LayerSelect2.png", 2, 4), { 141, 416 }) > 0.95;
    })) << "layer 2 was not chosen";
    host.send ("edits");
    const juce::String layer2Frequency ("Layer 2 VCO Frequency");
    const auto unmoved = stateValue (host, stateFile, layer2Frequency);
    ASSERT_TRUE (xdotool (window, knobDrag));
    ASSERT_TRUE (withinAMinute (host, [&] { return stateValue (host, stateFile, layer2Frequency) != unmoved; }))
        << "the drag did not move layer 2's knob";
    EXPECT_EQ (host.send ("edits"), "ok");

    EXPECT_EQ (host.finish(), 0) << "the session made X errors (see the host tool's stderr)";
}

// A plug-in's window inside a host rarely holds the keyboard focus (the editor
// even gives it back): the tip of a button the pointer rests on shows anyway.
TEST (SynthEditorSession, APointerRestingOnAButtonShowsItsTipWithoutTheFocus)
{
    HostSession host;
    const auto window = openEditor (host);
    ASSERT_TRUE (window.isNotEmpty()) << "the host tool did not open the editor";
    const auto folder = testsupport::testHome().getChildFile ("editor-tip");
    folder.createDirectory();

    // The tip's own background colour, which the skin itself never shows.
    const auto tipPixels = [] (const juce::Image& shot) {
        int n = 0;
        for (int y = 0; y < shot.getHeight(); ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
                n += shot.getPixelAt (x, y).getARGB() == 0xFFEEEEBB ? 1 : 0;
        return n;
    };
    const auto shoot = [&] {
        const auto file = folder.getChildFile ("tip.png");
        EXPECT_TRUE (host.send ("shot " + file.getFullPathName()).startsWith ("ok"));
        return loadPng (file);
    };
    EXPECT_EQ (tipPixels (shoot()), 0);

    // Onto the OPTIONS button, then still.
    ASSERT_TRUE (xdotool (window, "mousemove --window WIN 20 392 ; mousemove --window WIN 27 396"));
    int shown = 0;
    testsupport::repeatUntil ([&] {
        host.send ("wait 250");
        shown = tipPixels (shoot());
        return shown != 0;
    });
    EXPECT_GT (shown, 100) << "no tip appeared over the OPTIONS button";
    EXPECT_EQ (host.finish(), 0) << "the session made X errors (see the host tool's stderr)";
}

// In the options window Return and what is typed go to the host, and leave the
// window open, after a click on an empty spot of a page or a single click on
// the author field (a double click edits it); typing into the field being
// edited reaches the field alone.
TEST_F (SynthEditorInHost, KeysInTheOptionsWindowReachTheHostUnlessItsFieldIsEdited)
{
    // The window dims the editor around it, the OPTIONS button too.
    const auto optionsOpen = [&] {
        return match (shotOf (host, "options.png"), frameOf ("BtnOptions.png", 0, 2), optionsButton) < 0.5;
    };
    ASSERT_TRUE (painted (host));
    ASSERT_FALSE (optionsOpen());
    host.send ("keys");
    ASSERT_TRUE (xdotool (window, clickAt (optionsButton + juce::Point<int> (20, 8))));
    ASSERT_TRUE (withinAMinute (host, optionsOpen)) << "the options window did not open";

    ASSERT_TRUE (xdotool (window, clickAt ({ 962, 400 })));
    EXPECT_TRUE (hostHears (host, window, "Return").contains ("Return")) << "after a click on an empty spot";
    EXPECT_TRUE (optionsOpen()) << "Return closed the window";

    const juce::Point<int> authorField { 480, 141 };
    ASSERT_TRUE (xdotoolUntilChanged (host, window, clickAt ({ 320, 90 }), areaOf ({ 118, 132, 720, 18 })))
        << "no presets page showed";
    ASSERT_TRUE (xdotool (window, clickAt (authorField)));
    for (const char* key : { "a", "b", "Return" })
        EXPECT_TRUE (hostHears (host, window, key).contains (key)) << key << " after a single click on the author field";
    EXPECT_TRUE (optionsOpen()) << "Return closed the window";

    ASSERT_TRUE (xdotool (window, "mousemove --window WIN 480 141 click --repeat 2 1"));
    ASSERT_TRUE (withinAMinute (host, [&] { return host.send ("focus").startsWith ("ok other"); }))
        << "the double click did not edit the field";
    ASSERT_TRUE (xdotool (window, "type Zed ; key Return"));
    EXPECT_TRUE (withinAMinute (host, [&] { return host.send ("focus") == "ok host"; })) << "the edit kept the keyboard";
    EXPECT_EQ (hostHears (host, window, "space").joinIntoString (" "), "space") << "the host heard what the field was given";
    EXPECT_TRUE (optionsOpen());

    EXPECT_EQ (host.finish(), 0) << "the session made X errors (see the host tool's stderr)";
}

// The gate and tie step buttons light as lamps for the step an arpeggiator
// plays: not while a key is held with the arpeggiator Off, one step while it
// steps in mode Up.
TEST_F (SynthEditorInHost, StepLampsLightOnlyWhileTheArpeggiatorSteps)
{
    const auto framesShown = [] (const juce::Image& shot) {
        juce::String frames;
        for (int step = 0; step < 16; ++step)
            for (auto [strip, y] : { std::pair { "StepGate.png", 308 }, std::pair { "StepTie.png", 330 } })
                frames << (match (shot, frameOf (strip, 1, 2), { 744 + 20 * step, y }) > 0.95 ? "1" : "0");
        return frames;
    };
    ASSERT_TRUE (painted (host));
    const auto dark = framesShown (shotOf (host, "lamps.png"));
    const auto lit = [&] {
        const auto frames = framesShown (shotOf (host, "lamps.png"));
        int changed = 0;
        for (int i = 0; i < frames.length(); ++i)
            changed += frames[i] != dark[i] ? 1 : 0;
        return changed;
    };
    const auto blocks = [&] { return host.send ("audio blocks").substring (3).getLargeIntValue(); };
    const juce::String key ("mousemove --window WIN 150 650 ");
    ASSERT_EQ (host.send ("audio on"), "ok");

    // Off: a second of sound with the key held, then the lamps as the editor shows them.
    ASSERT_TRUE (xdotool (window, key + "mousedown 1"));
    const auto start = blocks();
    ASSERT_TRUE (withinAMinute (host, [&] { return blocks() > start + 200; }));
    host.send ("wait 300");
    EXPECT_EQ (lit(), 0) << "a lamp lit with the arpeggiator Off";
    ASSERT_TRUE (xdotool (window, key + "mouseup 1"));

    ASSERT_EQ (host.send ("state " + stateFile.getFullPathName()), "ok");
    auto state = juce::XmlDocument::parse (stateFile);
    ASSERT_NE (state, nullptr);
    auto* mode = state->getChildByName ("Preset")->getChildByAttribute ("name", "Layer 1 Arpe Mode");
    ASSERT_NE (mode, nullptr);
    mode->setAttribute ("value", "Up");
    ASSERT_TRUE (state->writeTo (stateFile));
    ASSERT_EQ (host.send ("load " + stateFile.getFullPathName()), "ok");
    ASSERT_TRUE (withinAMinute (host, [&] { return stateValue (host, stateFile, "Layer 1 Arpe Mode") == "Up"; }));

    ASSERT_TRUE (xdotool (window, key + "mousedown 1"));
    EXPECT_TRUE (withinAMinute (host, [&] { return lit() == 2; })) << "no step lit its gate and tie lamps in mode Up";
    ASSERT_TRUE (xdotool (window, key + "mouseup 1"));
    EXPECT_TRUE (withinAMinute (host, [&] { return lit() == 0; })) << "a lamp stayed lit after the key went up";

    EXPECT_EQ (host.send ("audio off"), "ok");
    EXPECT_EQ (host.finish(), 0) << "the session made X errors (see the host tool's stderr)";
}

// The timbre preset settings window's "Miscellaneous" page holds three groups
// side by side, each frame whole: six upright frame edges across the page.
TEST_F (SynthEditorInHost, TimbreSettingsGroupsShowTheirWholeFrames)
{
    const juce::Point<int> settingsButton { 967, 25 }, miscellaneousTab { 258, 218 };
    ASSERT_TRUE (painted (host));
    ASSERT_TRUE (xdotoolUntilChanged (host, window, clickAt (settingsButton), areaOf ({ 208, 210, 100, 16 })))
        << "the settings window did not open";
    ASSERT_TRUE (xdotool (window, clickAt (miscellaneousTab)));
    const auto frameEdges = [&] {
        const auto shot = shotOf (host, "timbre-settings.png");
        const auto isFrame = [] (juce::Colour c) {
            return std::abs (c.getRed() - 0x7C) <= 2 && std::abs (c.getGreen() - 0x7C) <= 2 && std::abs (c.getBlue() - 0x7C) <= 2;
        };
        int edges = 0;
        for (int x = 0; x < shot.getWidth(); ++x)
        {
            bool upright = shot.isValid();
            for (int y = 250; y < 286 && upright; ++y)
                upright = isFrame (shot.getPixelAt (x, y));
            edges += upright ? 1 : 0;
        }
        return edges;
    };
    EXPECT_TRUE (withinAMinute (host, [&] { return frameEdges() == 6; })) << frameEdges() << " frame edges";
    EXPECT_EQ (host.finish(), 0) << "the session made X errors (see the host tool's stderr)";
}

// The editor open in the host tool, for clicks that a modal window of the
// editor's blocks.
class SynthEditorBlockedInput : public SynthEditorInHost
{};

// A click on a component that a modal window blocks, and a key nothing takes,
// sound the alert: on the display's bell, and never on the host's standard
// output, which holds the protocol's lines alone (HostSession fails the test
// on anything else). Blocked by the file chooser, its question
// before a file is overwritten, the options window and a question of ours.
TEST_F (SynthEditorBlockedInput, SoundsTheDisplaysBellAndWritesNothingToTheHostsOutput)
{
    const juce::Point<int> saveButton { 395, 396 }, timbreCopy { 932, 26 }, timbrePaste { 950, 26 };
    // Spots of the editor that a modal window covers or leaves in view: an
    // empty spot, the mixer view button, the options button, the keyboard.
    const juce::String blockedClicks =
        clickAt (emptySpot) + " " + clickAt (mixerViewButton) + " " + clickAt ({ 27, 396 }) + " " + clickAt ({ 150, 650 });
    const juce::String unmappedKeys ("key F7 ctrl+F9 Tab shift+Tab super+x");
    ASSERT_TRUE (painted (host));
    ASSERT_EQ (host.send ("bells"), "ok 0");

    // The global preset has no file yet: Save asks for one in the framework's chooser.
    const auto presets =
        juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {})).getChildFile ("Trelvik/Morvanta/Presets");
    const auto taken = presets.getChildFile ("Taken.vkprst");
    ASSERT_TRUE (taken.replaceWithText ("<Preset/>"));
    ASSERT_TRUE (xdotool (window, clickAt (saveButton)));
    juce::String chooser;
    ASSERT_TRUE (withinAMinute (host, [&] { return (chooser = windowNamed ("Save current presets")).isNotEmpty(); }))
        << "no file chooser showed";
    ASSERT_TRUE (xdotool (window, blockedClicks + " ; " + unmappedKeys));
    EXPECT_TRUE (withinAMinute (host, [&] { return host.send ("bells") != "ok 0"; }))
        << "the clicks the chooser blocked rang no bell";

    // A name that is taken, typed with no click into the name field: the
    // chooser asks before it overwrites the file, inside its own window, and
    // still keeps the editor's clicks.
    ASSERT_TRUE (xdotool (window, "type Taken.vkprst ; key Return"));
    host.send ("bells");
    ASSERT_TRUE (xdotool (window, blockedClicks + " ; " + unmappedKeys));
    EXPECT_TRUE (withinAMinute (host, [&] { return host.send ("bells") != "ok 0"; }))
        << "the clicks the question blocked rang no bell";
    // Escape takes the question back, a second one the chooser: once its
    // window is gone the editor takes clicks again.
    ASSERT_TRUE (xdotool (window, "mousemove --window " + chooser + " 20 20 click 1 ; key Escape ; key Escape"));
    ASSERT_TRUE (withinAMinute (host, [&] { return host.send ("windows") == "ok"; }))
        << "the chooser stayed: " << host.send ("windows");
    EXPECT_EQ (taken.loadFileAsString(), "<Preset/>");

    // The options window and a question of ours lie inside the editor and
    // swallow the clicks on what they cover.
    ASSERT_TRUE (xdotoolUntilChanged (host, window, clickAt ({ 27, 396 }), areaOf ({ 300, 80, 40, 20 }))) << "no options showed";
    ASSERT_TRUE (xdotool (window, blockedClicks + " ; " + unmappedKeys));
    ASSERT_TRUE (xdotoolUntilChanged (host, window, clickAt ({ 968, 58 }), areaOf ({ 300, 80, 40, 20 })))
        << "the options window stayed";
    ASSERT_TRUE (xdotool (window, clickAt (timbreCopy)));
    ASSERT_TRUE (xdotoolUntilChanged (host, window, clickAt (timbrePaste), areaOf (viewArea))) << "no question showed";
    ASSERT_TRUE (xdotool (window, blockedClicks + " ; " + unmappedKeys));

    host.send ("wait 300");
    EXPECT_EQ (host.finish(), 0) << "the session made X errors (see the host tool's stderr)";
}
