/*
 * Readies an X server for the dialog tests and records where top-level windows are placed on it.
 * MapWatch opens its own connection and asks for events about the root's children; update() drains
 * them into the window map, which of() reads, so a lookup is only as fresh as the last update().
 * Without MORVANTA_TEST_X11 or a reachable display, preparation returns false and the watch
 * records nothing.
 */
#include "DialogTestSupport.h"
#if MORVANTA_TEST_X11
#include <X11/Xlib.h>
#endif

namespace dialogtest
{
bool prepareXServer()
{
#if MORVANTA_TEST_X11
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return false;
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    // False for only-if-exists makes the server create any atom it lacks.
    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                        "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_COMBO",
                        "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE", "_MOTIF_WM_HINTS",
                        "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS" })
        XInternAtom (display, name, False);
    XSync (display, False);
    XCloseDisplay (display);
    return true;
#else
    return false;
#endif
}

#if MORVANTA_TEST_X11
struct MapWatch::Connection
{
    ::Display* display = XOpenDisplay (nullptr);
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
};
#else
struct MapWatch::Connection
{};
#endif

MapWatch::MapWatch() : connection (std::make_unique<Connection>())
{
#if MORVANTA_TEST_X11
    if (auto* display = connection->display)
    {
        // Structure events of the root's children: made, moved or sized, mapped.
        XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
        // The round trip puts the event selection in force before the constructor returns, so
        // windows created afterwards are reported.
        XSync (display, False);
    }
#endif
}

// Defaulted here because the unique_ptr needs Connection complete to delete it.
MapWatch::~MapWatch() = default;

void MapWatch::update()
{
#if MORVANTA_TEST_X11
    auto* display = connection->display;
    if (display == nullptr)
        return;
    // Fetches every event the server has generated so far; False keeps them queued instead of
    // discarding them.
    XSync (display, False);
    while (XPending (display) > 0)
    {
        XEvent e;
        XNextEvent (display, &e);
        if (e.type == CreateNotify)
            windows[e.xcreatewindow.window].now = { e.xcreatewindow.x, e.xcreatewindow.y, e.xcreatewindow.width,
                                                    e.xcreatewindow.height };
        else if (e.type == ConfigureNotify)
            windows[e.xconfigure.window].now = { e.xconfigure.x, e.xconfigure.y, e.xconfigure.width, e.xconfigure.height };
        else if (e.type == MapNotify)
        {
            auto& sizes = windows[e.xmap.window];
            // Kept from the first mapping only: created 100x50, configured to 200x80, then mapped
            // gives 200x80, and later moves or remaps change just now.
            if (! sizes.firstMapped)
                sizes.firstMapped = sizes.now;
        }
    }
#endif
}

MapWatch::Sizes MapWatch::of (unsigned long window) const
{
    const auto found = windows.find (window);
    return found != windows.end() ? found->second : Sizes {};
}
} // namespace dialogtest
