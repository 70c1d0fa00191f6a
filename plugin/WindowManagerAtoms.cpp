#include "plugin/WindowManagerAtoms.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <algorithm>
#include <iterator>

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

// Whether the framework's table, read when its connection opened, lacks an
// atom it looked up without creating.
bool tableLacksAtoms (const juce::XWindowSystemUtilities::Atoms& atoms)
{
    const Atom looked[] = { atoms.protocols,       atoms.protocolList[0], atoms.protocolList[1],
                            atoms.protocolList[2], atoms.changeState,     atoms.state,
                            atoms.windowType,      atoms.windowState,     atoms.windowStateHidden };
    return std::find (std::begin (looked), std::end (looked), (Atom) None) != std::end (looked);
}
} // namespace

void WindowManagerAtoms::createOnce()
{
    auto* x = juce::XWindowSystem::getInstance();
    auto* display = x != nullptr ? x->getDisplay() : nullptr;
    // Complete on a connection once made there (or by a window manager).
    if (display == nullptr || ! tableLacksAtoms (x->getAtoms()))
        return;
    auto* symbols = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    for (auto* name : names)
        symbols->xInternAtom (display, name, False);
    const_cast<juce::XWindowSystemUtilities::Atoms&> (x->getAtoms()) = juce::XWindowSystemUtilities::Atoms (display);
}
