// The plug-in's editor inside a host's X11 window, driven through the
// module's entry point. Runs under a virtual X server (xvfb-run).
#include "HostSession.h"
#include "tools/vsthost/HostedVstPlugin.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
// Xlib last: its macros (None, Bool, Status) clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
// Like any X11 host: thread support on before the first Xlib call (the
// plug-in uses the display from its own thread), and errors handled rather
// than fatal (the framework asks for window-manager properties that a bare
// virtual server does not have).
int ignoreXError (::Display*, XErrorEvent*) { return 0; }

::Display* openHostDisplay()
{
    static const bool threadsOn = XInitThreads() != 0;
    if (! threadsOn)
        return nullptr;
    XSetErrorHandler (ignoreXError);
    return XOpenDisplay (nullptr);
}

// Children of a window as the X server sees them, with their size.
struct Child
{
    ::Window window;
    unsigned int width, height;
    bool mapped;
};

std::vector<Child> childrenOf (::Display* display, ::Window parent)
{
    XSync (display, False);
    ::Window root = 0, parentOut = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<Child> result;
    if (XQueryTree (display, parent, &root, &parentOut, &children, &count) == 0)
        return result;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes a {};
        XGetWindowAttributes (display, children[i], &a);
        result.push_back ({ children[i], (unsigned int) a.width, (unsigned int) a.height, a.map_state == IsViewable });
    }
    if (children != nullptr)
        XFree (children);
    return result;
}

// The pixels of an area of a window, as the X server shows them.
std::vector<char> pixelsOf (::Display* display, ::Window window, int x, int y, int width, int height)
{
    XSync (display, False);
    std::vector<char> pixels;
    if (auto* image = XGetImage (display, window, x, y, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap))
    {
        pixels.assign (image->data, image->data + image->bytes_per_line * image->height);
        XDestroyImage (image);
    }
    return pixels;
}

// A mapped window of the screen's (the root's child) with that title, or 0.
::Window topLevelNamed (::Display* display, const char* title)
{
    for (const auto& child : childrenOf (display, DefaultRootWindow (display)))
    {
        XTextProperty name {};
        if (! child.mapped || XGetWMName (display, child.window, &name) == 0 || name.value == nullptr)
            continue;
        const bool same = juce::String::fromUTF8 ((const char*) name.value, (int) name.nitems) == title;
        XFree (name.value);
        if (same)
            return child.window;
    }
    return 0;
}

// A window's place on the screen.
juce::Rectangle<int> placeOnScreen (::Display* display, ::Window window)
{
    XWindowAttributes a {};
    XGetWindowAttributes (display, window, &a);
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
    return { x, y, a.width, a.height };
}

// Whether the editor's refresh sleeps. Its clock is the process's one timer
// descriptor (the framework keeps none), which the kernel shows disarmed while
// it sleeps; false while there is no such descriptor to look at.
bool refreshAsleep()
{
    int clocks = 0, ticking = 0;
    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/fd"))
    {
        std::error_code error;
        if (std::filesystem::read_symlink (entry.path(), error) != "anon_inode:[timerfd]")
            continue;
        ++clocks;
        std::ifstream info ("/proc/self/fdinfo/" + entry.path().filename().string());
        for (std::string line; std::getline (info, line);)
            if (line.starts_with ("it_interval:") && line.find ("(0, 0)") == std::string::npos)
                ++ticking;
    }
    return clocks > 0 && ticking == 0;
}

