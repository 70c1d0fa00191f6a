#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "plugin/WindowManagerAtoms.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Every name the framework looks up without creating it.
const char* const names[] = {
    "WM_PROTOCOLS",
    "WM_TAKE_FOCUS",
    "WM_DELETE_WINDOW",
    "WM_CHANGE_STATE",
    "WM_STATE",
    "_NET_WM_PING",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_ALLOWED_ACTIONS",
    "_NET_WM_ACTION_RESIZE",
    "_NET_WM_ACTION_FULLSCREEN",
    "_NET_WM_ACTION_MINIMIZE",
    "_NET_WM_ACTION_CLOSE",
    "_NET_FRAME_EXTENTS",
    "_NET_WORKAREA",
    "_MOTIF_WM_HINTS",
    "_WIN_HINTS",
    "KWM_WIN_DECORATION",
    "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
};

bool internAtoms (juce::X11Symbols* x)
{
    if (x == nullptr || ! x->loadAllSymbols())
        return false;
    auto* display = x->xOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    for (auto* name : names)
        x->xInternAtom (display, name, False);
    x->xSync (display, False);
    x->xCloseDisplay (display);
    return true;
}
} // namespace

void WindowManagerAtoms::createOnce()
{
    static const bool done = [] {
        // The framework's own handle on the X library, loaded on demand. If
        // we are the first to load it we also let it go again: a plug-in that
        // never opens a window must not leave the library handles behind.
        const bool alreadyLoaded = juce::X11Symbols::getInstanceWithoutCreating() != nullptr;
        const bool created = internAtoms (juce::X11Symbols::getInstance());
        if (! alreadyLoaded)
            juce::X11Symbols::deleteInstance();
        return created;
    }();
    juce::ignoreUnused (done);
}
