// The X server ends under the plug-in's open editor (it crashed, or the
// desktop session ended) in the host tool, which outlives its display as a
// host that keeps playing does. Nothing of the plug-in's may end the host:
// it goes on rendering, closes the editor and exits cleanly.
#include "HostSession.h"
#include "Openbox.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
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
    bool startOnIt (HostSession& host, const std::vector<std::string>& command) const
    {
        const juce::String previous = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
        setenv ("DISPLAY", name.c_str(), 1);
        const bool started = host.start (command);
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
} // namespace

TEST (SynthEditorOnAServerThatEnds, HostKeepsRenderingAndExitsCleanly)
{
    if (! installed ("Xvfb") || ! installed ("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/install-deps.sh)";
    // A preset folder that is not empty keeps the first-start window closed.
    juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
        .getChildFile ("Trelvik/Morvanta/Presets/Mine")
        .createDirectory();
    struct Case
    {
        const char* what;
        bool saveAsWindowOpen; // its refresh then runs on
        bool renderingAsItGoes; // else from the server's end on
        // What the host's I/O error handler heard of, where the plug-in was
        // asking nothing of the server as it went: only its own connection.
        // A request of the plug-in's under way as the server goes still reaches it.
        const char* heardByTheHostsHandler;
    };
    for (const auto& c : { Case { "with the editor idle", false, false, "ok host" },
                           Case { "with its save-as window open, rendering", true, true, nullptr } })
    {
        ServerOfItsOwn server;
        ASSERT_TRUE (server.start()) << c.what << ": no X server started";
        HostSession host;
        ASSERT_TRUE (server.startOnIt (host, { MORVANTA_HOST_TOOL, "editor", MORVANTA_PLUGIN }));
        const auto window = host.readLine();
        ASSERT_TRUE (window.startsWith ("window ")) << c.what << ": " << window;
        ASSERT_EQ (host.send ("open"), "ok") << c.what;
        if (c.renderingAsItGoes)
        {
            ASSERT_EQ (host.send ("audio on"), "ok") << c.what;
        }
        // Long enough for the editor's refresh to fall asleep after it opened.
        ASSERT_EQ (host.send ("wait 1000"), "ok") << c.what;
        if (c.saveAsWindowOpen)
        {
            server.xdotool ("mousemove --window " + window.fromFirstOccurrenceOf (" ", false, false) + " 395 396 click 1");
            ASSERT_TRUE (testsupport::repeatUntil ([&] {
                return host.send ("wait 100") == "ok"
                       && server.xdotool ("search --onlyvisible --name '^Save current presets$'").isNotEmpty();
            })) << c.what
                << ": no save-as window showed";
        }

        server.end();
        if (! c.renderingAsItGoes)
        {
            ASSERT_EQ (host.send ("audio on"), "ok") << c.what << ": the host ended with its X server";
        }
        const auto blocksAtTheEnd = blocksRendered (host);
        ASSERT_GE (blocksAtTheEnd, 0) << c.what << ": the host ended with its X server";
        EXPECT_TRUE (testsupport::repeatUntil ([&] {
            return host.send ("wait 100") == "ok" && blocksRendered (host) > blocksAtTheEnd + 100;
        })) << c.what
            << ": the host stopped rendering";
        if (c.heardByTheHostsHandler != nullptr)
        {
            EXPECT_EQ (host.send ("lost"), c.heardByTheHostsHandler) << c.what;
        }
        // Closed, and opened and closed again, as a host that knows nothing of it does.
        EXPECT_EQ (host.send ("close"), "ok") << c.what;
        EXPECT_EQ (host.send ("open"), "ok") << c.what;
        EXPECT_EQ (host.send ("close"), "ok") << c.what;
        EXPECT_EQ (host.send ("audio off"), "ok") << c.what;
        EXPECT_EQ (host.finish(), 0) << c.what << ": the host did not end cleanly (see its stderr)";
    }
}
