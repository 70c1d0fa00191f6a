// The X server ends under the plug-in's open editors (it crashed, or the
// desktop session ended), and a host exits while an editor paints. Nothing of
// the plug-in's may end or crash the host, whatever its I/O error handler: a
// host that outlives its display goes on rendering, closes the editors and
// exits cleanly; one whose handler exits ends with that handler's status.
#include "HostSession.h"
#include "Openbox.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <atomic>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
using testsupport::installed;

// An X server of the test's own, which the test ends; the display the test
// runs on stays.
class ServerOfItsOwn
{
public:
    // Started and taking connections; false if it did not within a minute.
    bool start()
    {
        int ready[2];
        if (pipe (ready) != 0)
            return false;
        pid = fork();
        if (pid == 0)
        {
            close (ready[0]);
            const auto fd = std::to_string (ready[1]);
            execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                    (char*) nullptr);
            _exit (127);
        }
        close (ready[1]);
        std::string number;
        for (char c = 0;;)
        {
            pollfd readable { ready[0], POLLIN, 0 };
            if (poll (&readable, 1, testsupport::waitLimitMilliseconds) <= 0 || read (ready[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close (ready[0]);
        name = ":" + number;
        return pid > 0 && ! number.empty();
    }

    // Gone at once, as a crashed server goes.
    void end()
    {
        if (pid <= 0)
            return;
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        pid = -1;
    }

    ~ServerOfItsOwn() { end(); }

    // The host, its DISPLAY this server; the test's own stays.
    bool startOnIt (HostSession& host, const std::vector<std::string>& command, const std::string& errorFile = {}) const
    {
        const juce::String previous = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
        setenv ("DISPLAY", name.c_str(), 1);
        const bool started = host.start (command, HostSession::Chooser::framework, errorFile);
        setenv ("DISPLAY", previous.toRawUTF8(), 1);
        return started;
    }

    // An xdotool command on this server, and what it printed.
    juce::String xdotool (const juce::String& command) const { return xdotoolOutput (command, name); }

    std::string name;

private:
    pid_t pid = -1;
};

long long blocksRendered (HostSession& host)
{
    const auto answer = host.send ("audio blocks");
    return answer.startsWith ("ok ") ? answer.substring (3).getLargeIntValue() : -1;
}

// The host with N editors open on the server, each instance rendering: the
// windows' ids, the last (the one on top) the current instance's.
juce::StringArray openEditors (const ServerOfItsOwn& server, HostSession& host, int editors, const char* ioErrors,
                               const std::string& errorFile = {})
{
    juce::StringArray windows;
    if (! server.startOnIt (host,
                            { MORVANTA_HOST_TOOL, "editors", std::to_string (editors), MORVANTA_PLUGIN, "--io-error", ioErrors },
                            errorFile))
        return {};
    for (int i = 0; i < editors; ++i)
        if (const auto line = host.readLine(); line.startsWith ("window "))
            windows.add (line.fromFirstOccurrenceOf (" ", false, false));
    for (int i = 0; i < windows.size(); ++i)
        if (host.send ("use " + juce::String (i)) != "ok" || host.send ("open") != "ok" || host.send ("audio on") != "ok")
            return {};
    return windows.size() == editors ? windows : juce::StringArray();
}

// A knob of the editor on top dragged up and down, pressed, for as long as the
// mover lives or the server answers: the editor paints all the while. It is
// moving once the window's pixels have changed from what they were before.
class KnobMover
{
public:
    KnobMover (const ServerOfItsOwn& s, const juce::String& w) : server (s), window (w) {}

    bool start (HostSession& host)
    {
        const auto shot = [&] (const char* name) {
            const auto file = testsupport::testHome().getChildFile (name);
            juce::MemoryBlock pixels;
            return host.send ("shot " + file.getFullPathName()).startsWith ("ok ") && file.loadFileAsData (pixels)
                       ? pixels
                       : juce::MemoryBlock();
        };
        const auto before = shot ("before-the-drag.png");
        server.xdotool ("mousemove --window " + window + " 25 44 mousedown 1");
        mover = std::thread ([this] {
            for (int step = 0; moving.load(); ++step)
                if (server
                        .xdotool ("mousemove --window " + window + " 25 " + juce::String (step % 2 == 0 ? 24 : 64)
                                  + " getmouselocation")
                        .isEmpty())
                    return;
        });
        return before.getSize() > 0 && hostIdlesUntil (host, [&] { return shot ("during-the-drag.png") != before; });
    }

    ~KnobMover()
    {
        moving = false;
        if (mover.joinable())
            mover.join();
    }

private:
    const ServerOfItsOwn& server;
    const juce::String window;
    std::atomic<bool> moving { true };
    std::thread mover;
};

struct IoErrorHandling
{
    const char* name;
    const char* option; // the host tool's --io-error
    int exitStatus; // of a handler that exits; 0 for one that does not
};

class SynthEditorOnAServerThatEnds : public ::testing::TestWithParam<IoErrorHandling>
{};

const IoErrorHandling exitingHandler { "ExitingHandler", "exit:7", 7 };
} // namespace

// The knob under the pointer's press in KnobMover put in a host slot, so a
// press on it begins an edit with a call to the host; whether it took.
bool knobInAHostSlot (HostSession& host)
{
    const auto file = testsupport::testHome().getChildFile ("slotted.xml");
    auto state = host.send ("state " + file.getFullPathName()) == "ok" ? juce::XmlDocument::parse (file) : nullptr;
    auto* map = state != nullptr ? state->getChildByName ("HostParametersMap") : nullptr;
    if (map == nullptr)
        return false;
    auto* assign = map->createNewChildElement ("assign");
    assign->setAttribute ("hostParam", 2);
    assign->setAttribute ("pluginParam", "Layer 1 VCO Frequency");
    if (! state->writeTo (file) || host.send ("load " + file.getFullPathName()) != "ok")
        return false;
    // Applied late on a loaded machine: the press waits for the slot.
    return hostIdlesUntil (host, [&] {
        host.send ("state " + file.getFullPathName());
        auto now = juce::XmlDocument::parse (file);
        auto* nowMap = now != nullptr ? now->getChildByName ("HostParametersMap") : nullptr;
        return nowMap != nullptr && nowMap->getNumChildElements() == 1;
    });
}

// Under an idle editor, one that paints, and one whose thread is in a call to
// the host from the drag it is handling (the host's callback returns as the
// server goes, and the thread goes on reading the events), with one editor
// and four, in a host that keeps the X library's own handlers (whose first call exits
// with status 1), one whose handler exits as a toolkit's does (with 7 for the
// host's own connection, 8 for the plug-in's), and one whose handler returns.
TEST_P (SynthEditorOnAServerThatEnds, NothingOfThePluginsEndsOrCrashesTheHost)
{
    if (! installed ("Xvfb") || ! installed ("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/install-deps.sh)";
    // A preset folder that is not empty keeps the first-start window closed.
    presetFolder().getChildFile ("Mine").createDirectory();
    const auto handling = GetParam();
    enum Activity
    {
        idle,
        painting,
        inAHostCall
    };
    struct Case
    {
        const char* what;
        int editors;
        Activity activity;
    };
    for (const auto& c :
         { Case { "one idle editor", 1, idle }, Case { "one editor painting", 1, painting },
           Case { "one editor in a host call", 1, inAHostCall }, Case { "four idle editors", 4, idle },
           Case { "four editors, one painting", 4, painting }, Case { "four editors, one in a host call", 4, inAHostCall } })
    {
        SCOPED_TRACE (c.what);
        ServerOfItsOwn server;
        ASSERT_TRUE (server.start()) << "no X server started";
        HostSession host;
        const auto windows = openEditors (server, host, c.editors, handling.option);
        ASSERT_EQ (windows.size(), c.editors) << "the editors did not open";
        KnobMover mover (server, windows[windows.size() - 1]);
        if (c.activity == painting)
        {
            ASSERT_TRUE (mover.start (host)) << "the knob did not move";
        }
        else if (c.activity == inAHostCall)
        {
            // The drag's first step calls the host as the thread handles it.
            const auto on = "mousemove --window " + windows[windows.size() - 1] + " 25 ";
            ASSERT_TRUE (knobInAHostSlot (host)) << "the knob took no host slot";
            server.xdotool (on + "44 mousedown 1");
            ASSERT_TRUE (hostIdlesUntil (host, [&] { return host.send ("edits").contains ("begin"); }))
                << "the press began no edit";
            ASSERT_EQ (host.send ("hold"), "ok");
            server.xdotool (on + "24");
            ASSERT_TRUE (hostIdlesUntil (host, [&] { return host.send ("edits").contains ("automate"); }))
                << "the drag told the host nothing";
        }
        else
        {
            // Long enough for the editors' refresh to fall asleep after they opened.
            ASSERT_EQ (host.send ("wait 1000"), "ok");
        }

        server.end();
        if (handling.exitStatus != 0)
        {
            // Its own connection's end reaches the handler on its main thread
            // while the plug-in's thread may still be painting.
            const int status = host.waitForItsEnd();
            EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == handling.exitStatus)
                << "the host ended with " << (WIFSIGNALED (status) ? "signal " : "status ")
                << (WIFSIGNALED (status) ? WTERMSIG (status) : WEXITSTATUS (status)) << " (see its stderr)";
            continue;
        }
        const auto blocksAtTheEnd = blocksRendered (host);
        ASSERT_GE (blocksAtTheEnd, 0) << "the host ended with its X server";
        EXPECT_TRUE (testsupport::repeatUntil ([&] {
            return host.send ("wait 100") == "ok" && blocksRendered (host) > blocksAtTheEnd + 100;
        })) << "the host stopped rendering";
        if (handling.option == std::string ("return"))
        {
            EXPECT_EQ (host.send ("lost"), "ok host") << "the host's handler heard another connection than its own";
        }
        // Closed, and opened and closed again, as a host that knows nothing of it does.
        for (int i = 0; i < c.editors; ++i)
        {
            EXPECT_EQ (host.send ("use " + juce::String (i)), "ok");
            EXPECT_EQ (host.send ("close"), "ok");
            EXPECT_EQ (host.send ("open"), "ok");
            EXPECT_EQ (host.send ("close"), "ok");
            EXPECT_EQ (host.send ("audio off"), "ok");
        }
        EXPECT_EQ (host.finish(), 0) << "the host did not end cleanly (see its stderr)";
    }
}

INSTANTIATE_TEST_SUITE_P (IoErrorHandlers, SynthEditorOnAServerThatEnds,
                          ::testing::Values (IoErrorHandling { "XlibsOwn", "xlib", 0 }, exitingHandler,
                                             IoErrorHandling { "ReturningHandler", "return", 0 }),
                          [] (const auto& handler) { return std::string (handler.param.name); });

// A host that calls exit() on its main thread while the plug-in's thread reads
// the X events of a knob being dragged and paints: the exit ends the process
// with the host's status, and no signal nor sanitizer's report. (What the
// debug build's leak counts say of the instances the host left open is not
// ours to hear.)
TEST (SynthEditorInAHostThatExits, ExitOnTheMainThreadWhileAnEditorPaints)
{
    if (! installed ("Xvfb") || ! installed ("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/install-deps.sh)";
    presetFolder().getChildFile ("Mine").createDirectory();
    for (const int editors : { 1, 4 })
    {
        SCOPED_TRACE (juce::String (editors) + " editors");
        ServerOfItsOwn server;
        ASSERT_TRUE (server.start()) << "no X server started";
        HostSession host;
        const auto errors = testsupport::testHome().getChildFile ("exiting-host.txt");
        const auto windows = openEditors (server, host, editors, exitingHandler.option, errors.getFullPathName().toStdString());
        ASSERT_EQ (windows.size(), editors) << "the editors did not open";
        KnobMover mover (server, windows[windows.size() - 1]);
        ASSERT_TRUE (mover.start (host)) << "the knob did not move";
        host.send ("exit 5");
        const int status = host.waitForItsEnd();
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 5)
            << "the host ended with " << (WIFSIGNALED (status) ? "signal " : "status ")
            << (WIFSIGNALED (status) ? WTERMSIG (status) : WEXITSTATUS (status));
        const auto said = errors.loadFileAsString();
        EXPECT_FALSE (said.contains ("Sanitizer") || said.contains ("runtime error")) << said;
    }
}
