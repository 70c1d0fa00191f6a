#pragma once

// The host tool's editor session for the tests that drive the plug-in's
// editor in a real X window.
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The desktop's file choosers, which the framework (and a host's plug-ins)
// run in place of its own wherever it finds one on the PATH.
inline const juce::StringArray desktopChoosers { "zenity", "kdialog" };

// The programs run by name with that PATH: the tests' input tool, where the
// host is the test itself, and what a host's command line runs on its way to
// the host tool (a private mount of the common data folder). The host tool
// and the plug-in run none (the framework starts its helpers by their full paths).
inline const juce::StringArray programsRunByName { "xdotool", "env", "unshare", "sh", "mount" };

// A PATH like this process's on which neither desktop chooser is found, so
// the plug-in shows the framework's own: the folders that hold one give way
// to one folder of links to the programs above found there, made in a time
// that does not grow with the number of files those folders hold.
inline juce::String pathWithoutDesktopChoosers()
{
    static const juce::String path = [] {
        juce::StringArray folders, kept;
        folders.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"), ":", {});
        const auto links = testsupport::testHome().getChildFile ("path-without-desktop-choosers");
        for (const auto& name : folders)
        {
            const juce::File folder (name);
            if (! folder.isDirectory()
                || std::none_of (desktopChoosers.begin(), desktopChoosers.end(),
                                 [&] (const juce::String& chooser) { return folder.getChildFile (chooser).exists(); }))
            {
                kept.add (name);
                continue;
            }
            if (! kept.contains (links.getFullPathName()) && links.createDirectory())
                kept.add (links.getFullPathName());
            for (const auto& program : programsRunByName)
                if (folder.getChildFile (program).existsAsFile() && ! links.getChildFile (program).exists())
                    folder.getChildFile (program).createSymbolicLink (links.getChildFile (program), false);
        }
        return kept.joinIntoString (":");
    }();
    return path;
}

// What an xdotool command prints, on this process's display or another.
inline juce::String xdotoolOutput (const juce::String& command, const std::string& display = {})
{
    juce::String output;
    const juce::String on = display.empty() ? juce::String() : "DISPLAY=" + juce::String (display) + " ";
    if (auto* pipe = popen ((on + "xdotool " + command + " 2>/dev/null").toRawUTF8(), "r"))
    {
        char buffer[256];
        while (fgets (buffer, sizeof (buffer), pipe) != nullptr)
            output << buffer;
        pclose (pipe);
    }
    return output.trim();
}

// The id of a mapped window of that exact name, wherever a window manager
// put it; empty text when there is none.
inline juce::String windowNamed (const juce::String& name)
{
    return xdotoolOutput ("search --onlyvisible --name '^" + name + "$'").upToFirstOccurrenceOf ("\n", false, false);
}

// An xdotool command on the test's display; whether it succeeded.
inline bool xdotool (const juce::String& command) { return std::system (("xdotool " + command).toRawUTF8()) == 0; }

// The title of the editor's save-as window.
inline const char* const chooserName = "Save current presets";

// Where the plug-in keeps its presets in the test's home.
inline juce::File presetFolder()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
        .getChildFile ("Trelvik/Morvanta/Presets");
}

// The host tool's editor session, spoken to through its stdin and stdout.
// Its stdout holds protocol lines alone; a line reporting stray output (what
// the plug-in wrote there) fails the running test, naming the bytes. The
// destructor ends the host, so a failed assertion leaves no process behind.
class HostSession
{
public:
    // Which file chooser the plug-in in the host shows.
    enum class Chooser
    {
        framework, // the framework's own: a PATH without the desktop's
        desktop // the desktop's: the PATH as it is (a test about it needs one installed)
    };