class EditorEmbedding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The host is this process: its PATH has the plug-in show the
        // framework's own file chooser, whatever the machine has installed.
        ASSERT_EQ (setenv ("PATH", pathWithoutDesktopChoosers().toRawUTF8(), 1), 0);
        display = openHostDisplay();
        ASSERT_NE (display, nullptr) << "no X display: run under xvfb-run";
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 640, 480, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);
        juce::String error;
        plugin = HostedVstPlugin::load (MORVANTA_FIXTURE_PLUGIN, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    void TearDown() override
    {
        plugin.reset();
        if (display != nullptr)
        {
            XDestroyWindow (display, parent);
            XCloseDisplay (display);
        }
    }

    bool waitForChild (bool wanted)
    {
        return testsupport::pumpUntil ([&] {
            auto c = childrenOf (display, parent);
            return wanted ? (! c.empty() && c[0].mapped) : c.empty();
        });
    }

    // The synthesizer in place of the fixture, its editor open in a host
    // window large enough for it. A preset folder that is not empty keeps the
    // factory presets' first-start window (a modal dialog) closed.
    void openSynthEditor()
    {
        const auto config = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        ASSERT_TRUE (config.isNotEmpty());
        juce::File (config).getChildFile ("Trelvik/Morvanta/Presets/Mine").createDirectory();
        juce::String error;
        plugin = HostedVstPlugin::load (MORVANTA_PLUGIN, error);
        ASSERT_NE (plugin, nullptr) << error;
        XResizeWindow (display, parent, 1200, 900);
        ASSERT_EQ (plugin->dispatch (vst::opEditOpen, 0, 0, (void*) parent), 1);
        ASSERT_TRUE (waitForChild (true));
    }

    // The editor has painted its synthesis view (its window is black before).
    bool editorPainted()
    {
        return testsupport::pumpUntil ([&] {
            const auto children = childrenOf (display, parent);
            const auto view = children.empty() ? std::vector<char>() : pixelsOf (display, children[0].window, 200, 100, 80, 80);
            return std::any_of (view.begin(), view.end(), [] (char c) { return c != 0; });
        });
    }

    // Waits until no input or news keeps the editor's refresh awake any more.
    static bool refreshFellAsleep() { return testsupport::pumpUntil (refreshAsleep); }

    static bool hasXdotool() { return std::system ("command -v xdotool >/dev/null") == 0; }

    // The keys the host's window heard since the last call, by their X names.
    juce::StringArray keysHeard()
    {
        XSync (display, False);
        juce::StringArray keys;
        XEvent e;
        while (XCheckWindowEvent (display, parent, KeyPressMask, &e))
            if (const auto* name = XKeysymToString (XLookupKeysym (&e.xkey, 0)))
                keys.add (name);
        return keys;
    }

    // Presses Space until the host's window hears it, for at most a minute (a
    // loaded machine may still be handling the gesture before), and gives
    // every key the window heard meanwhile.
    juce::StringArray keysHeardUpToSpace()
    {
        juce::StringArray keys;
        const auto end = juce::Time::getMillisecondCounter() + 60000;
        while (! keys.contains ("space") && juce::Time::getMillisecondCounter() < end && xdotool ("key space"))
            testsupport::pumpUntil (
                [&] {
                    keys.addArray (keysHeard());
                    return keys.contains ("space");
                },
                1000);
        return keys;
    }

    // Whether the X keyboard focus is in the editor's window or one inside it.
    bool focusInEditor()
    {
        XSync (display, False);
        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus (display, &focused, &revert);
        for (const auto& child : childrenOf (display, parent))
            for (auto w = focused; w != 0 && w != PointerRoot && w != DefaultRootWindow (display);)
            {
                if (w == child.window)
                    return true;
                ::Window root = 0, up = 0, *children = nullptr;
                unsigned int count = 0;
                if (XQueryTree (display, w, &root, &up, &children, &count) == 0)
                    break;
                if (children != nullptr)
                    XFree (children);
                w = up;
            }
        return false;
    }

    // xdotool's steps, WIN standing for the open editor's window.
    bool xdotool (const juce::String& steps)
    {
        const auto editorWindow = juce::String ((juce::int64) childrenOf (display, parent)[0].window);
        return std::system (("xdotool " + steps.replace ("WIN", editorWindow)).toRawUTF8()) == 0;
    }

    // The steps, then a wait until what the area shows has changed: the next
    // step aims at what this one brings up, which a loaded machine shows late.
    template <typename Area>
    bool xdotoolUntilChanged (const juce::String& steps, Area&& area)
    {
        const auto before = area();
        return xdotool (steps) && testsupport::pumpUntil ([&] { return area() != before; });
    }

    // An area of the screen, as the X server shows it.
    auto screenArea (int x, int y, int width, int height)
    {
        return [this, x, y, width, height] { return pixelsOf (display, DefaultRootWindow (display), x, y, width, height); };
    }

    // A step of a gesture: xdotool's input, and the area of the screen that its
    // outcome changes (empty: none), which the next step aims at.
    struct Step
    {
        const char* input;
        juce::Rectangle<int> shows;
    };

    // The step, then a wait until its outcome shows.
    bool take (const Step& step)
    {
        if (step.shows.isEmpty())
            return xdotool (step.input);
        return xdotoolUntilChanged (
            step.input, screenArea (step.shows.getX(), step.shows.getY(), step.shows.getWidth(), step.shows.getHeight()));
    }

    ::Display* display = nullptr;
    ::Window parent = 0;
    std::unique_ptr<HostedVstPlugin> plugin;
};
} // namespace

