#include "plugin/DisplayLoss.h"
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <X11/Xlib.h>
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>
// The display's own fields (its flags, its exit handler): last, as its
// macros clash with everything else.
#include <X11/Xlibint.h>

namespace
{
using SetExitHandler = void (*) (Display*, XIOErrorExitHandler, void*);

// Looked up rather than linked: an X library older than 1.7 has none, and
// the plug-in still loads there.
SetExitHandler exitHandlerSetter()
{
    static const auto setter = [] {
        void* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        const auto found =
            library != nullptr ? reinterpret_cast<SetExitHandler> (dlsym (library, "XSetIOErrorExitHandler")) : nullptr;
        if (library != nullptr)
            dlclose (library);
        return found;
    }();
    return setter;
}

bool markedBroken (Display* display) { return (display->flags & XlibDisplayIOError) != 0; }

// The X library lends its connection to XCB's own requests by leaving its
// buffer no room; it takes it back, or calls the I/O error handlers once
// more, before its next request, or fails that request if it cannot. A
// broken display's buffer is never sent and never emptied by the X library:
// full, it has the next request spin or fail (the framework's writes through
// a null request). It is given the room any display's buffer has and emptied
// whenever we look at the display. Under the display's lock.
void emptyBuffer (Display* display)
{
    if (display->bufmax == display->buffer)
        display->bufmax = display->buffer + BUFSIZE;
    display->bufptr = display->buffer;
}

// Whether the server closed the connection, asked of the socket without
// reading it: a hang-up shows before the data still in it is read.
bool hungUp (Display* display)
{
    pollfd socket { ConnectionNumber (display), POLLRDHUP, 0 };
    return poll (&socket, 1, 0) > 0 && (socket.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
}

// The X library sends, reads and waits for nothing on a display marked
// broken. XCB, which our checked requests use directly, does the same once
// it has read the end of the connection; after that nothing but its closing
// touches the descriptor, which then stands for one that never becomes
// readable: the message loop, which watches it, does not wake for it again.
void markBroken (Display* display)
{
    XLockDisplay (display);
    display->flags = display->flags | XlibDisplayIOError;
    emptyBuffer (display);
    auto* connection = XGetXCBConnection (display);
    // What the server sent before it went is read and dropped on the way.
    for (int read = 0; read < 1000000 && xcb_connection_has_error (connection) == 0; ++read)
        if (auto* event = xcb_poll_for_event (connection))
            std::free (event);
        else if (! hungUp (display))
            break;
    if (xcb_connection_has_error (connection) != 0)
        if (const int quiet = eventfd (0, EFD_CLOEXEC); quiet >= 0)
        {
            dup3 (quiet, ConnectionNumber (display), O_CLOEXEC);
            close (quiet);
        }
    XUnlockDisplay (display);
}

// Called by the X library after the process's I/O error handler, in place
// of the exit that would end the host. For that exit it took the display's
// user lock and let go of the lock its caller holds (libX11 1.7 onwards):
// each is put back as it was, or the next thread to lock the display would
// wait for good.
void keepRunning (Display* display, void*)
{
    markBroken (display);
    if (display->lock != nullptr)
        XUnlockDisplay (display);
    LockDisplay (display);
}
} // namespace

void DisplayLoss::guard (_XDisplay* display)
{
    auto* setter = exitHandlerSetter();
    if (display == nullptr || setter == nullptr || display->exit_handler == &keepRunning)
        return;
    setter (display, &keepRunning, nullptr);
}

bool DisplayLoss::isLost (_XDisplay* display)
{
    if (display == nullptr)
        return true;
    if (markedBroken (display))
    {
        XLockDisplay (display);
        emptyBuffer (display);
        XUnlockDisplay (display);
        return true;
    }
    if (! hungUp (display) && xcb_connection_has_error (XGetXCBConnection (display)) == 0)
        return false;
    markBroken (display);
    return true;
}
