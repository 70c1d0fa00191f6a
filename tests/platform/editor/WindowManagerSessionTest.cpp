// The synthesizer's editor in a host whose X error handler, like a toolkit's,
// ends the host on any error (the host tool's), under a window manager whose
// frames come and go: the file chooser opened and cancelled, windows of
// another client taking the focus and vanishing while the pointer crosses
// the editor, the editor closed and opened. No request of the plug-in's may
// fail in the host's handler: the host must live through all of it.
#include "HostSession.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
// Xlib last: its macros (None, Bool, Status) clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
bool installed (const char* tool) { return std::system ((juce::String ("command -v ") + tool + " >/dev/null").toRawUTF8()) == 0; }

// This test's own X requests race the windows it destroys on purpose.
int ignoreXError (::Display*, XErrorEvent*) { return 0; }

// Openbox on the test's X server, for as long as this lives.
class WindowManager
{
public:
    bool start (::Display* display)
    {
        pid = fork();
        if (pid == 0)
        {
            execlp ("openbox", "openbox", "--sm-disable", (char*) nullptr);
            _exit (127);
        }
        const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
        return pid > 0 && testsupport::repeatUntil ([&] {
                   Atom type = 0;
                   int format = 0;
                   unsigned long items = 0, after = 0;
                   unsigned char* data = nullptr;
                   XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, XA_WINDOW, &type, &format,
                                       &items, &after, &data);
                   if (data != nullptr)
                       XFree (data);
                   if (items == 0)
                       usleep (20000);
                   return items > 0;
               });
    }

    ~WindowManager()
    {
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            waitpid (pid, nullptr, 0);
        }
    }

private:
    pid_t pid = -1;
};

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

bool xdotool (const juce::String& command) { return std::system (("xdotool " + command).toRawUTF8()) == 0; }

// Idles the host until the condition holds, a minute at most; whether it came to.
template <typename Condition>
bool hostIdlesUntil (HostSession& host, Condition&& holds)
{
    return testsupport::repeatUntil ([&] {
        if (holds())
            return true;
        host.send ("wait 100");
        return false;
    });
}

const char* const chooserName = "Save current presets";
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
        ASSERT_TRUE (windowManager.start (display)) << "openbox did not start";

        // A preset folder that is not empty keeps the first-start window closed.
        const auto config = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        ASSERT_TRUE (config.isNotEmpty());
        juce::File (config).getChildFile ("Trelvik/Morvanta/Presets/Mine").createDirectory();
        ASSERT_TRUE (host.start ({ MORVANTA_HOST_TOOL, "editor", MORVANTA_PLUGIN }));
        const auto line = host.readLine();
        ASSERT_TRUE (line.startsWith ("window ")) << line;
        window = line.fromFirstOccurrenceOf (" ", false, false);
        ASSERT_EQ (host.send ("open"), "ok");
        ASSERT_EQ (host.send ("wait 300"), "ok");
    }

    void TearDown() override
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    ::Display* display = nullptr;
    WindowManager windowManager;
    HostSession host;
    juce::String window;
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
        ASSERT_TRUE (xdotool ("mousemove --window " + chooser + " 300 200 click 1")) << "round " << round;
        ASSERT_TRUE (xdotool ("key Escape")) << "round " << round;
        // Gone from the screen, then gone: the framework has left its modal
        // state, or a click on the editor would still be blocked.
        ASSERT_TRUE (hostIdlesUntil (host, [&] { return windowNamed (chooserName).isEmpty(); }))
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
    ASSERT_TRUE (xdotool ("mousemove --window " + chooser + " 300 437 click 1"));
    ASSERT_TRUE (hostIdlesUntil (host, [&] {
        return xdotool ("key ctrl+a type Clipped") && xdotool ("key ctrl+a ctrl+c")
               && XGetSelectionOwner (display, clipboard) != None;
    })) << "the copy did not make the plug-in the clipboard's owner";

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
    EXPECT_TRUE (hostIdlesUntil (host, [&] { return windowNamed (chooserName).isEmpty(); })) << "the chooser stayed";
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}
