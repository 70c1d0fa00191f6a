// The synthesizer's editor in a host whose X error handler, like a toolkit's,
// ends the host on any error (the host tool's), under a window manager whose
// frames come and go: the file chooser opened and cancelled, windows of
// another client taking the focus and vanishing while the pointer crosses
// the editor, the editor closed and opened. No request of the plug-in's may
// fail in the host's handler: the host must live through all of it.
#include "HostSession.h"
#include "Openbox.h"
#include "SessionState.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include <atomic>
#include <csignal>
#include <functional>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>
// Xlib last: its macros (None, Bool, Status) clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
using testsupport::installed;
using testsupport::Openbox;

juce::String whereIs (const char* tool)
{
    juce::String output;
    if (auto* pipe = popen ((juce::String ("command -v ") + tool).toRawUTF8(), "r"))
    {
        char buffer[512];
        while (fgets (buffer, sizeof (buffer), pipe) != nullptr)
            output << buffer;
        pclose (pipe);
    }
    return output.trim();
}

// This test's own X requests race the windows it destroys on purpose.
int ignoreXError (::Display*, XErrorEvent*) { return 0; }

// Another X client that, until stopped, maps a window, gives it the keyboard
// focus and destroys it at once: the focus the plug-in reads may name a
// window that is gone before it asks about it. Stopped, at the latest, when
// it goes, so a failed assertion leaves no thread running.
class FocusThief
{
public:
    FocusThief() : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;
        thread = std::thread ([this] {
            XSetWindowAttributes attributes {};
            attributes.override_redirect = True;
            while (running)
            {
                const auto window = XCreateWindow (display, DefaultRootWindow (display), 1200, 1000, 10, 10, 0, CopyFromParent,
                                                   InputOutput, nullptr, CWOverrideRedirect, &attributes);
                XMapWindow (display, window);
                XSetInputFocus (display, window, RevertToPointerRoot, CurrentTime);
                XFlush (display);
                // Long enough for the plug-in to read the focus, short enough
                // to be gone before it asks about the window.
                usleep (1000);
                XDestroyWindow (display, window);
                XFlush (display);
                ++stolen;
                usleep (500);
            }
            XSync (display, False);
        });
    }

    ~FocusThief()
    {
        stop();
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool started() const noexcept { return display != nullptr; }

    int stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
        return stolen;
    }

private:
    ::Display* display;
    std::atomic<bool> running { true };
    int stolen = 0;
    std::thread thread;
};

// The plug-in's message thread in the host kept late, as on a loaded
// desktop: pinned to one core with the lowest share of it, beside a busy loop
// of ours on that core. What the X server sends meanwhile piles up, and the
// thread's answer to the last of it comes after the rest has been read.
class LateMessageThread
{
public:
    explicit LateMessageThread (pid_t host)
    {
        const auto tasks = juce::File ("/proc/" + juce::String (host) + "/task");
        for (const auto& task : tasks.findChildFiles (juce::File::findDirectories, false))
            if (task.getChildFile ("comm").loadFileAsString().trim() == "Morvanta events")
                thread = (pid_t) task.getFileName().getIntValue();
        cpu_set_t all;
        if (thread <= 0 || sched_getaffinity (0, sizeof (all), &all) != 0)
            return;
        for (size_t c = CPU_SETSIZE; c-- > 0;)
            if (CPU_ISSET (c, &all))
            {
                core = c;
                break;
            }
        cpu_set_t one;
        CPU_ZERO (&one);
        CPU_SET (core, &one);
        pinned = sched_setaffinity (thread, sizeof (one), &one) == 0 && setpriority (PRIO_PROCESS, (id_t) thread, 19) == 0;
        busy = std::thread ([this, one] {
            sched_setaffinity (0, sizeof (one), &one);
            while (running)
                spins.fetch_add (1, std::memory_order_relaxed);
        });
    }

    ~LateMessageThread()
    {
        running = false;
        if (busy.joinable())
            busy.join();
        if (thread > 0)
        {
            cpu_set_t all;
            if (sched_getaffinity (0, sizeof (all), &all) == 0)
                sched_setaffinity (thread, sizeof (all), &all);
            setpriority (PRIO_PROCESS, (id_t) thread, 0);
        }
    }

    // Whether the host's message thread was found and made late.
    bool isLate() const noexcept { return pinned; }

private:
    pid_t thread = -1;
    size_t core = 0;
    bool pinned = false;
    std::atomic<bool> running { true };
    std::atomic<unsigned long> spins { 0 };
    std::thread busy;
};

// A window manager of the test's own, on a thread: it holds the screen's
// WM_S0 selection, maps what asks to be mapped, iconifies on request and
// activates as a pager asks, but is slow to say so: between unmapping a
// window and writing its WM_STATE (Iconic for a minimise, Withdrawn for a
// client's withdraw) it takes `pause`, as a busy window manager may. One that
// ends at a withdraw ends there instead of writing it, as a window manager
// that crashes. No frames: the host's window stays a child of the root.
class SlowWindowManager
{
public:
    explicit SlowWindowManager (std::chrono::milliseconds p, bool endsAtAWithdraw = false)
        : pause (p), endsAtWithdraw (endsAtAWithdraw)
    {}

    bool start()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return false;
        const auto root = DefaultRootWindow (display);
        XSelectInput (display, root, SubstructureRedirectMask | SubstructureNotifyMask);
        XSync (display, False);
        wmState = XInternAtom (display, "WM_STATE", False);
        changeState = XInternAtom (display, "WM_CHANGE_STATE", False);
        activeWindow = XInternAtom (display, "_NET_ACTIVE_WINDOW", False);
        // What xdotool asks of a window manager before it activates a window.
        const auto check = XCreateSimpleWindow (display, root, -10, -10, 1, 1, 0, 0, 0);
        XChangeProperty (display, root, XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (&check), 1);
        XChangeProperty (display, check, XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (&check), 1);
        XChangeProperty (display, root, XInternAtom (display, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (&activeWindow), 1);
        XSetSelectionOwner (display, XInternAtom (display, "WM_S0", False), check, CurrentTime);
        // The windows already shown are its own now, as a window manager that
        // starts late takes them.
        ::Window parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree (display, root, &parent, &parent, &children, &count) != 0)
            for (unsigned i = 0; i < count; ++i)
            {
                XWindowAttributes attributes {};
                if (children[i] != check && XGetWindowAttributes (display, children[i], &attributes) != 0
                    && attributes.map_state == IsViewable && ! attributes.override_redirect)
                    setState (children[i], NormalState);
            }
        if (children != nullptr)
            XFree (children);
        XSync (display, False);
        thread = std::thread ([this] { run(); });
        return true;
    }

    ~SlowWindowManager()
    {
        running = false;
        if (thread.joinable())
            thread.join();
        if (display != nullptr)
            XCloseDisplay (display);
    }

private:
    void setState (::Window window, long state)
    {
        const long value[2] = { state, None };
        XChangeProperty (display, window, wmState, wmState, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (value),
                         2);
        XFlush (display);
    }

    void run()
    {
        while (running)
        {
            if (XPending (display) == 0)
            {
                usleep (2000);
                continue;
            }
            XEvent event {};
            XNextEvent (display, &event);
            handle (event);
        }
        // Its windows, the selection's owner among them, go with its connection.
        if (ended)
            XCloseDisplay (std::exchange (display, nullptr));
    }

    void handle (XEvent& event)
    {
        if (event.type == MapRequest)
        {
            XMapWindow (display, event.xmaprequest.window);
            setState (event.xmaprequest.window, NormalState);
        }
        else if (event.type == ConfigureRequest)
        {
            const auto& r = event.xconfigurerequest;
            XWindowChanges changes { r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail };
            XConfigureWindow (display, r.window, (unsigned) r.value_mask, &changes);
            XFlush (display);
        }
        else if (event.type == ClientMessage && event.xclient.message_type == changeState
                 && event.xclient.data.l[0] == IconicState)
        {
            iconified.insert (event.xclient.window);
            XUnmapWindow (display, event.xclient.window);
            XFlush (display);
            std::this_thread::sleep_for (pause);
            setState (event.xclient.window, IconicState);
        }
        else if (event.type == ClientMessage && event.xclient.message_type == activeWindow)
        {
            const auto window = event.xclient.window;
            if (iconified.erase (window) > 0)
            {
                XMapWindow (display, window);
                setState (window, NormalState);
            }
            XRaiseWindow (display, window);
            XSetInputFocus (display, window, RevertToPointerRoot, CurrentTime);
            XFlush (display);
        }
        else if (event.type == MapNotify)
        {
            iconified.erase (event.xmap.window);
        }
        else if (event.type == UnmapNotify && ! event.xunmap.send_event && iconified.count (event.xunmap.window) == 0)
        {
            // The client took its window down itself: withdrawn.
            std::this_thread::sleep_for (pause);
            if (endsAtWithdraw)
            {
                ended = true;
                running = false;
                return;
            }
            setState (event.xunmap.window, WithdrawnState);
        }
    }

    std::chrono::milliseconds pause;
    const bool endsAtWithdraw;
    bool ended = false;
    ::Display* display = nullptr;
    Atom wmState = None, changeState = None, activeWindow = None;
    std::set<::Window> iconified;
    std::atomic<bool> running { true };
    std::thread thread;
};

// The window manager's stacking order of the windows it manages, bottom first.
std::vector<long> stackingOrder (::Display* display)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> order;
    if (XGetWindowProperty (display, DefaultRootWindow (display), XInternAtom (display, "_NET_CLIENT_LIST_STACKING", False), 0,
                            1024, False, XA_WINDOW, &type, &format, &items, &after, &data)
            == Success
        && data != nullptr && format == 32)
        order.assign (reinterpret_cast<long*> (data), reinterpret_cast<long*> (data) + items);
    if (data != nullptr)
        XFree (data);
    return order;
}

