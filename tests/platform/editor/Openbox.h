// Openbox on a window test's X server, and the check that a tool is there:
// the window tests start the same window manager and wait for it the same way.
#pragma once

#include "support/TestSupport.h"
#include <juce_core/juce_core.h>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
// Xlib last: its macros (None, Bool, Status) clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace testsupport
{
inline bool installed (const char* tool)
{
    return std::system ((juce::String ("command -v ") + tool + " >/dev/null").toRawUTF8()) == 0;
}

// Openbox for as long as this lives. Ready once it owns the screen's window
// manager selection and has marked the root window as managed, as a client
// that looks for a window manager sees one.
class Openbox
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
        const auto selection = XInternAtom (display, "WM_S0", False);
        const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
        return pid > 0 && repeatUntil ([&] {
                   if (XGetSelectionOwner (display, selection) != 0 && rootNames (display, check))
                       return true;
                   usleep (20000);
                   return false;
               });
    }

    ~Openbox() { end (SIGTERM); }

    // Ended at once, as a crash ends it (SIGKILL), or asked to (SIGTERM).
    void end (int signal = SIGKILL)
    {
        if (pid <= 0)
            return;
        kill (pid, signal);
        waitpid (pid, nullptr, 0);
        pid = -1;
    }

private:
    static bool rootNames (::Display* display, Atom property)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty (display, DefaultRootWindow (display), property, 0, 1, False, XA_WINDOW, &type, &format, &items,
                            &after, &data);
        if (data != nullptr)
            XFree (data);
        return items > 0;
    }

    pid_t pid = -1;
};
} // namespace testsupport