TEST_F (EditorEmbedding, OpensInsideTheHostWindowClosesAndReopens)
{
    vst::EditorRect* rect = nullptr;
    ASSERT_EQ (plugin->dispatch (vst::opEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE (rect, nullptr);
    EXPECT_EQ (rect->right - rect->left, 320);
    EXPECT_EQ (rect->bottom - rect->top, 200);

    for (int round = 0; round < 2; ++round)
    {
        ASSERT_EQ (plugin->dispatch (vst::opEditOpen, 0, 0, (void*) parent), 1);
        ASSERT_TRUE (waitForChild (true)) << "round " << round;
        const auto children = childrenOf (display, parent);
        ASSERT_EQ (children.size(), 1u);
        EXPECT_EQ (children[0].width, 320u);
        EXPECT_EQ (children[0].height, 200u);

        // Idle calls are harmless, and nothing depends on them.
        for (int i = 0; i < 5; ++i)
            plugin->dispatch (vst::opEditIdle);

        EXPECT_EQ (plugin->dispatch (vst::opEditClose), 1);
        EXPECT_TRUE (waitForChild (false)) << "round " << round;
    }
    EXPECT_EQ (plugin->dispatch (vst::opEditClose), 0); // nothing open any more
}

TEST_F (EditorEmbedding, ClosingThePluginWithTheEditorOpenIsClean)
{
    ASSERT_EQ (plugin->dispatch (vst::opEditOpen, 0, 0, (void*) parent), 1);
    ASSERT_TRUE (waitForChild (true));
    // The editor is still open when the host closes the plug-in.
    plugin.reset();
    EXPECT_TRUE (waitForChild (false));
}

#ifdef MORVANTA_PLUGIN
// The synthesizer's editor, built as the build's type builds it: in a build
// with the framework's assertions its making, painting and deleting, by the
// host and with the plug-in, must print none (every test fails on one).
TEST_F (EditorEmbedding, TheSynthEditorOpensPaintsAndClosesTwiceThenGoesWithThePlugIn)
{
    juce::String error;
    plugin = HostedVstPlugin::load (MORVANTA_PLUGIN, error);
    ASSERT_NE (plugin, nullptr) << error;
    vst::EditorRect* rect = nullptr;
    ASSERT_EQ (plugin->dispatch (vst::opEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE (rect, nullptr);
    const auto width = (unsigned int) (rect->right - rect->left);
    const auto height = (unsigned int) (rect->bottom - rect->top);

    // Closed by the host twice, then closed with the plug-in.
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_EQ (plugin->dispatch (vst::opEditOpen, 0, 0, (void*) parent), 1);
        ASSERT_TRUE (waitForChild (true)) << "round " << round;
        const auto children = childrenOf (display, parent);
        ASSERT_EQ (children.size(), 1u);
        EXPECT_EQ (children[0].width, width);
        EXPECT_EQ (children[0].height, height);
        EXPECT_TRUE (editorPainted()) << "round " << round;
        if (round < 2)
            EXPECT_EQ (plugin->dispatch (vst::opEditClose), 1);
        else
            plugin.reset();
        EXPECT_TRUE (waitForChild (false)) << "round " << round;
    }
}

// A window the host shows over the sleeping editor and takes away again
// leaves the uncovered area for the editor to paint: nothing else moves.
TEST_F (EditorEmbedding, TheSleepingSynthEditorPaintsAnAreaAnotherWindowUncovers)
{
    ASSERT_NO_FATAL_FAILURE (openSynthEditor());

    // Part of the synthesis view, as the host's window shows it.
    const auto area = [&] { return pixelsOf (display, parent, 200, 100, 80, 80); };
    ASSERT_TRUE (testsupport::pumpUntil ([&] {
        const auto a = area();
        return std::any_of (a.begin(), a.end(), [] (char c) { return c != 0; });
    }));
    ASSERT_TRUE (refreshFellAsleep());
    const auto painted = area();

    const auto cover =
        XCreateSimpleWindow (display, parent, 150, 50, 200, 200, 0, 0, WhitePixel (display, DefaultScreen (display)));
    XMapRaised (display, cover);
    ASSERT_TRUE (testsupport::pumpUntil ([&] {
        const auto a = area();
        return std::all_of (a.begin(), a.end(), [] (char c) { return c == 0 || c == (char) 0xff; }) && a != painted;
    })) << "the covering window never showed";
    XUnmapWindow (display, cover);
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return area() == painted; })) << "the uncovered area stayed unpainted";
    XDestroyWindow (display, cover);

    EXPECT_EQ (plugin->dispatch (vst::opEditClose), 1);
}