    // Runs the command (the host tool, or a wrapper that ends in it); its
    // standard error is this process's, or the file when one is given.
    bool start (const std::vector<std::string>& command, Chooser chooser = Chooser::framework, const std::string& errorFile = {})
    {
        // A host that has gone must fail the next send, not end the test binary.
        std::signal (SIGPIPE, SIG_IGN);
        std::vector<std::string> words;
        if (chooser == Chooser::framework)
            words = { "env", "PATH=" + pathWithoutDesktopChoosers().toStdString() };
        words.insert (words.end(), command.begin(), command.end());
        // Made before the fork: the child only duplicates and executes.
        std::vector<char*> argv;
        for (const auto& word : words)
            argv.push_back (const_cast<char*> (word.c_str()));
        argv.push_back (nullptr);
        int in[2], out[2];
        if (pipe2 (in, O_CLOEXEC) != 0 || pipe2 (out, O_CLOEXEC) != 0)
            return false;
        const int errors = errorFile.empty() ? -1 : open (errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        pid = fork();
        if (pid == 0)
        {
            dup2 (in[0], STDIN_FILENO);
            dup2 (out[1], STDOUT_FILENO);
            if (errors >= 0)
                dup2 (errors, STDERR_FILENO);
            execvp (argv[0], argv.data());
            _exit (127);
        }
        close (in[0]);
        close (out[1]);
        if (errors >= 0)
            close (errors);
        toHost = in[1];
        fromHost = out[0];
        return pid > 0;
    }

    pid_t getPid() const noexcept { return pid; }

    // The next protocol line, or empty text when the host has ended or gave
    // no answer within three minutes (its longest command idles one).
    juce::String readLine()
    {
        for (;;)
        {
            const auto line = readRawLine();
            if (! line.startsWith (strayReport))
                return line;
            ADD_FAILURE() << "the plug-in wrote into the host's standard output (after \"" << lastCommand << "\"): " << line;
        }
    }

    juce::String send (const juce::String& command)
    {
        lastCommand = command;
        const auto text = (command + "\n").toStdString();
        if (toHost < 0 || ::write (toHost, text.data(), text.size()) != (ssize_t) text.size())
            return {};
        return readLine();
    }

    // Quits, reads what the host still reports, and gives the exit status
    // (3: X errors happened; -1: it did not end by itself).
    int finish()
    {
        if (toHost >= 0)
        {
            send ("quit");
            close (toHost);
            toHost = -1;
        }
        while (fromHost >= 0 && readLine().isNotEmpty())
        {}
        const int status = waitForItsEnd();
        if (fromHost >= 0)
            close (fromHost);
        fromHost = -1;
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

    // Waits, saying nothing to it, for the host to end by itself (a minute
    // at most, then it is killed): its wait status, -1 when it did not end.
    int waitForItsEnd()
    {
        int status = -1;
        if (pid <= 0)
            return status;
        const bool ended = testsupport::repeatUntil ([&] {
            if (waitpid (pid, &status, WNOHANG) == pid)
                return true;
            usleep (10000);
            return false;
        });
        if (! ended)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
            status = -1;
        }
        pid = -1;
        return status;
    }

    ~HostSession()
    {
        if (pid > 0)
            kill (pid, SIGKILL);
        finish();
    }

private:
    static constexpr const char* strayReport = "error stray output: ";

    juce::String readRawLine()
    {
        const auto end = juce::Time::getMillisecondCounter() + 3 * testsupport::waitLimitMilliseconds;
        for (;;)
        {
            if (const auto newline = pending.find ('\n'); newline != std::string::npos)
            {
                auto line = pending.substr (0, newline);
                pending.erase (0, newline + 1);
                return juce::String::fromUTF8 (line.c_str()).trimEnd();
            }
            const auto now = juce::Time::getMillisecondCounter();
            pollfd ready { fromHost, POLLIN, 0 };
            if (fromHost < 0 || now >= end || poll (&ready, 1, (int) (end - now)) <= 0)
            {
                if (fromHost >= 0 && pid > 0)
                {
                    ADD_FAILURE() << "the host tool gave no answer to \"" << lastCommand << "\" within three minutes";
                    kill (pid, SIGKILL);
                }
                return {};
            }
            char buffer[512];
            const auto n = read (fromHost, buffer, sizeof (buffer));
            if (n <= 0)
                return {};
            pending.append (buffer, (size_t) n);
        }
    }

    pid_t pid = -1;
    int toHost = -1, fromHost = -1;
    std::string pending;
    juce::String lastCommand { "(start)" };
};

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