// Whether the window is on the screen: a client's window under a window
// manager shows once the window manager has framed and mapped it, which a
// busy machine may put off for most of a second after the client mapped it.
bool shows (::Display* display, const juce::String& window)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes (display, (::Window) window.getLargeIntValue(), &attributes) != 0
           && attributes.map_state == IsViewable;
}

// Whether the editor shows in the host's window that holds it: the plug-in
// maps its window again a moment after the host shows its own.
bool editorShows (::Display* display, const juce::String& window)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    bool any = false;
    if (XQueryTree (display, (::Window) window.getLargeIntValue(), &root, &parent, &children, &count) != 0)
        for (unsigned int i = 0; i < count && ! any; ++i)
            any = shows (display, juce::String ((juce::int64) children[i]));
    if (children != nullptr)
        XFree (children);
    return any;
}

// Gone from the screen as the user sees it: the dialog's window does not
// show, and the window manager has taken its frame away. A frame outlives
// its unmapped window until the window manager catches up, and takes the
// clicks meant for the editor beneath it meanwhile.
bool offTheScreen (::Display* display, const juce::String& dialog)
{
    const auto order = stackingOrder (display);
    return ! shows (display, dialog) && std::find (order.begin(), order.end(), dialog.getLargeIntValue()) == order.end();
}

// Whether the window holds the X keyboard focus, which the plug-in gives a
// window of its own as the window manager maps it: until then a key goes
// where the focus was.
bool hasTheFocus (const juce::String& window) { return xdotoolOutput ("getwindowfocus") == window; }

} // namespace

// The host tool with the editor open in a window of its own, under openbox.
class SynthEditorUnderAWindowManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! installed ("xdotool") || ! installed ("openbox"))
            GTEST_SKIP() << "xdotool or openbox is not installed (scripts/install-deps.sh)";
        XSetErrorHandler (ignoreXError);
        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr);
        if (slowWindowManager != nullptr)
        {
            ASSERT_TRUE (slowWindowManager->start()) << "the stand-in window manager did not start";
        }
        else if (withWindowManager)
        {
            ASSERT_TRUE (windowManager.start (display)) << "openbox did not start";
        }

        // A preset folder that is not empty keeps the first-start window closed.
        const auto config = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        ASSERT_TRUE (config.isNotEmpty());
        juce::File (config).getChildFile ("Trelvik/Morvanta/Presets/Mine").createDirectory();
        // The host's PATH chooses the chooser: one with zenity alone gives the
        // desktop's, the default one with no desktop chooser the plug-in's own.
        const std::vector<std::string> command { MORVANTA_HOST_TOOL, "editors", std::to_string (instances), MORVANTA_PLUGIN };
        if (desktopChooser)
        {
            const auto pathFolder = testsupport::testHome().getChildFile ("zenity-only");
            ASSERT_TRUE (pathFolder.createDirectory());
            if (! pathFolder.getChildFile ("zenity").exists())
            {
                ASSERT_TRUE (juce::File (whereIs ("zenity")).createSymbolicLink (pathFolder.getChildFile ("zenity"), true));
            }
            auto withZenity = command;
            withZenity.insert (withZenity.begin(), { "/usr/bin/env", ("PATH=" + pathFolder.getFullPathName()).toStdString() });
            if (workingFolder != juce::File())
                withZenity.insert (withZenity.begin() + 1, "--chdir=" + workingFolder.getFullPathName().toStdString());
            ASSERT_TRUE (host.start (withZenity, HostSession::Chooser::desktop));
        }
        else
        {
            ASSERT_TRUE (host.start (command));
        }
        for (int i = 0; i < instances; ++i)
        {
            const auto line = host.readLine();
            ASSERT_TRUE (line.startsWith ("window ")) << line;
            windows.add (line.fromFirstOccurrenceOf (" ", false, false));
        }
        window = windows[0];
        // On the screen before anything is clicked or moved there.
        for (const auto& w : windows)
            ASSERT_TRUE (hostIdlesUntil (host, [&] { return shows (display, w); }))
                << "the host's window " << w << " never showed";
        // The host's windows one above the other, where each takes its own clicks.
        for (int i = 0; instances > 1 && i < instances; ++i)
            ASSERT_TRUE (xdotool ("windowmove --sync " + windows[i] + " 0 " + juce::String (740 * i)));
        for (int i = instances; --i >= 0;)
        {
            ASSERT_EQ (host.send ("use " + juce::String (i)), "ok");
            ASSERT_EQ (host.send ("open"), "ok");
        }
        ASSERT_EQ (host.send ("wait 300"), "ok");
    }

    void TearDown() override
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // The host window's WM_STATE, as the window manager last wrote it.
    long windowState()
    {
        const auto wmState = XInternAtom (display, "WM_STATE", False);
        Atom actual = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        long state = -1;
        if (XGetWindowProperty (display, (::Window) window.getLargeIntValue(), wmState, 0, 2, False, wmState, &actual, &format,
                                &items, &after, &data)
                == Success
            && data != nullptr && items >= 1 && format == 32)
            state = *reinterpret_cast<long*> (data);
        if (data != nullptr)
            XFree (data);
        return state;
    }

    ::Display* display = nullptr;
    Openbox windowManager;
    std::unique_ptr<SlowWindowManager> slowWindowManager; // in openbox's place, when set
    bool withWindowManager = true; // openbox, unless the stand-in is set
    int instances = 1; // in one host process, each with its editor open
    bool desktopChooser = false; // zenity on the host's PATH
    juce::File workingFolder; // the host's, when set (with the desktop's chooser)
    HostSession host;
    juce::StringArray windows;
    juce::String window; // the first instance's
};