// Nobody touches the open editor, each time until its refresh has gone to
// sleep: a key the host plays, a state the host loads, a value the host sets
// and a click on a view button still show in the window.
TEST_F (EditorEmbedding, TheSleepingSynthEditorShowsAPlayedKeyALoadedStateAHostValueAndAClick)
{
    ASSERT_NO_FATAL_FAILURE (openSynthEditor());
    const auto editorWindow = childrenOf (display, parent)[0].window;
    plugin->prepare (44100.0, 256);
    juce::AudioBuffer<float> out (plugin->getRecord().numOutputs, 256);

    // The keyboard's lowest key (the skin's keyboard, left end), the master
    // volume knob and a part of the synthesis view.
    const auto key = [&] { return pixelsOf (display, editorWindow, 126, 443, 40, 232); };
    const auto knob = [&] { return pixelsOf (display, editorWindow, 1056, 384, 22, 22); };
    const auto view = [&] { return pixelsOf (display, editorWindow, 200, 100, 80, 80); };
    // The keyboard painted (the window is black before its first paint).
    ASSERT_TRUE (testsupport::pumpUntil ([&] {
        const auto k = key();
        return std::any_of (k.begin(), k.end(), [] (char c) { return c != 0; });
    }));
    ASSERT_TRUE (refreshFellAsleep());
    const auto keyUp = key();
    juce::MidiBuffer noteOn;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 41, (juce::uint8) 100), 0);
    plugin->processBlock (noteOn, out, 256);
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return key() != keyUp; })) << "the played key never lit";

    // A state with the master volume moved and put into the host's first slot.
    void* data = nullptr;
    const auto size = plugin->dispatch (vst::opGetChunk, 0, 0, &data);
    auto state = data != nullptr && size > 0 ? juce::AudioProcessor::getXmlFromBinary (data, (int) size) : nullptr;
    ASSERT_NE (state, nullptr);
    auto* map = state->getChildByName ("HostParametersMap");
    ASSERT_NE (map, nullptr);
    auto* assign = map->createNewChildElement ("assign");
    assign->setAttribute ("hostParam", 1);
    assign->setAttribute ("pluginParam", "Master Volume");
    auto* volume = state->getChildByName ("Preset")->getChildByAttribute ("name", "Master Volume");
    ASSERT_NE (volume, nullptr);
    volume->setAttribute ("value", "1.000000000");
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (*state, chunk);
    ASSERT_TRUE (refreshFellAsleep());
    const auto knobBefore = knob();
    plugin->dispatch (vst::opSetChunk, 0, (vst::IntPtr) chunk.getSize(), chunk.getData());
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return knob() != knobBefore; })) << "the loaded volume never showed";
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return plugin->getText (vst::opGetParamName, 0) == "Master Volume"; }));

    ASSERT_TRUE (refreshFellAsleep());
    const auto knobLoaded = knob();
    plugin->setParameter (0, 0.0f);
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return knob() != knobLoaded; })) << "the knob never moved";

    if (hasXdotool())
    {
        ASSERT_TRUE (refreshFellAsleep());
        const auto synthesisView = view();
        ASSERT_TRUE (xdotool ("mousemove --window WIN 758 396 click 1"));
        EXPECT_TRUE (testsupport::pumpUntil ([&] { return view() != synthesisView; })) << "the mixer view never showed";
    }

    EXPECT_EQ (plugin->dispatch (vst::opEditClose), 1);
}

