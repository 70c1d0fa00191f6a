#pragma once

// The host tool's editor session for the tests that drive the plug-in's
// editor in a real X window.
#include <juce_core/juce_core.h>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The host tool's editor session, spoken to through its stdin and stdout.
class HostSession
{
public:
    // Runs the command (the host tool, or a wrapper that ends in it).
    bool start (const std::vector<std::string>& command)
    {
        // Made before the fork: the child only duplicates and executes.
        std::vector<char*> argv;
        for (const auto& word : command)
            argv.push_back (const_cast<char*> (word.c_str()));
        argv.push_back (nullptr);
        int in[2], out[2];
        if (pipe (in) != 0 || pipe (out) != 0)
            return false;
        pid = fork();
        if (pid == 0)
        {
            dup2 (in[0], STDIN_FILENO);
            dup2 (out[1], STDOUT_FILENO);
            close (in[1]);
            close (out[0]);
            execvp (argv[0], argv.data());
            _exit (127);
        }
        close (in[0]);
        close (out[1]);
        toHost = fdopen (in[1], "w");
        fromHost = fdopen (out[0], "r");
        return pid > 0 && toHost != nullptr && fromHost != nullptr;
    }

    juce::String readLine()
    {
        char buffer[512];
        if (fromHost == nullptr || fgets (buffer, sizeof (buffer), fromHost) == nullptr)
            return {};
        return juce::String (buffer).trim();
    }

    juce::String send (const juce::String& command)
    {
        fprintf (toHost, "%s\n", command.toRawUTF8());
        fflush (toHost);
        return readLine();
    }

    // Quits and gives the exit status (3: X errors happened).
    int finish()
    {
        if (toHost != nullptr)
        {
            fprintf (toHost, "quit\n");
            fclose (toHost);
            toHost = nullptr;
        }
        int status = -1;
        if (pid > 0)
            waitpid (pid, &status, 0);
        pid = -1;
        if (fromHost != nullptr)
            fclose (fromHost);
        fromHost = nullptr;
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

    ~HostSession()
    {
        if (pid > 0)
            kill (pid, SIGKILL);
        finish();
    }

private:
    pid_t pid = -1;
    FILE* toHost = nullptr;
    FILE* fromHost = nullptr;
};