TEST_F (SynthEditorUnderAWindowManager, HostWithAFatalXErrorHandlerLivesThroughChoosersFocusThievesAndReopening)
{
    // The global preset has no file yet: Save asks for one. A click inside
    // the chooser, then Escape cancels it.
    for (int round = 0; round < 20; ++round)
    {
        ASSERT_TRUE (xdotool ("mousemove --window " + window + " 395 396 click 1")) << "round " << round;
        juce::String chooser;
        ASSERT_TRUE (hostIdlesUntil (host, [&] { return (chooser = windowNamed (chooserName)).isNotEmpty(); }))
            << "round " << round << ": no file chooser showed";
        ASSERT_TRUE (xdotool ("mousemove --window " + chooser + " 300 200 click 1 key Escape")) << "round " << round;
        // Gone from the screen, then gone: the framework has left its modal
        // state, or a click on the editor would still be blocked.
        ASSERT_TRUE (hostIdlesUntil (host, [&] { return offTheScreen (display, chooser); }))
            << "round " << round << ": the chooser stayed";
        ASSERT_TRUE (hostIdlesUntil (host, [&] { return host.send ("windows") == "ok"; }))
            << "round " << round << ": the chooser's window stayed: " << host.send ("windows");
    }

    // The pointer crosses the editor, now and then clicking an empty spot,
    // while another client's windows take the focus and vanish.
    FocusThief thief;
    ASSERT_TRUE (thief.started()) << "no X display for the focus thief";
    const juce::String inside ("mousemove --window " + window + " ");
    for (int pass = 0; pass < 30; ++pass)
    {
        juce::String crossings;
        for (int i = 0; i < 10; ++i)
            crossings << inside << 100 * i + 20 << " " << 300 + i << " mousemove 1270 1010 ";
        ASSERT_TRUE (xdotool (crossings + inside + "560 200 click 1 mousemove 1270 1010")) << "pass " << pass;
        ASSERT_EQ (host.send ("wait 20"), "ok") << "pass " << pass;
    }
    EXPECT_GT (thief.stop(), 30);

    for (int round = 0; round < 5; ++round)
    {
        ASSERT_EQ (host.send ("close"), "ok") << "round " << round;
        ASSERT_EQ (host.send ("open"), "ok") << "round " << round;
    }
    EXPECT_EQ (host.send ("wait 200"), "ok");
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

namespace
{
// What the selection's owner wrote for a request from a window that stays:
// the property's type, format and bytes (32-bit items as the X library's longs).
struct SelectionAnswer
{
    Atom type = 0;
    int format = 0;
    std::vector<unsigned char> bytes;
    unsigned long items = 0;
};

SelectionAnswer requestSelection (::Display* display, Atom selection, Atom target)
{
    SelectionAnswer answer;
    const auto property = XInternAtom (display, "MORVANTA_TEST_SELECTION", False);
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection (display, selection, target, property, window, CurrentTime);
    XFlush (display);
    XEvent event {};
    const bool notified = testsupport::repeatUntil ([&] {
        if (XCheckTypedWindowEvent (display, window, SelectionNotify, &event))
            return true;
        usleep (2000);
        return false;
    });
    if (notified && event.xselection.property == property)
    {
        unsigned long after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty (display, window, property, 0, 4096, True, AnyPropertyType, &answer.type, &answer.format,
                            &answer.items, &after, &data);
        const auto size = answer.format == 32 ? sizeof (long) : (size_t) answer.format / 8;
        if (data != nullptr)
        {
            answer.bytes.assign (data, data + answer.items * size);
            XFree (data);
        }
    }
    XDestroyWindow (display, window);
    XSync (display, False);
    return answer;
}
} // namespace

// Text copied in the editor's dialogs makes the plug-in the owner of the
// selections, and clipboard managers ask for them from windows they destroy
// right away: the plug-in's answers to a vanished requestor must not reach
// the host's X error handler, and a requestor that stays still gets the text.
TEST_F (SynthEditorUnderAWindowManager, HostLivesThroughSelectionRequestsFromVanishingWindows)
{
    // A name typed into the preset chooser's file field, all of it copied.
    const auto clipboard = XInternAtom (display, "CLIPBOARD", False);
    ASSERT_TRUE (xdotool ("mousemove --window " + window + " 395 396 click 1"));
    juce::String chooser;
    ASSERT_TRUE (hostIdlesUntil (host, [&] { return (chooser = windowNamed (chooserName)).isNotEmpty(); }))
        << "no file chooser showed";
    // Typed as the window takes the focus, with no click into the field: it has the keyboard.
    ASSERT_TRUE (hostIdlesUntil (host, [&] { return hasTheFocus (chooser); })) << "the chooser never took the keyboard";
    ASSERT_TRUE (xdotool ("type --delay 20 Clipped") && xdotool ("key ctrl+a ctrl+c"));
    ASSERT_TRUE (hostIdlesUntil (host, [&] { return XGetSelectionOwner (display, clipboard) != None; }))
        << "the copy did not make the plug-in the clipboard's owner";

    const auto utf8 = XInternAtom (display, "UTF8_STRING", False);
    const auto targets = XInternAtom (display, "TARGETS", False);
    const auto expectAnswers = [&] (const char* when) {
        const auto text = requestSelection (display, clipboard, utf8);
        EXPECT_EQ (text.type, utf8) << when;
        EXPECT_EQ (text.format, 8) << when;
        EXPECT_EQ (std::string (text.bytes.begin(), text.bytes.end()), "Clipped") << when;
        const auto offered = requestSelection (display, XA_PRIMARY, targets);
        EXPECT_EQ (offered.type, XA_ATOM) << when;
        EXPECT_EQ (offered.format, 32) << when;
        ASSERT_EQ (offered.items, 2u) << when;
        const auto* atoms = reinterpret_cast<const long*> (offered.bytes.data());
        EXPECT_EQ ((Atom) atoms[0], utf8) << when;
        EXPECT_EQ ((Atom) atoms[1], XA_STRING) << when;
    };
    expectAnswers ("before the vanishing requests");

    // Each requestor is destroyed right behind its request, so it is gone by
    // the time the plug-in answers.
    const auto property = XInternAtom (display, "MORVANTA_TEST_SELECTION", False);
    for (int i = 0; i < 200; ++i)
    {
        const auto requestor = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
        XConvertSelection (display, i % 2 == 0 ? clipboard : XA_PRIMARY, i % 3 == 0 ? targets : utf8, property, requestor,
                           CurrentTime);
        XDestroyWindow (display, requestor);
        XFlush (display);
        if (i % 20 == 19)
        {
            ASSERT_EQ (host.send ("wait 10"), "ok") << "after request " << i;
        }
    }
    // Answered in order: once a later request is, all of these were.
    expectAnswers ("after the vanishing requests");
    // The file field keeps Escape for itself: Cancel closes the chooser.
    ASSERT_TRUE (xdotool ("mousemove --window " + chooser + " 448 476 click 1"));
    EXPECT_TRUE (hostIdlesUntil (host, [&] { return offTheScreen (display, chooser); })) << "the chooser stayed";
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

namespace
{
// A part of the synthesizer's view, which a view button's click changes.
std::vector<juce::uint32> viewPixels (HostSession& host)
{
    const auto file = testsupport::testHome().getChildFile ("view.png");
    std::vector<juce::uint32> pixels;
    if (! host.send ("shot " + file.getFullPathName()).startsWith ("ok"))
        return pixels;
    const auto shot = juce::ImageFileFormat::loadFrom (file);
    for (int y = 100; shot.isValid() && y < 180; ++y)
        for (int x = 200; x < 280; ++x)
            pixels.push_back (shot.getPixelAt (x, y).getARGB());
    return pixels;
}

const char* const matrixButton = "664 388";
const char* const synthesisButton = "600 388";

// Whether the editor in that window answers a click on a view button: the view changes.
bool answersAClick (HostSession& host, const juce::String& window, const char* button)
{
    const auto before = viewPixels (host);
    return ! before.empty() && xdotool ("mousemove --window " + window + " " + button + " click 1")
           && hostIdlesUntil (host, [&] { return viewPixels (host) != before; });
}
} // namespace

// Another client (a window-killing tool, a crashing window manager) destroys
// the file chooser as it shows: the events still queued for it, which make
// the plug-in ask about it, move it, raise it and mark it, must not end the
// host, and the editor it made modal answers clicks again. The plug-in's
// message thread is late, as on a loaded desktop, so that it is still
// showing the window when the window goes; once the first chooser has been
// made, as the first costs far more than any later one.
TEST_F (SynthEditorUnderAWindowManager, ChooserDestroyedByAnotherClientLeavesTheHostAndTheEditorWorking)
{
    ASSERT_TRUE (xdotool ("mousemove --window " + window + " 395 396 click 1"));
    juce::String first;
    ASSERT_TRUE (hostIdlesUntil (host, [&] { return (first = windowNamed (chooserName)).isNotEmpty(); }))
        << "no file chooser showed";
    ASSERT_TRUE (xdotool ("mousemove --window " + first + " 300 200 click 1 key Escape"));
    ASSERT_TRUE (hostIdlesUntil (host, [&] { return offTheScreen (display, first) && host.send ("windows") == "ok"; }))
        << "the first chooser stayed";
    for (int round = 0; round < 3; ++round)
    {
        {
            const LateMessageThread late (host.getPid());
            EXPECT_TRUE (late.isLate()) << "the plug-in's message thread was not found";
            ASSERT_TRUE (xdotool ("mousemove --window " + window + " 395 396 click 1")) << "round " << round;
            juce::String chooser;
            ASSERT_TRUE (hostIdlesUntil (host, [&] { return (chooser = windowNamed (chooserName)).isNotEmpty(); }))
                << "round " << round << ": no file chooser showed";
            // As a window manager does on its way out: the window's state changed
            // and its frame moved (told as the rules ask, by a sent event), then
            // the window destroyed, before the plug-in reads either.
            const auto gone = (::Window) chooser.getLargeIntValue();
            const long iconic[] = { IconicState, 0 };
            const auto wmState = XInternAtom (display, "WM_STATE", False);
            XChangeProperty (display, gone, wmState, wmState, 32, PropModeReplace, (const unsigned char*) iconic, 2);
            XEvent moved {};
            moved.xconfigure.type = ConfigureNotify;
            moved.xconfigure.event = moved.xconfigure.window = gone;
            moved.xconfigure.x = moved.xconfigure.y = 40;
            moved.xconfigure.width = 600;
            moved.xconfigure.height = 500;
            XSendEvent (display, gone, False, StructureNotifyMask, &moved);
            XDestroyWindow (display, gone);
            XSync (display, False);
            ASSERT_EQ (host.send ("wait 300"), "ok") << "round " << round;
        }
        EXPECT_TRUE (answersAClick (host, window, round % 2 == 0 ? matrixButton : synthesisButton))
            << "round " << round << ": the editor stayed blocked";
    }
    EXPECT_EQ (host.send ("wait 200"), "ok");
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

namespace
{
// A pager's or title bar's close, asked of the window manager.
bool askToClose (::Display* display, const juce::String& window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) window.getLargeIntValue();
    event.xclient.message_type = XInternAtom (display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // a pager's request
    const auto sent =
        XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync (display, False);
    return sent != 0;
}
} // namespace

// The ways a desktop user closes a dialog each cancel the chooser, and leave
// the editor answering clicks: the window manager's close (title bar, Alt+F4)
// and Escape, which the file name field hears as it holds the keyboard.
TEST_F (SynthEditorUnderAWindowManager, WindowManagersCloseAndEscapeInTheNameFieldCancelTheChooser)
{
    struct Way
    {
        const char* what;
        std::function<bool (const juce::String& chooser)> close;
    };
    const Way ways[] = {
        { "the window manager's close", [&] (const juce::String& chooser) { return askToClose (display, chooser); } },
        { "Alt+F4", [] (const juce::String&) { return xdotool ("key alt+F4"); } },
        { "Escape in the file name field", [] (const juce::String&) { return xdotool ("key Escape"); } },
    };
    const auto presets = presetFolder();
    const auto filesBefore = presets.findChildFiles (juce::File::findFiles, true).size();
    int round = 0;
    for (const auto& way : ways)
    {
        ASSERT_TRUE (xdotool ("mousemove --window " + window + " 395 396 click 1")) << way.what;
        juce::String chooser;
        ASSERT_TRUE (hostIdlesUntil (host, [&] { return (chooser = windowNamed (chooserName)).isNotEmpty(); }))
            << way.what << ": no file chooser showed";
        ASSERT_TRUE (hostIdlesUntil (host, [&] { return hasTheFocus (chooser); }))
            << way.what << ": the chooser never took the keyboard";
        ASSERT_TRUE (way.close (chooser)) << way.what;
        EXPECT_TRUE (hostIdlesUntil (host, [&] { return offTheScreen (display, chooser); }))
            << way.what << ": the chooser stayed";
        EXPECT_TRUE (answersAClick (host, window, round++ % 2 == 0 ? matrixButton : synthesisButton))
            << way.what << ": the editor stayed blocked";
    }
    EXPECT_EQ (presets.findChildFiles (juce::File::findFiles, true).size(), filesBefore) << "a cancel wrote a file";
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

class TwoSynthEditorsUnderAWindowManager : public SynthEditorUnderAWindowManager
{
protected:
    TwoSynthEditorsUnderAWindowManager() { instances = 2; }
};

// Two instances in one host, the first with its file chooser open: the
// second's editor keeps its clicks and its keys, and what is typed into it
// stays its own; no file is written for the first.
TEST_F (TwoSynthEditorsUnderAWindowManager, OneInstancesChooserLeavesTheOtherEditorWorking)
{
    const auto presets = presetFolder();
    const auto filesBefore = presets.findChildFiles (juce::File::findFiles, true).size();
    ASSERT_TRUE (xdotool ("mousemove --window " + windows[0] + " 395 396 click 1"));
    juce::String chooser;
    ASSERT_TRUE (hostIdlesUntil (host, [&] { return (chooser = windowNamed (chooserName)).isNotEmpty(); }))
        << "no file chooser showed";

    ASSERT_EQ (host.send ("use 1"), "ok");
    EXPECT_TRUE (answersAClick (host, windows[1], matrixButton)) << "the other editor ignored a click";
    EXPECT_TRUE (answersAClick (host, windows[1], synthesisButton)) << "the other editor ignored a click";
    // The layer's name, typed into and confirmed in the second editor.
    const juce::String nameParam ("Layer 1 Timbre Preset Name");
    const auto stateFile = testsupport::testHome().getChildFile ("state.xml");
    ASSERT_EQ (stateValue (host, stateFile, nameParam), "Default");
    ASSERT_TRUE (xdotool ("mousemove --window " + windows[1] + " 760 25 click 1"));
    ASSERT_TRUE (hostIdlesUntil (host, [&] { return host.send ("focus") == "ok editor"; }))
        << "the name field did not start its edit";
    ASSERT_TRUE (xdotool ("type --delay 20 zz") && xdotool ("key Return"));
    EXPECT_TRUE (hostIdlesUntil (host, [&] { return stateValue (host, stateFile, nameParam) == "Defaultzz"; }))
        << "the typing did not reach the other editor's name: " << stateValue (host, stateFile, nameParam);

    // The first instance's chooser is still open and untouched.
    EXPECT_EQ (windowNamed (chooserName), chooser);
    ASSERT_EQ (host.send ("use 0"), "ok");
    EXPECT_EQ (stateValue (host, stateFile, nameParam), "Default");
    ASSERT_TRUE (xdotool ("windowactivate --sync " + chooser + " key Escape"));
    EXPECT_TRUE (hostIdlesUntil (host, [&] { return offTheScreen (display, chooser); })) << "the chooser stayed";
    EXPECT_TRUE (answersAClick (host, windows[0], matrixButton)) << "the first editor stayed blocked";
    EXPECT_EQ (presets.findChildFiles (juce::File::findFiles, true).size(), filesBefore) << "a file was written";
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

namespace
{
// The pixels of part of a window, as the X server holds them.
std::vector<unsigned long> pixelsOf (::Display* display, const juce::String& window, int x, int y, int w, int h)
{
    std::vector<unsigned long> pixels;
    auto* image = XGetImage (display, (::Window) window.getLargeIntValue(), x, y, (unsigned) w, (unsigned) h, AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column)
            pixels.push_back (XGetPixel (image, column, row));
    XDestroyImage (image);
    return pixels;
}
} // namespace

// A name typed into the chooser that names an existing file asks before it
// is overwritten: Escape takes the question back and leaves the chooser open,
// and the file is written only once the question is answered.
TEST_F (SynthEditorUnderAWindowManager, ChooserAsksBeforeOverwritingAFile)
{
    const auto taken = presetFolder().getChildFile ("Taken.vkprst");
    ASSERT_TRUE (taken.replaceWithText ("old"));
    ASSERT_TRUE (xdotool ("mousemove --window " + window + " 395 396 click 1"));
    juce::String chooser;
    ASSERT_TRUE (hostIdlesUntil (host, [&] { return (chooser = windowNamed (chooserName)).isNotEmpty(); }))
        << "no file chooser showed";
    const auto list = [&] { return pixelsOf (display, chooser, 50, 120, 500, 150); };
    const auto listBefore = list();
    // The name typed as the window takes the focus, with no click into the field.
    ASSERT_TRUE (hostIdlesUntil (host, [&] { return hasTheFocus (chooser); })) << "the chooser never took the keyboard";
    ASSERT_TRUE (xdotool ("type --delay 20 Taken.vkprst") && xdotool ("key Return"));
    ASSERT_TRUE (hostIdlesUntil (host, [&] { return list() != listBefore; })) << "no question showed";
    EXPECT_EQ (taken.loadFileAsString(), "old") << "written before the question was answered";

    // Escape takes the question back; Return asks again, and Return overwrites.
    ASSERT_TRUE (xdotool ("key Escape"));
    ASSERT_TRUE (xdotool ("key Return") && xdotool ("key Return"));
    EXPECT_TRUE (hostIdlesUntil (host, [&] { return offTheScreen (display, chooser); })) << "the chooser stayed";
    EXPECT_TRUE (hostIdlesUntil (host, [&] { return taken.loadFileAsString() != "old"; })) << "the file was not written";
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

namespace
{
const char* const saveButton = "mousemove --window WIN 395 396 click 1";

// The chooser's window once it shows and holds the keyboard, polled while the
// host idles on its own between commands, so that typing can follow at once;
// empty when it did not within a minute each.
juce::String chooserWithTheFocus()
{
    juce::String chooser;
    if (testsupport::repeatUntil ([&] { return (chooser = windowNamed (chooserName)).isNotEmpty(); })
        && testsupport::repeatUntil ([&] { return hasTheFocus (chooser); }))
        return chooser;
    return {};
}

// What a test that found no chooser with the keyboard reports: the chooser
// shown, the X focus, and the plug-in's windows and keyboard as the host sees them.
juce::String whereTheKeyboardIs (HostSession& host)
{
    return "chooser [" + windowNamed (chooserName) + "], X focus " + xdotoolOutput ("getwindowfocus") + ", host windows ["
           + host.send ("windows") + "], host focus [" + host.send ("focus") + "]";
}

// How many windows of the plug-in's the host finds outside its own.
int pluginWindows (HostSession& host) { return juce::StringArray::fromTokens (host.send ("windows"), " ", "\"").size() - 1; }

// The save-as window's folder list, which its questions cover as they show.
std::vector<unsigned long> chooserList (::Display* display, const juce::String& chooser)
{
    return pixelsOf (display, chooser, 50, 120, 500, 150);
}

// New Folder clicked in the save-as window; whether its question showed.
bool askForANewFolder (HostSession& host, ::Display* display, const juce::String& chooser)
{
    const auto before = chooserList (display, chooser);
    return xdotool ("mousemove --window " + chooser + " 60 476 click 1")
           && hostIdlesUntil (host, [&] { return chooserList (display, chooser) != before; });
}

// Where the New Folder question says why it refused a name: a strip below
// its field, in the middle of the window, clear of the field's caret.
std::vector<unsigned long> newFolderProblem (::Display* display, const juce::String& chooser)
{
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, (::Window) chooser.getLargeIntValue(), &attributes);
    const auto top = 20 + (attributes.height - 40 - 150) / 2;
    return pixelsOf (display, chooser, attributes.width / 2 - 150, top + 60, 300, 32);
}
} // namespace

// A name typed after Save, with no click into the chooser's name field, goes
// there whether the typing starts as the window takes the focus or a second
// later. Return saves the preset under that name, and the host's window hears
// none of the keys.
TEST_F (SynthEditorUnderAWindowManager, NameTypedWithoutAClickIntoTheFieldIsTheSavedName)
{
    const auto save = juce::String (saveButton).replace ("WIN", window);
    struct When
    {
        const char* what;
        const char* name;
        std::function<bool()> clickAndType; // Return follows
    };
    const auto savedNames = [] {
        juce::StringArray names;
        for (const auto& file : presetFolder().findChildFiles (juce::File::findFiles, false))
            names.add (file.getFileName());
        return names.joinIntoString (", ");
    };
    juce::String chooser;
    const When whens[] = {
        { "as the window takes the focus", "AtOnce",
          [&] {
              return xdotool (save) && (chooser = chooserWithTheFocus()).isNotEmpty() && xdotool ("type --delay 20 AtOnce");
          } },
        { "a second after the window took the focus", "ASecondLater",
          [&] {
              return xdotool (save) && (chooser = chooserWithTheFocus()).isNotEmpty() && host.send ("wait 1000") == "ok"
                     && xdotool ("type --delay 20 ASecondLater");
          } },
    };
    for (const auto& when : whens)
    {
        ASSERT_TRUE (host.send ("keys").startsWith ("ok")) << when.what;
        ASSERT_TRUE (when.clickAndType() && xdotool ("key Return")) << when.what << ": no chooser showed";
        const auto saved = presetFolder().getChildFile (juce::String (when.name) + ".vkprst");
        EXPECT_TRUE (hostIdlesUntil (host, [&] { return saved.existsAsFile(); }))
            << when.what << ": the preset folder holds " << savedNames();
        EXPECT_TRUE (hostIdlesUntil (host, [&] { return host.send ("windows") == "ok"; }))
            << when.what << ": the chooser stayed: " << host.send ("windows");
        ASSERT_TRUE (hostIdlesUntil (host, [&] { return offTheScreen (display, chooser); }))
            << when.what << ": the chooser's frame stayed";
        EXPECT_EQ (host.send ("keys"), "ok") << when.what << ": the host's window heard keys typed for the chooser";
        // The next Save asks for a name again.
        for (const auto& file : presetFolder().findChildFiles (juce::File::findFiles, false))
            file.deleteFile();
    }
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

namespace
{
// The host takes the editor off the screen (leave), and brings it back (back),
// while each of the save-as window's askings is up: every window the editor
// opened goes, whatever it asks, and writes nothing, and a Return then
// answers nothing. Back, the editor shows none of them, and Save opens a
// fresh window that saves.
void everyWindowGoesWithTheEditor (HostSession& host, ::Display* display, const juce::String& window, const char* leave,
                                   const char* back)
{
    const auto save = juce::String (saveButton).replace ("WIN", window);
    const auto taken = presetFolder().getChildFile ("Taken.vkprst");
    ASSERT_TRUE (taken.replaceWithText ("old"));
    const auto entries = [] { return presetFolder().findChildFiles (juce::File::findFilesAndDirectories, true).size(); };
    const auto entriesBefore = entries();
    struct Asking
    {
        const char* what;
        std::function<bool (const juce::String& chooser)> show;
    };
    const Asking askings[] = {
        { "the save-as window with a name typed", [] (const juce::String&) { return xdotool ("type --delay 20 Typed"); } },
        { "its question before a file is overwritten",
          [&] (const juce::String& chooser) {
              const auto before = chooserList (display, chooser);
              return xdotool ("type --delay 20 Taken.vkprst") && xdotool ("key Return")
                     && hostIdlesUntil (host, [&] { return chooserList (display, chooser) != before; });
          } },
        { "its New Folder question with a name typed",
          [&] (const juce::String& chooser) {
              return askForANewFolder (host, display, chooser) && xdotool ("type --delay 20 Made");
          } },
    };
    for (const auto& asking : askings)
    {
        ASSERT_TRUE (xdotool (save)) << asking.what;
        const auto chooser = chooserWithTheFocus();
        ASSERT_TRUE (chooser.isNotEmpty()) << asking.what << ": no chooser took the keyboard: " << whereTheKeyboardIs (host);
        ASSERT_TRUE (asking.show (chooser)) << asking.what << " did not show";
        EXPECT_EQ (pluginWindows (host), 1) << asking.what << " opened a window of its own";
        ASSERT_EQ (host.send (leave), "ok") << asking.what;
        EXPECT_TRUE (hostIdlesUntil (host, [&] { return host.send ("windows") == "ok"; }))
            << asking.what << " stayed after " << leave << ": " << host.send ("windows");
        EXPECT_TRUE (windowNamed (chooserName).isEmpty()) << asking.what << " is still on the screen";
        // Its frame too, before the next click lands where it stood.
        ASSERT_TRUE (hostIdlesUntil (host, [&] { return offTheScreen (display, chooser); })) << asking.what;
        // A Return that a window left open would take as the answer.
        ASSERT_TRUE (xdotool ("key Return"));
        ASSERT_EQ (host.send ("wait 300"), "ok");
        EXPECT_EQ (entries(), entriesBefore) << asking.what << ": a file or folder was written";
        EXPECT_EQ (taken.loadFileAsString(), "old") << asking.what;
        // Back with the plug-in's message thread late, and nothing more from
        // the host, whose own traffic could flush a map left waiting; a host
        // that only hides and shows does so three times.
        const int rounds = juce::String (back) == "show" ? 3 : 1;
        for (int round = 0; round < rounds; ++round)
        {
            if (round > 0)
            {
                ASSERT_EQ (host.send (leave), "ok") << asking.what;
                ASSERT_TRUE (hostIdlesUntil (host, [&] { return ! editorShows (display, window); })) << asking.what;
            }
            const LateMessageThread late (host.getPid());
            ASSERT_EQ (host.send (back), "ok") << asking.what;
            EXPECT_TRUE (late.isLate() || rounds == 1) << "the plug-in's message thread was not found";
            EXPECT_TRUE (testsupport::repeatUntil ([&] {
                if (editorShows (display, window))
                    return true;
                usleep (20000);
                return false;
            })) << asking.what
                << ": the editor did not show again after " << back << " " << round + 1;
        }
        ASSERT_TRUE (hostIdlesUntil (host, [&] { return editorShows (display, window); })) << asking.what;
        EXPECT_EQ (host.send ("windows"), "ok") << asking.what << " came back with its editor";
        EXPECT_TRUE (windowNamed (chooserName).isEmpty()) << asking.what << " came back with its editor";
    }

    ASSERT_TRUE (xdotool (save));
    const auto chooser = chooserWithTheFocus();
    ASSERT_TRUE (chooser.isNotEmpty()) << "no chooser took the keyboard after " << back;
    ASSERT_TRUE (xdotool ("type --delay 20 AfterComingBack") && xdotool ("key Return"));
    EXPECT_TRUE (hostIdlesUntil (host, [&] { return presetFolder().getChildFile ("AfterComingBack.vkprst").existsAsFile(); }))
        << "the editor saved nothing after " << back;
    ASSERT_TRUE (hostIdlesUntil (host, [&] { return offTheScreen (display, chooser); })) << "the chooser's frame stayed";
}
} // namespace

// The host closes the editor.
TEST_F (SynthEditorUnderAWindowManager, ClosingTheEditorClosesItsSaveAsWindowAndWritesNothing)
{
    everyWindowGoesWithTheEditor (host, display, window, "close", "open");
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

// The host withdraws the window holding the editor without closing the editor,
// as a window manager's close of a plug-in window does in some hosts. The
// window iconified (unmapped by the window manager too) only minimises the
// editor: its save-as window stays, and answers once the window is back.
TEST_F (SynthEditorUnderAWindowManager, HidingTheEditorsWindowCancelsItsSaveAsWindowAndWritesNothing)
{
    everyWindowGoesWithTheEditor (host, display, window, "hide", "show");
    // Iconified, last (a window manager may restore the window partly off the
    // screen): the next Save asks for a name again.
    ASSERT_TRUE (presetFolder().getChildFile ("AfterComingBack.vkprst").deleteFile());
    ASSERT_TRUE (xdotool (juce::String (saveButton).replace ("WIN", window)));
    const auto chooser = chooserWithTheFocus();
    ASSERT_TRUE (chooser.isNotEmpty()) << "no chooser took the keyboard: " << whereTheKeyboardIs (host);
    ASSERT_TRUE (xdotool ("windowminimize --sync " + window));
    ASSERT_EQ (host.send ("wait 500"), "ok");
    EXPECT_EQ (host.send ("windows"), "ok " + chooser + ":\"\"") << "the iconified editor's window cancelled its save-as window";
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

// A window manager that ends or starts while the editor is open. Where none
// runs, an unmapped host window is hidden at once (nobody will write its
// WM_STATE, which may still say Normal from one that ran); where one runs,
// its WM_STATE tells a minimise from a withdraw.
namespace
{
// The save-as window, with a name typed, goes with its editor when the host
// withdraws its window, and a Return then writes nothing; shown again, the
// editor's Save asks afresh and saves.
void saveAsWindowGoesWhenTheHostHides (HostSession& host, ::Display* display, const juce::String& window,
                                       const std::function<void()>& beforeTheHide, const char* when)
{
    const auto save = juce::String (saveButton).replace ("WIN", window);
    const auto entries = [] { return presetFolder().findChildFiles (juce::File::findFilesAndDirectories, true).size(); };
    ASSERT_TRUE (xdotool (save)) << when;
    auto chooser = chooserWithTheFocus();
    ASSERT_TRUE (chooser.isNotEmpty()) << when << ": no chooser took the keyboard: " << whereTheKeyboardIs (host);
    ASSERT_TRUE (xdotool ("type --delay 20 Typed")) << when;
    beforeTheHide();
    if (::testing::Test::HasFatalFailure())
        return;
    const auto before = entries();
    ASSERT_EQ (host.send ("hide"), "ok") << when;
    EXPECT_TRUE (hostIdlesUntil (host, [&] { return host.send ("windows") == "ok"; }))
        << when << ": the save-as window stayed when the host withdrew its window: " << host.send ("windows");
    ASSERT_TRUE (xdotool ("key Return")) << when;
    ASSERT_EQ (host.send ("wait 300"), "ok") << when;
    EXPECT_EQ (entries(), before) << when << ": a file or folder was written";

    ASSERT_EQ (host.send ("show"), "ok") << when;
    ASSERT_TRUE (hostIdlesUntil (host, [&] { return editorShows (display, window); })) << when << ": the editor stayed hidden";
    ASSERT_TRUE (xdotool (save)) << when;
    chooser = chooserWithTheFocus();
    ASSERT_TRUE (chooser.isNotEmpty()) << when << ": no chooser took the keyboard: " << whereTheKeyboardIs (host);
    ASSERT_TRUE (xdotool ("type --delay 20 Afterwards") && xdotool ("key Return")) << when;
    EXPECT_TRUE (hostIdlesUntil (host, [&] { return presetFolder().getChildFile ("Afterwards.vkprst").existsAsFile(); }))
        << when << ": the editor saved nothing after it showed again";
}
} // namespace

// A window manager that unmaps a window it minimises before it says so in the
// window's WM_STATE: the editor waits for the state before it takes the unmap
// for a hide.
class SynthEditorUnderASlowWindowManager : public SynthEditorUnderAWindowManager
{
protected:
    SynthEditorUnderASlowWindowManager()
    {
        slowWindowManager = std::make_unique<SlowWindowManager> (std::chrono::milliseconds (1000));
    }

    // Minimised and restored, the save-as window stays and takes a typed
    // name; withdrawn by the host, the window goes and writes nothing.
    void minimisingKeepsTheSaveAsWindowAndWithdrawingCancelsIt()
    {
        ASSERT_TRUE (xdotool (juce::String (saveButton).replace ("WIN", window)));
        const auto chooser = chooserWithTheFocus();
        ASSERT_TRUE (chooser.isNotEmpty()) << "no chooser took the keyboard: " << whereTheKeyboardIs (host);
        ASSERT_TRUE (xdotool ("windowminimize " + window));
        ASSERT_TRUE (hostIdlesUntil (host, [&] { return windowState() == IconicState; })) << "the window was not iconified";
        ASSERT_EQ (host.send ("wait 300"), "ok");
        EXPECT_NE (host.send ("windows"), "ok") << "minimising the host's window cancelled the save-as window";
        ASSERT_TRUE (xdotool ("windowmap " + window));
        ASSERT_TRUE (hostIdlesUntil (host, [&] { return windowState() == NormalState && editorShows (display, window); }));
        ASSERT_TRUE (xdotool ("type --delay 20 AfterMinimising") && xdotool ("key Return"));
        EXPECT_TRUE (hostIdlesUntil (host, [&] { return presetFolder().getChildFile ("AfterMinimising.vkprst").existsAsFile(); }))
            << "the save-as window took no name after its host's window came back";
        ASSERT_TRUE (hostIdlesUntil (host, [&] { return host.send ("windows") == "ok"; })) << "the chooser stayed";

        // The next Save asks for a name again.
        ASSERT_TRUE (presetFolder().getChildFile ("AfterMinimising.vkprst").deleteFile());
        saveAsWindowGoesWhenTheHostHides (
            host, display, window, [] {}, "withdrawn");
    }
};

TEST_F (SynthEditorUnderASlowWindowManager, MinimisingKeepsTheSaveAsWindowAndWithdrawingCancelsIt)
{
    minimisingKeepsTheSaveAsWindowAndWithdrawingCancelsIt();
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

// The same window manager started once the editor is open: it takes the
// host's window as it is, and from then on its WM_STATE decides.
class SynthEditorUnderASlowWindowManagerStartedLater : public SynthEditorUnderASlowWindowManager
{
protected:
    void SetUp() override
    {
        auto later = std::move (slowWindowManager);
        withWindowManager = false;
        SynthEditorUnderASlowWindowManager::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        slowWindowManager = std::move (later);
        ASSERT_TRUE (slowWindowManager->start()) << "the stand-in window manager did not start";
        ASSERT_TRUE (hostIdlesUntil (host, [&] { return windowState() == NormalState; }))
            << "the window manager did not take the host's window";
    }
};

TEST_F (SynthEditorUnderASlowWindowManagerStartedLater, MinimisingKeepsTheSaveAsWindowAndWithdrawingCancelsIt)
{
    minimisingKeepsTheSaveAsWindowAndWithdrawingCancelsIt();
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

// A host that shows its window again and then does nothing more: no window
// manager, no traffic of its own, the plug-in's message thread late. Nothing
// but the plug-in itself sends the map of the editor's window on its way.
class SynthEditorWithoutAWindowManager : public SynthEditorUnderAWindowManager
{
protected:
    SynthEditorWithoutAWindowManager() { withWindowManager = false; }
};

TEST_F (SynthEditorWithoutAWindowManager, EditorShowsAgainWhenTheHostShowsItsWindowAndDoesNothingMore)
{
    for (int round = 0; round < 5; ++round)
    {
        ASSERT_EQ (host.send ("hide"), "ok");
        ASSERT_TRUE (hostIdlesUntil (host, [&] { return ! editorShows (display, window); })) << "round " << round + 1;
        // Long enough for the editor's refresh to fall asleep: a paint it
        // makes would send the map along with the picture.
        ASSERT_EQ (host.send ("wait 1000"), "ok");
        const LateMessageThread late (host.getPid());
        ASSERT_EQ (host.send ("show"), "ok");
        EXPECT_TRUE (late.isLate()) << "the plug-in's message thread was not found";
        ASSERT_TRUE (testsupport::repeatUntil ([&] {
            if (editorShows (display, window))
                return true;
            usleep (20000);
            return false;
        })) << "the editor did not show again in round "
            << round + 1;
    }
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

// Openbox ends (a crash) while the host shows its window; the host then
// withdraws it, its WM_STATE still Normal.
TEST_F (SynthEditorUnderAWindowManager, SaveAsWindowGoesWhenTheHostHidesItsWindowAfterTheWindowManagerEnded)
{
    saveAsWindowGoesWhenTheHostHides (
        host, display, window,
        [&] {
            windowManager.end();
            // Its frames gone, the host's window is the root's child again, and shows.
            const auto selection = XInternAtom (display, "WM_S0", False);
            ASSERT_TRUE (hostIdlesUntil (host, [&] {
                return XGetSelectionOwner (display, selection) == None && shows (display, window);
            })) << "the host's window did not show again after the window manager ended";
            ASSERT_EQ (windowState(), NormalState);
        },
        "after the window manager ended");
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

// The stand-in window manager, as the host withdraws its window, unmaps
// nothing more and ends before it writes Withdrawn: the editor, which waited
// for it, looks again when it ends.
class SynthEditorUnderAWindowManagerThatEnds : public SynthEditorUnderAWindowManager
{
protected:
    SynthEditorUnderAWindowManagerThatEnds()
    {
        slowWindowManager = std::make_unique<SlowWindowManager> (std::chrono::milliseconds (2000), true);
    }
};

TEST_F (SynthEditorUnderAWindowManagerThatEnds, SaveAsWindowGoesWhenTheWindowManagerEndsBeforeSayingTheHostWithdrewIt)
{
    saveAsWindowGoesWhenTheHostHides (
        host, display, window, [] {}, "with the window manager ending at the withdraw");
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

// In the save-as window, New Folder asks for the folder's name: typed with no
// click into the question's field, as the question shows or a second later,
// Return makes the folder in the folder the window shows, and the host hears
// none of the keys. An empty name is refused with a word, and the question
// stays for a name.
TEST_F (SynthEditorUnderAWindowManager, NewFolderNameTypedWithoutAClickMakesTheFolder)
{
    const auto save = juce::String (saveButton).replace ("WIN", window);
    struct When
    {
        const char* what;
        const char* name;
        int waitFirst; // ms the host idles between the question showing and the typing
    };
    const When whens[] = { { "as the question shows", "AtOnce", 0 },
                           { "a second after the question showed", "ASecondLater", 1000 } };
    for (const auto& when : whens)
    {
        ASSERT_TRUE (host.send ("keys").startsWith ("ok")) << when.what;
        ASSERT_TRUE (xdotool (save)) << when.what;
        const auto chooser = chooserWithTheFocus();
        ASSERT_TRUE (chooser.isNotEmpty()) << when.what << ": no chooser took the keyboard: " << whereTheKeyboardIs (host);
        ASSERT_TRUE (askForANewFolder (host, display, chooser)) << when.what << ": no question showed";
        if (when.waitFirst > 0)
        {
            ASSERT_EQ (host.send ("wait " + juce::String (when.waitFirst)), "ok");
        }
        ASSERT_TRUE (xdotool ("type --delay 20 " + juce::String (when.name)) && xdotool ("key Return")) << when.what;
        const auto made = presetFolder().getChildFile (when.name);
        EXPECT_TRUE (hostIdlesUntil (host, [&] { return made.isDirectory(); })) << when.what << ": no folder was made";
        // The question gone, the name field has the keyboard again: Escape cancels the window.
        ASSERT_TRUE (xdotool ("key Escape")) << when.what;
        EXPECT_TRUE (hostIdlesUntil (host, [&] { return host.send ("windows") == "ok"; }))
            << when.what << ": the chooser stayed: " << host.send ("windows");
        ASSERT_TRUE (hostIdlesUntil (host, [&] { return offTheScreen (display, chooser); }))
            << when.what << ": the chooser's frame stayed";
        EXPECT_EQ (host.send ("keys"), "ok") << when.what << ": the host's window heard keys typed for the question";
    }

    // A name that makes no folder as typed: the question says why it made
    // nothing and stays; none is cut or changed into another name.
    const auto entries = [] { return presetFolder().findChildFiles (juce::File::findFilesAndDirectories, true).size(); };
    const auto entriesBefore = entries();
    ASSERT_TRUE (xdotool (save));
    const auto chooser = chooserWithTheFocus();
    ASSERT_TRUE (chooser.isNotEmpty()) << "no chooser took the keyboard: " << whereTheKeyboardIs (host);
    ASSERT_TRUE (askForANewFolder (host, display, chooser)) << "no question showed";
    const juce::String tooLong = juce::String::repeatedString ("abcdefghij", 30);
    const struct
    {
        const char* what;
        juce::String name;
    } refused[] = { { "an empty name", {} }, { "\"..\"", ".." }, { "a name of 300 characters", tooLong } };
    for (const auto& name : refused)
    {
        const auto problemBefore = newFolderProblem (display, chooser);
        // What the last refused name left in the field goes first.
        ASSERT_TRUE (xdotool ("key ctrl+a BackSpace"));
        if (name.name.isNotEmpty())
        {
            ASSERT_TRUE (xdotool ("type --delay 5 '" + name.name + "'")) << name.what;
        }
        ASSERT_TRUE (xdotool ("key Return"));
        EXPECT_TRUE (hostIdlesUntil (host, [&] { return newFolderProblem (display, chooser) != problemBefore; }))
            << name.what << " was refused without a word";
        EXPECT_EQ (entries(), entriesBefore) << name.what << " made something";
    }
    ASSERT_TRUE (xdotool ("key ctrl+a BackSpace"));
    ASSERT_TRUE (xdotool ("type --delay 20 Named") && xdotool ("key Return"));
    EXPECT_TRUE (hostIdlesUntil (host, [&] { return presetFolder().getChildFile ("Named").isDirectory(); }))
        << "the question did not stay for a name";
    ASSERT_TRUE (xdotool ("key Escape"));
    EXPECT_TRUE (hostIdlesUntil (host, [&] { return host.send ("windows") == "ok"; })) << "the chooser stayed";
    EXPECT_TRUE (hostIdlesUntil (host, [&] { return offTheScreen (display, chooser); })) << "the chooser's frame stayed";
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

namespace
{
// The children of a process: pid, command name and state ("Z" a zombie),
// but for the framework's own gsettings probes of the desktop's theme and
// scale, which it runs now and then and leaves unreaped when one answers late.
struct Child
{
    int pid;
    juce::String name, state;
};

std::vector<Child> childrenOf (int parent)
{
    std::vector<Child> children;
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const auto stat = entry.getChildFile ("stat").loadFileAsString();
        // pid (comm) state ppid ...: the name may hold blanks, the last ')' ends it.
        const auto afterName = stat.fromLastOccurrenceOf (")", false, false).trim();
        const auto fields = juce::StringArray::fromTokens (afterName, " ", {});
        const auto name = stat.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false);
        if (fields.size() > 1 && fields[1].getIntValue() == parent && name != "gsettings")
            children.push_back ({ entry.getFileName().getIntValue(), name, fields[0] });
    }
    return children;
}

int parentOf (int pid)
{
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});
    return fields.size() > 1 ? fields[1].getIntValue() : 0;
}

long cardinalProperty (::Display* display, const juce::String& window, const char* name, Atom type)
{
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long value = 0;
    if (XGetWindowProperty (display, (::Window) window.getLargeIntValue(), XInternAtom (display, name, False), 0, 1, False, type,
                            &actual, &format, &items, &after, &data)
            == Success
        && data != nullptr && items == 1 && format == 32)
        value = *reinterpret_cast<long*> (data);
    if (data != nullptr)
        XFree (data);
    return value;
}
} // namespace

class SynthEditorWithTheDesktopsChooser : public SynthEditorUnderAWindowManager
{
protected:
    SynthEditorWithTheDesktopsChooser() { desktopChooser = true; }

    void SetUp() override
    {
        if (! installed ("zenity"))
            GTEST_SKIP() << "zenity is not installed (scripts/install-deps.sh)";
        // The host holds a file open without close-on-exec, as hosts do.
        const auto held = open (heldByTheHost.getFullPathName().toRawUTF8(), O_CREAT | O_RDWR, 0600);
        ASSERT_GE (held, 0);
        SynthEditorUnderAWindowManager::SetUp();
        close (held);
    }

    const juce::File heldByTheHost = testsupport::testHome().getChildFile ("held-by-the-host");
};

// With zenity on the host's PATH, Save runs it as the desktop's chooser: above
// the host's window, one at a time, in the host's working folder, and gone
// with its instance, leaving no child behind.
TEST_F (SynthEditorWithTheDesktopsChooser, OneDialogAboveTheHostGoneWithItsInstance)
{
    ASSERT_TRUE (xdotool ("mousemove --window " + window + " 395 396 click 1"));
    juce::String dialog;
    ASSERT_TRUE (hostIdlesUntil (host, [&] { return (dialog = windowNamed (chooserName)).isNotEmpty(); })) << "no dialog showed";
    EXPECT_TRUE (hostIdlesUntil (host, [&] {
        return cardinalProperty (display, dialog, "WM_TRANSIENT_FOR", XA_WINDOW) == window.getLargeIntValue();
    })) << "the dialog is not tied to the host's window";
    const auto dialogPid = (int) cardinalProperty (display, dialog, "_NET_WM_PID", XA_CARDINAL);
    ASSERT_GT (dialogPid, 0);
    const auto hostPid = parentOf (dialogPid);
    ASSERT_GT (hostPid, 0);

    // A second Save, with the dialog moved off the button: the editor takes the
    // click (and a later one, which shows it has), and no second dialog starts.
    ASSERT_TRUE (xdotool ("windowmove --sync " + dialog + " 700 600"));
    ASSERT_TRUE (xdotool ("mousemove --window " + window + " 395 396 click 1"));
    EXPECT_TRUE (answersAClick (host, window, matrixButton)) << "the editor ignored a click";
    EXPECT_EQ (childrenOf (hostPid).size(), 1u) << "a second dialog started";
    EXPECT_EQ (juce::File ("/proc/" + juce::String (hostPid) + "/cwd").getLinkedTarget(),
               juce::File::getCurrentWorkingDirectory())
        << "the host's working folder changed";

    // Closing the editor's instance ends the dialog and reaps it.
    ASSERT_EQ (host.send ("close"), "ok");
    EXPECT_TRUE (hostIdlesUntil (host, [&] { return childrenOf (hostPid).empty(); }))
        << "a child stayed: "
        << (childrenOf (hostPid).empty() ? "" : childrenOf (hostPid)[0].name + " " + childrenOf (hostPid)[0].state);
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

namespace
{
// An open descriptor of a process: what it names, and the object it opens.
struct Descriptor
{
    int number;
    juce::String target;
    dev_t device;
    ino_t inode;
};

std::vector<Descriptor> descriptorsOf (int pid)
{
    std::vector<Descriptor> found;
    const auto folder = "/proc/" + juce::String (pid) + "/fd";
    auto* listing = opendir (folder.toRawUTF8());
    for (auto* entry = listing != nullptr ? readdir (listing) : nullptr; entry != nullptr; entry = readdir (listing))
    {
        const auto path = folder + "/" + juce::String (entry->d_name);
        struct stat object
        {};
        char target[512] = {};
        if (entry->d_name[0] == '.' || stat (path.toRawUTF8(), &object) != 0
            || readlink (path.toRawUTF8(), target, sizeof (target) - 1) <= 0)
            continue;
        found.push_back ({ juce::String (entry->d_name).getIntValue(), target, object.st_dev, object.st_ino });
    }
    if (listing != nullptr)
        closedir (listing);
    return found;
}

} // namespace

// The desktop's dialog gets /dev/null as its input and error output and its
// answer pipe as its output, and none of the host's other open files (a file
// it holds without close-on-exec, its sockets): it would keep them as long
// as it runs, and for good after the host crashed.
TEST_F (SynthEditorWithTheDesktopsChooser, DialogHoldsNoneOfTheHostsOpenFiles)
{
    ASSERT_TRUE (xdotool ("mousemove --window " + window + " 395 396 click 1"));
    juce::String dialog;
    ASSERT_TRUE (hostIdlesUntil (host, [&] { return (dialog = windowNamed (chooserName)).isNotEmpty(); })) << "no dialog showed";
    const auto dialogPid = (int) cardinalProperty (display, dialog, "_NET_WM_PID", XA_CARDINAL);
    ASSERT_GT (dialogPid, 0);
    const auto hostDescriptors = descriptorsOf (parentOf (dialogPid));
    ASSERT_TRUE (std::any_of (hostDescriptors.begin(), hostDescriptors.end(), [&] (const Descriptor& d) {
        return d.target == heldByTheHost.getFullPathName();
    })) << "the host does not hold the file the test gave it";
    // Objects the system shares among all (/dev/null, event counters) tell nothing.
    const auto hostHolds = [&] (const Descriptor& d) {
        return d.target != "/dev/null" && ! d.target.startsWith ("anon_inode:")
               && std::any_of (hostDescriptors.begin(), hostDescriptors.end(),
                               [&] (const Descriptor& h) { return h.device == d.device && h.inode == d.inode; });
    };

    juce::StringArray standard, shared;
    for (const auto& d : descriptorsOf (dialogPid))
    {
        if (d.number <= 2)
            standard.set (d.number, d.target);
        if (d.number == 1 && ! (d.target.startsWith ("pipe:") && hostHolds (d)))
            ADD_FAILURE() << "the dialog's output is not a pipe the host reads: " << d.target;
        if (d.number > 2 && hostHolds (d))
            shared.add (juce::String (d.number) + " " + d.target);
    }
    EXPECT_EQ (standard[0], "/dev/null");
    EXPECT_EQ (standard[2], "/dev/null");
    EXPECT_TRUE (shared.isEmpty()) << "the dialog holds the host's " << shared.joinIntoString (", ");

    ASSERT_TRUE (xdotool ("windowactivate --sync " + dialog + " key Escape"));
    EXPECT_TRUE (hostIdlesUntil (host, [&] { return offTheScreen (display, dialog); })) << "the dialog stayed";
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

namespace
{
// Whether the window manager keeps one window above the other.
bool stacksAbove (::Display* display, const juce::String& upper, const juce::String& lower)
{
    const auto order = stackingOrder (display);
    const auto at = [&] (const juce::String& w) {
        return std::find (order.begin(), order.end(), w.getLargeIntValue()) - order.begin();
    };
    return at (upper) < (long) order.size() && at (lower) < (long) order.size() && at (upper) > at (lower);
}

long groupLeaderOf (::Display* display, const juce::String& window)
{
    auto* hints = XGetWMHints (display, (::Window) window.getLargeIntValue());
    const long leader = hints != nullptr && (hints->flags & WindowGroupHint) != 0 ? (long) hints->window_group : 0;
    if (hints != nullptr)
        XFree (hints);
    return leader;
}
} // namespace

// A host that shows the plug-in's window beside its main window, grouped
// with it and transient for neither (as Qt's applications do): the dialog
// belongs to the host's whole window group, and stays above the main window
// when the user clicks it.
TEST_F (SynthEditorWithTheDesktopsChooser, DialogStaysAboveTheHostsMainWindowWhenTheHostGroupsItsWindows)
{
    const auto grouped = host.send ("group");
    ASSERT_TRUE (grouped.startsWith ("ok ")) << grouped;
    const auto main = grouped.fromFirstOccurrenceOf (" ", false, false);
    ASSERT_TRUE (xdotool ("mousemove --window " + window + " 395 396 click 1"));
    juce::String dialog;
    ASSERT_TRUE (hostIdlesUntil (host, [&] { return (dialog = windowNamed (chooserName)).isNotEmpty(); })) << "no dialog showed";
    EXPECT_TRUE (hostIdlesUntil (host, [&] {
        return cardinalProperty (display, dialog, "WM_TRANSIENT_FOR", XA_WINDOW) == (long) DefaultRootWindow (display)
               && groupLeaderOf (display, dialog) == main.getLargeIntValue();
    })) << "the dialog is not a dialog of the host's window group";

    // Each where the user can click it: the main window below the editor's.
    ASSERT_TRUE (xdotool ("windowmove --sync " + main + " 0 720"));
    ASSERT_TRUE (xdotool ("windowmove --sync " + dialog + " 450 700"));
    ASSERT_TRUE (xdotool ("mousemove --window " + main + " 20 20 click 1"));
    ASSERT_TRUE (hostIdlesUntil (host, [&] { return stacksAbove (display, main, window); })) << "the main window did not come up";
    EXPECT_TRUE (stacksAbove (display, dialog, main)) << "the dialog sank behind the host's main window";
    EXPECT_TRUE (stacksAbove (display, dialog, window)) << "the dialog sank behind the plug-in's window";

    ASSERT_TRUE (xdotool ("windowactivate --sync " + dialog + " key Escape"));
    EXPECT_TRUE (hostIdlesUntil (host, [&] { return offTheScreen (display, dialog); })) << "the dialog stayed";
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

// The same host with the plug-in's own save-as window (as MusE shows its
// plug-in windows): the window is a dialog of the host's window group, and
// stays above the host's main window when the user clicks it, while the
// editor it blocks waits below.
TEST_F (SynthEditorUnderAWindowManager, SaveAsWindowStaysAboveTheHostsMainWindowWhenTheHostGroupsItsWindows)
{
    const auto grouped = host.send ("group");
    ASSERT_TRUE (grouped.startsWith ("ok ")) << grouped;
    const auto main = grouped.fromFirstOccurrenceOf (" ", false, false);
    ASSERT_TRUE (xdotool ("mousemove --window " + window + " 395 396 click 1"));
    const auto chooser = chooserWithTheFocus();
    ASSERT_TRUE (chooser.isNotEmpty()) << "no chooser took the keyboard: " << whereTheKeyboardIs (host);
    EXPECT_EQ (cardinalProperty (display, chooser, "WM_TRANSIENT_FOR", XA_WINDOW), (long) DefaultRootWindow (display));
    EXPECT_EQ (groupLeaderOf (display, chooser), main.getLargeIntValue()) << "the window is not in the host's window group";

    ASSERT_TRUE (xdotool ("windowmove --sync " + main + " 0 720"));
    ASSERT_TRUE (xdotool ("windowmove --sync " + chooser + " 450 600"));
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE (xdotool ("mousemove --window " + main + " 20 20 click 1")) << "round " << round;
        ASSERT_TRUE (hostIdlesUntil (host, [&] { return stacksAbove (display, main, window); }))
            << "round " << round << ": the main window did not come up";
        EXPECT_TRUE (stacksAbove (display, chooser, main))
            << "round " << round << ": the window sank behind the host's main window";
        EXPECT_TRUE (stacksAbove (display, chooser, window))
            << "round " << round << ": the window sank behind the plug-in's window";
        // A click on the blocked editor brings its window up again, above both.
        ASSERT_TRUE (xdotool ("mousemove --window " + window + " 20 20 click 1")) << "round " << round;
        ASSERT_TRUE (hostIdlesUntil (host, [&] { return stacksAbove (display, window, main); })) << "round " << round;
        EXPECT_TRUE (stacksAbove (display, chooser, window)) << "round " << round;
    }
    ASSERT_TRUE (xdotool ("windowactivate --sync " + chooser + " key Escape"));
    EXPECT_TRUE (hostIdlesUntil (host, [&] { return offTheScreen (display, chooser); })) << "the window stayed";
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

// The desktop's dialog goes too when the host hides the editor's window, and
// Save opens a fresh one once it shows again.
TEST_F (SynthEditorWithTheDesktopsChooser, DialogEndsWhenTheHostHidesTheEditor)
{
    ASSERT_TRUE (xdotool ("mousemove --window " + window + " 395 396 click 1"));
    juce::String dialog;
    ASSERT_TRUE (hostIdlesUntil (host, [&] { return (dialog = windowNamed (chooserName)).isNotEmpty(); })) << "no dialog showed";
    const auto dialogPid = (int) cardinalProperty (display, dialog, "_NET_WM_PID", XA_CARDINAL);
    ASSERT_GT (dialogPid, 0);
    const auto hostPid = parentOf (dialogPid);
    ASSERT_EQ (host.send ("hide"), "ok");
    EXPECT_TRUE (hostIdlesUntil (host, [&] { return childrenOf (hostPid).empty(); }))
        << "the dialog outlived its editor's window";
    ASSERT_EQ (host.send ("show"), "ok");
    ASSERT_TRUE (hostIdlesUntil (host, [&] { return editorShows (display, window); })) << "the editor did not show again";
    EXPECT_TRUE (windowNamed (chooserName).isEmpty()) << "the dialog came back with its editor";
    ASSERT_TRUE (hostIdlesUntil (host, [&] { return offTheScreen (display, dialog); })) << "the dialog's frame stayed";
    ASSERT_TRUE (xdotool ("mousemove --window " + window + " 395 396 click 1"));
    ASSERT_TRUE (hostIdlesUntil (host, [&] { return (dialog = windowNamed (chooserName)).isNotEmpty(); }))
        << "Save opened no dialog after the editor showed again";
    ASSERT_TRUE (xdotool ("windowactivate --sync " + dialog + " key Escape"));
    EXPECT_TRUE (hostIdlesUntil (host, [&] { return offTheScreen (display, dialog); })) << "the dialog stayed";
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

// The host started in a folder of its own, with a current host parameter map
// and no MIDI control map: each map dialog opens in the current map's folder,
// or in the home folder, and a name typed into a save dialog lands there,
// never in the host's working folder.
class MapChoosersWithTheDesktopsChooser : public SynthEditorWithTheDesktopsChooser
{
protected:
    void SetUp() override
    {
        workingFolder = testsupport::testHome().getChildFile ("host-working-folder");
        ASSERT_TRUE (workingFolder.createDirectory());
        ASSERT_TRUE (currentMap.getParentDirectory().createDirectory());
        ASSERT_TRUE (currentMap.replaceWithText ("<HostParametersMap/>"));
        const auto settings = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
                                  .getChildFile ("Trelvik/Morvanta/Morvanta.ini");
        ASSERT_TRUE (settings.getParentDirectory().createDirectory());
        ASSERT_TRUE (settings.replaceWithText ("<UserSettings application=\"Morvanta\"><HostParametersMap default=\"yes\" file=\""
                                               + currentMap.getFullPathName() + "\"/></UserSettings>"));
        SynthEditorWithTheDesktopsChooser::SetUp();
    }

    const juce::File currentMap = testsupport::testHome().getChildFile ("maps/Current.vkhpmap");
};

TEST_F (MapChoosersWithTheDesktopsChooser, MapDialogsOpenInTheCurrentMapsFolderOrTheHomeFolder)
{
    const auto home = testsupport::testHome();
    const auto maps = currentMap.getParentDirectory();
    struct Case
    {
        const char* what;
        const char* icon;
        juce::String opensAt; // the dialog's start
        juce::File typedName; // a save dialog's file for the name typed; a load dialog is cancelled
        const char* title; // what the dialog says it chooses
    };
    const Case parameterPage[] = {
        { "the host map's Save", "962 175", maps.getFullPathName() + "/", maps.getChildFile ("Typed.vkhpmap"),
          "Save Host Parameters Map file as" },
        { "the host map's Load", "962 148", currentMap.getFullPathName(), {}, "Load Host Parameters Map file" },
        { "the default map's Browse",
          "937 605",
          currentMap.getFullPathName(),
          {},
          "Choose the default Host Parameters Map file" },
    };
    const Case midiControlPage[] = {
        { "the MIDI map's Save", "962 221", home.getFullPathName() + "/", home.getChildFile ("Typed.vkccmap"),
          "Save Midi Control file as" },
        { "the MIDI map's Load", "962 194", home.getFullPathName() + "/", {}, "Open Midi Control file" },
    };
    const auto check = [&] (const Case& c) {
        ASSERT_TRUE (xdotool ("mousemove --window " + window + " " + c.icon + " click 1")) << c.what;
        int dialogPid = 0;
        ASSERT_TRUE (hostIdlesUntil (host,
                                     [&] {
                                         const auto children = childrenOf (host.getPid());
                                         dialogPid = children.empty() ? 0 : children[0].pid;
                                         return dialogPid != 0;
                                     }))
            << c.what << ": no dialog started";
        juce::MemoryBlock commandLine;
        juce::File ("/proc/" + juce::String (dialogPid) + "/cmdline").loadFileAsData (commandLine);
        juce::StringArray arguments;
        for (const auto* word = static_cast<const char*> (commandLine.getData());
             word < static_cast<const char*> (commandLine.getData()) + commandLine.getSize(); word += strlen (word) + 1)
            arguments.add (word);
        EXPECT_TRUE (arguments.contains ("--filename=" + c.opensAt)) << c.what << ": " << arguments.joinIntoString (" ");
        EXPECT_TRUE (arguments.contains ("--title=" + juce::String (c.title)))
            << c.what << ": " << arguments.joinIntoString (" ");
        juce::String dialog;
        ASSERT_TRUE (hostIdlesUntil (
            host,
            [&] { return (dialog = xdotoolOutput ("search --onlyvisible --pid " + juce::String (dialogPid))).isNotEmpty(); }))
            << c.what << ": the dialog showed no window";
        dialog = dialog.upToFirstOccurrenceOf ("\n", false, false);
        ASSERT_TRUE (xdotool ("windowactivate --sync " + dialog)) << c.what;
        if (c.typedName != juce::File())
        {
            // The dialog's name field completes a typed name in its own time
            // and takes a Return that comes meanwhile for that completion:
            // Return is given again now and then until the map is written.
            ASSERT_TRUE (xdotool ("type --delay 20 Typed")) << c.what;
            int polls = 0;
            EXPECT_TRUE (hostIdlesUntil (
                host, [&] { return c.typedName.existsAsFile() || (polls++ % 10 == 0 && (xdotool ("key Return"), false)); }))
                << c.what << ": the map is not where the dialog opened";
        }
        else
        {
            ASSERT_TRUE (xdotool ("key Escape")) << c.what;
        }
        EXPECT_TRUE (hostIdlesUntil (host, [&] { return childrenOf (host.getPid()).empty(); }))
            << c.what << ": the dialog stayed";
        ASSERT_TRUE (hostIdlesUntil (host, [&] { return offTheScreen (display, dialog); }))
            << c.what << ": the dialog's frame stayed";
    };

    ASSERT_TRUE (answersAClick (host, window, "26 396")) << "the options did not open";
    for (const auto& c : parameterPage)
        check (c);
    ASSERT_TRUE (answersAClick (host, window, "405 89")) << "the MIDI control page did not show";
    for (const auto& c : midiControlPage)
        check (c);
    EXPECT_TRUE (workingFolder.findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty())
        << "a dialog wrote into the host's working folder";
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}