// The host keeps its keys: pressed with the pointer over the editor they
// reach the host's window, after any gesture on a control too, and only a name
// being edited takes them (until Return or Escape ends the edit).
TEST_F (EditorEmbedding, KeysOverTheSynthEditorReachTheHostUnlessANameIsBeingEdited)
{
    if (! hasXdotool())
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh)";
    ASSERT_NO_FATAL_FAILURE (openSynthEditor());
    XSelectInput (display, parent, KeyPressMask);
    XSetInputFocus (display, parent, RevertToParent, CurrentTime);
    keysHeard();

    // Where the steps' outcomes show: a part of the view, the matrix's first
    // row, the row's source menu, the options window's title, its presets page.
    const juce::Rectangle<int> view (200, 100, 80, 80), row (20, 70, 300, 28), menu (24, 110, 150, 100),
        options (300, 80, 40, 20), presetsPage (118, 132, 720, 18);
    struct Gesture
    {
        const char* what;
        std::vector<Step> steps; // the pointer left over the editor
    };
    const Gesture gestures[] = {
        { "with the pointer resting over the editor", { { "mousemove --window WIN 560 200", {} } } },
        { "after a knob drag",
          { { "mousemove --window WIN 25 44 mousedown 1 mousemove --window WIN 25 34 mouseup 1", { 10, 30, 30, 30 } } } },
        { "after a click on a new matrix row",
          { { "mousemove --window WIN 694 396 click 1", view },
            { "mousemove --window WIN 29 27 click 1", row },
            { "mousemove --window WIN 100 97 click 1", row } } },
        { "after a drag of the row's amount",
          { { "mousemove --window WIN 600 85 mousedown 1 mousemove --window WIN 640 85 mouseup 1", { 600, 78, 100, 16 } } } },
        { "after a choice from the row's source box",
          { { "mousemove --window WIN 100 83 click 1", menu }, { "mousemove --window WIN 100 120 click 1", menu } } },
        { "after a click on an options tab and on an empty spot of its page",
          { { "mousemove --window WIN 758 396 click 1", view },
            { "mousemove --window WIN 27 396 click 1", options },
            { "mousemove --window WIN 320 90 click 1", presetsPage },
            { "mousemove --window WIN 540 400 click 1", {} } } },
        { "after closing the options window",
          { { "mousemove --window WIN 968 58 click 1", options }, { "mousemove --window WIN 560 200", {} } } },
    };
    for (const auto& gesture : gestures)
    {
        for (const auto& step : gesture.steps)
            ASSERT_TRUE (take (step)) << gesture.what << ": " << step.input;
        EXPECT_TRUE (keysHeardUpToSpace().contains ("space")) << "Space " << gesture.what << " did not reach the host";
        // The gesture's last event (a button's release) may still be on its
        // way to the editor, which gives the keyboard back as it ends.
        EXPECT_TRUE (testsupport::pumpUntil ([&] { return ! focusInEditor(); }))
            << gesture.what << ": the editor kept the keyboard";
    }

    // A name being edited takes the keys, Escape among them; then the host has them again.
    ASSERT_TRUE (take ({ "mousemove --window WIN 630 396 click 1", view }));
    ASSERT_TRUE (xdotool ("mousemove --window WIN 760 25 click 1"));
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return focusInEditor(); })) << "the name's edit did not take the keyboard";
    // Keys reach the window that holds the keyboard in the order they were pressed.
    ASSERT_TRUE (xdotool ("key q Escape"));
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return ! focusInEditor(); })) << "the edit kept the keyboard";
    EXPECT_EQ (keysHeardUpToSpace().joinIntoString (" "), "space") << "the host heard keys typed into the name";

    EXPECT_EQ (plugin->dispatch (vst::opEditClose), 1);
}

// Every window the editor opens outside the host's belongs to the host's
// window that holds the editor, as a window manager reads it (transient for
// that window, with the plug-in's class) and opens over the editor: the "save
// as" file chooser (Ctrl and a click on Save) and a field lifted out while edited.
TEST_F (EditorEmbedding, WindowsTheSynthEditorOpensBelongToTheHostsWindowAndOpenOverTheEditor)
{
    if (! hasXdotool())
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh)";
    ASSERT_NO_FATAL_FAILURE (openSynthEditor());
    const auto editor = placeOnScreen (display, childrenOf (display, parent)[0].window);
    const auto expectOwnedByHost = [&] (::Window window, const char* what) {
        ::Window owner = 0;
        EXPECT_TRUE (XGetTransientForHint (display, window, &owner) != 0 && owner == parent)
            << what << ": transient for " << owner;
        XClassHint hint {};
        ASSERT_NE (XGetClassHint (display, window, &hint), 0) << what << " has no WM_CLASS";
        EXPECT_STREQ (hint.res_name, "morvanta") << what;
        EXPECT_STREQ (hint.res_class, "Morvanta") << what;
        XFree (hint.res_name);
        XFree (hint.res_class);
        EXPECT_TRUE (editor.contains (placeOnScreen (display, window))) << what << " lies outside the editor";
    };

    ::Window chooser = 0;
    ASSERT_TRUE (xdotool ("mousemove --window WIN 395 396 keydown ctrl click 1 keyup ctrl"));
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return (chooser = topLevelNamed (display, "Save current presets")) != 0; }, 60000))
        << "no file chooser showed";
    // Placed as it is mapped, which a loaded machine may show a moment after its name.
    EXPECT_TRUE (testsupport::pumpUntil (
        [&] { return placeOnScreen (display, chooser).getCentre().getDistanceFrom (editor.getCentre()) <= 1; }, 60000))
        << "the file chooser did not open over the editor";
    expectOwnedByHost (chooser, "the file chooser");
    const auto area = placeOnScreen (display, chooser);
    EXPECT_LE (std::abs (area.getCentreX() - editor.getCentreX()), 1);
    EXPECT_LE (std::abs (area.getCentreY() - editor.getCentreY()), 1);
    // Escape, again while the chooser shows (a loaded machine may give it the
    // keyboard late), until its window is gone, not only hidden: the framework
    // has then left its modal state and takes the clicks on the editor again.
    ASSERT_TRUE (testsupport::pumpUntil ([&] {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, chooser, &attributes) == 0)
            return true;
        if (attributes.map_state == IsViewable)
            xdotool ("key Escape");
        testsupport::pumpMessages (500);
        return false;
    })) << "the chooser stayed";

    // The author field of the options' presets page, opened with a double click.
    const auto before = childrenOf (display, DefaultRootWindow (display));
    const auto liftedField = [&] {
        for (const auto& child : childrenOf (display, DefaultRootWindow (display)))
            if (child.mapped
                && std::none_of (before.begin(), before.end(), [&] (const Child& c) { return c.window == child.window; }))
                return child.window;
        return ::Window (0);
    };
    ASSERT_TRUE (take ({ "mousemove --window WIN 27 396 click 1", { 300, 80, 40, 20 } })) << "no options showed";
    ASSERT_TRUE (take ({ "mousemove --window WIN 320 90 click 1", { 118, 132, 720, 18 } })) << "no presets page showed";
    ASSERT_TRUE (xdotool ("mousemove --window WIN 400 141 click --repeat 2 1"));
    ::Window field = 0;
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return (field = liftedField()) != 0; }, 60000)) << "the field did not lift";
    expectOwnedByHost (field, "the field being edited");
    ASSERT_TRUE (xdotool ("key Escape"));
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return liftedField() == 0; }, 60000));
    EXPECT_EQ (plugin->dispatch (vst::opEditClose), 1);
}

// A modifier key let go while the host had the keyboard (a window manager
// takes it away and gives it back, as on a switch of desktops) is not held
// for what is typed after: the typed name goes into the save-as window's
// field and into its New Folder question, and Escape still closes the window.
TEST_F (EditorEmbedding, AModifierLetGoWhileTheHostHadTheKeyboardIsNotHeldForWhatIsTypedAfter)
{
    if (! hasXdotool())
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh)";
    ASSERT_NO_FATAL_FAILURE (openSynthEditor());
    // Made in the folder the chooser starts in, wherever that is in the test's home.
    const auto made = [&] (const juce::String& name, int kind) {
        return ! testsupport::testHome().findChildFiles (kind, true, name + "*").isEmpty();
    };
    const auto gone = [&] (::Window window) {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) == 0;
    };
    const auto focusIn = [&] (::Window window) {
        return testsupport::pumpUntil ([&] {
            ::Window focused = 0;
            int revert = 0;
            XGetInputFocus (display, &focused, &revert);
            return focused == window;
        });
    };
    struct Case
    {
        const char* what;
        const char* first; // a click in the save-as window before the modifier, or none
        const char* typed; // the text typed before the key, or none
        const char* key;
        const char* made; // what they make, or none
        int kind;
        bool chooserStays; // the key leaves the chooser open, to be cancelled
    };
    const Case cases[] = {
        { "the file name", nullptr, "Keyed", "Return", "Keyed", juce::File::findFiles, false },
        { "the New Folder question", "mousemove --window CHOOSER 60 476 click 1", "Made", "Return", "Made",
          juce::File::findDirectories, true },
        { "Escape", nullptr, nullptr, "Escape", nullptr, 0, false },
    };
    for (const auto& c : cases)
    {
        ::Window chooser = 0;
        ASSERT_TRUE (xdotool ("mousemove --window WIN 395 396 keydown ctrl click 1 keyup ctrl")) << c.what;
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return (chooser = topLevelNamed (display, "Save current presets")) != 0; }))
            << c.what << ": no file chooser showed";
        ASSERT_TRUE (focusIn (chooser)) << c.what << ": the chooser did not take the keyboard";
        const auto chooserId = juce::String ((juce::int64) chooser);
        if (c.first != nullptr)
        {
            const auto list = [&] { return pixelsOf (display, chooser, 50, 120, 500, 150); };
            ASSERT_TRUE (xdotoolUntilChanged (juce::String (c.first).replace ("CHOOSER", chooserId), list))
                << c.what << ": the click showed nothing";
        }
        // Control pressed in our window, let go in the host's; the focus
        // moves as a window manager moves it, with no event to our windows.
        ASSERT_TRUE (xdotool ("keydown ctrl")) << c.what;
        XSetInputFocus (display, parent, RevertToParent, CurrentTime);
        XSync (display, False);
        ASSERT_TRUE (xdotool ("keyup ctrl")) << c.what;
        XSetInputFocus (display, chooser, RevertToParent, CurrentTime);
        XSync (display, False);
        if (c.typed != nullptr)
        {
            ASSERT_TRUE (xdotool ("type --delay 20 " + juce::String (c.typed))) << c.what;
        }
        ASSERT_TRUE (xdotool ("key " + juce::String (c.key))) << c.what;
        if (c.made != nullptr)
        {
            EXPECT_TRUE (testsupport::pumpUntil ([&] { return made (c.made, c.kind); })) << c.what << ": nothing was made";
            // The saved name's file is written before its chooser goes, so
            // whether it is still there says nothing: each case says.
            if (c.chooserStays)
            {
                ASSERT_TRUE (focusIn (chooser) && xdotool ("key Escape")) << c.what;
            }
        }
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return gone (chooser); })) << c.what << ": the chooser stayed";
    }
    EXPECT_EQ (plugin->dispatch (vst::opEditClose), 1);
}

// A field being edited lifts itself into a window of its own, outside the
// editor's: once the editor's refresh sleeps, a caret moved there still shows.
TEST_F (EditorEmbedding, TheSleepingSynthEditorShowsTheCaretMovedInAFieldBeingEdited)
{
    if (! hasXdotool())
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh)";
    ASSERT_NO_FATAL_FAILURE (openSynthEditor());
    ASSERT_TRUE (editorPainted());

    // Options, its presets page, and the author field opened with a double
    // click; the field's window lies over it, where the screen shows it.
    const auto field = screenArea (118, 132, 720, 18);
    const auto windows = [&] {
        const auto all = childrenOf (display, DefaultRootWindow (display));
        return std::count_if (all.begin(), all.end(), [] (const Child& c) { return c.mapped; });
    };
    ASSERT_TRUE (xdotoolUntilChanged ("mousemove --window WIN 28 396 click 1", screenArea (300, 80, 40, 20)))
        << "no options showed";
    ASSERT_TRUE (xdotoolUntilChanged ("mousemove --window WIN 320 90 click 1", field)) << "no presets page showed";
    const auto unedited = windows();
    ASSERT_TRUE (xdotoolUntilChanged ("mousemove --window WIN 400 141 click --repeat 2 1", windows))
        << "the field opened no window of its own";
    ASSERT_TRUE (xdotoolUntilChanged ("type abcdef", field)) << "the typed text never showed";
    ASSERT_TRUE (refreshFellAsleep());
    const auto typed = field();
    ASSERT_TRUE (xdotool ("key Left Left Left"));
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return field() != typed; })) << "the moved caret never showed";

    ASSERT_TRUE (xdotool ("key Escape"));
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return windows() == unedited; })) << "the field's window stayed";
    EXPECT_EQ (plugin->dispatch (vst::opEditClose), 1);
}

// The framework's own file chooser (the PATH offers no desktop chooser) is a window
// of its own as well: what is typed there shows once no input of the editor's
// keeps its refresh awake.
TEST_F (EditorEmbedding, TheSleepingSynthEditorShowsWhatIsTypedIntoItsFileChooser)
{
    if (! hasXdotool())
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh)";
    ASSERT_NO_FATAL_FAILURE (openSynthEditor());
    ASSERT_TRUE (editorPainted());

    // Saving the unsaved timbre asks for a file; the chooser's file name field.
    ::Window chooser = 0;
    ASSERT_TRUE (xdotool ("mousemove --window WIN 914 26 click 1"));
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return (chooser = topLevelNamed (display, "Save current timbres")) != 0; }))
        << "no file chooser showed";
    const auto fileName = [&] { return pixelsOf (display, chooser, 20, 426, 560, 22); };
    // The chooser keeps the refresh awake (it paints the chooser), so no sleep
    // comes to wait for: this pause outlasts the ticks the click keeps it awake
    // for, after which that rule alone makes the typed name show. A busy
    // machine may cut it short, which can only weaken the test.
    testsupport::pumpMessages (2500);
    // Typed with no click into the name field, which has the keyboard.
    const auto before = fileName();
    ASSERT_TRUE (xdotool ("key End type xyz"));
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return fileName() != before; })) << "the typed name never showed";

    EXPECT_EQ (plugin->dispatch (vst::opEditClose), 1);
}
#endif
