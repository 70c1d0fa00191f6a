#include "plugin/HostTransientWindows.h"
#include "plugin/ForeignWindowRequests.h"
#include "plugin/FrameworkEvents.h"
#include "platform/HostWindowTies.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <algorithm>
#include <optional>
#include <vector>

namespace
{
struct Owner
{
    juce::Component* window;
    juce::String windowClass;
};

// The editors' windows, the one worked in last at the back.
std::vector<Owner> owners;

// An editor's window and the host's windows that hold it, nearest first.
struct Follower
{
    juce::Component* window;
    std::vector<::Window> held;
    std::function<void (bool shown)> shownChanged;
};
std::vector<Follower> followers;

// The parent of a window, or 0 when the window is gone: the windows above
// the editor's are the host's and a window manager's, which may go any time.
::Window parentOf (::Display* display, ::Window window, ::Window& root)
{
    ::Window parent = 0;
    return ForeignWindowRequests::queryParent (display, window, parent, root) ? parent : 0;
}

// The host's top-level window that holds the editor's: the first one above it
// that a window manager manages (it carries WM_STATE), else the root's child.
::Window hostWindowAbove (::Display* display, ::Window editor)
{
    const auto wmState = juce::X11Symbols::getInstance()->xInternAtom (display, "WM_STATE", True);
    ::Window root = 0;
    for (auto window = parentOf (display, editor, root); window != 0;)
    {
        if (window == root)
            return 0;
        if (wmState != None && ForeignWindowRequests::hasProperty (display, window, wmState))
            return window;
        const auto parent = parentOf (display, window, root);
        if (parent == root)
            return window;
        window = parent;
    }
    return 0;
}

juce::ComponentPeer* peerOf (::Window window)
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i); (::Window) peer->getNativeHandle() == window)
            return peer;
    return nullptr;
}

void setWindowClass (::Display* display, ::Window window, const juce::String& windowClass)
{
    auto* x = juce::X11Symbols::getInstance();
    auto* hint = x->xAllocClassHint();
    if (hint == nullptr)
        return;
    auto name = windowClass.toLowerCase();
    hint->res_name = const_cast<char*> (name.toRawUTF8());
    hint->res_class = const_cast<char*> (windowClass.toRawUTF8());
    x->xSetClassHint (display, window, hint);
    x->xFree (hint);
}

// The window centred over the editor's area on the screen, kept on the display.
void centreOver (juce::Component& window, ::Display* display, ::Window editor, const juce::Component& editorWindow, double scale)
{
    int x = 0, y = 0;
    ::Window child = 0;
    auto* symbols = juce::X11Symbols::getInstance();
    const auto root = symbols->xRootWindow (display, symbols->xDefaultScreen (display));
    if (symbols->xTranslateCoordinates (display, editor, root, 0, 0, &x, &y, &child) == 0)
        return;
    const auto editorArea = juce::Rectangle<int> (juce::roundToInt (x / scale), juce::roundToInt (y / scale),
                                                  editorWindow.getWidth(), editorWindow.getHeight());
    auto area = window.getBounds().withCentre (editorArea.getCentre());
    if (auto* screen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (editorArea))
        area = area.constrainedWithin (screen->userArea);
    window.setTopLeftPosition (area.getTopLeft());
}

void keepAbove (::Display* display, ::Window dialog, ::Window host);

void markAsHosts (::Display* display, ::Window window)
{
    if (owners.empty())
        return;
    const auto& owner = owners.back();
    auto* editorPeer = owner.window->getPeer();
    auto* peer = peerOf (window);
    ::Window root = 0;
    if (editorPeer == nullptr || peer == nullptr || peer == editorPeer || parentOf (display, window, root) != root)
        return;
    const auto editor = (::Window) editorPeer->getNativeHandle();
    if (const auto host = hostWindowAbove (display, editor); host != 0)
        keepAbove (display, window, host);
    setWindowClass (display, window, owner.windowClass);
    // Menus and a text field being edited are placed by their owners.
    if ((peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0)
        centreOver (peer->getComponent(), display, editor, *owner.window, editorPeer->getPlatformScaleFactor());
}

// The process's shown top-level window among the root's children or, under a
// window manager, their children, by its _NET_WM_PID (a toolkit's hidden
// leader window carries it too). All of them are another client's, and any
// may go while it is looked for.
::Window windowOfProcess (::Display* display, ::Window parent, long pid, int depth)
{
    const auto pidAtom = juce::X11Symbols::getInstance()->xInternAtom (display, "_NET_WM_PID", True);
    std::vector<unsigned long> children;
    if (pidAtom == None || ! ForeignWindowRequests::queryChildren (display, parent, children))
        return 0;
    for (const auto child : children)
    {
        std::vector<long> owner;
        if (ForeignWindowRequests::getLongs (display, child, pidAtom, XA_CARDINAL, owner) && owner.size() == 1 && owner[0] == pid
            && ForeignWindowRequests::isViewable (display, child))
            return child;
        if (depth > 0)
            if (const auto found = windowOfProcess (display, child, pid, depth - 1); found != 0)
                return found;
    }
    return 0;
}

// The group a window of the host's belongs to (its WM_HINTS), 0 for none.
::Window groupLeaderOf (::Display* display, ::Window window)
{
    std::vector<long> hints;
    constexpr size_t groupField = 8;
    if (! ForeignWindowRequests::getLongs (display, window, XA_WM_HINTS, XA_WM_HINTS, hints) || hints.size() <= groupField
        || (hints[0] & WindowGroupHint) == 0)
        return 0;
    return (::Window) hints[groupField];
}

// A dialog (ours, or another process's) stays above the host's window that holds the
// editor where that window is itself transient for another of the host's
// (its main window), which then stays below both. Where it is not, the host
// keeps it no higher than its other windows, and the dialog goes into the
// host's window group as a dialog of the whole group (transient for the
// root), above every window of it. A host that groups nothing has the
// dialog transient for the window that holds the editor.
void keepAbove (::Display* display, ::Window dialog, ::Window host)
{
    ::Window root = 0, owner = host;
    std::vector<long> hostOwner, hints;
    if (parentOf (display, host, root) == 0
        || ! ForeignWindowRequests::getLongs (display, host, XA_WM_TRANSIENT_FOR, XA_WINDOW, hostOwner))
        return;
    const bool hostIsTransient = ! hostOwner.empty() && hostOwner[0] != 0 && (::Window) hostOwner[0] != root;
    if (const auto leader = hostIsTransient ? 0 : groupLeaderOf (display, host);
        leader != 0 && ForeignWindowRequests::getLongs (display, dialog, XA_WM_HINTS, XA_WM_HINTS, hints))
    {
        // The dialog's own hints (input, state, icon) kept; nine fields in all.
        hints.resize (9, 0);
        hints[0] |= WindowGroupHint;
        hints[8] = (long) leader;
        ForeignWindowRequests::changeLongs (display, dialog, XA_WM_HINTS, XA_WM_HINTS, hints);
        owner = root;
    }
    ForeignWindowRequests::changeLongs (display, dialog, XA_WM_TRANSIENT_FOR, XA_WINDOW, { (long) owner });
}

bool markWindowOfProcess (::Display* display, int pid, ::Window host, bool raise)
{
    auto* x = juce::X11Symbols::getInstance();
    const auto root = x->xRootWindow (display, x->xDefaultScreen (display));
    const auto window = windowOfProcess (display, root, pid, 1);
    if (window == 0)
        return false;
    keepAbove (display, window, host);
    if (raise)
    {
        // Asked of the window manager, as a pager asks it.
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = x->xInternAtom (display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        x->xSendEvent (display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    x->xFlush (display);
    return true;
}

// What the desktop's file dialog, a process of its own, learns of the host's windows.
struct DialogTies : HostWindowTies
{
    unsigned long hostWindowOf (unsigned long editorWindow) override
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        return display != nullptr ? hostWindowAbove (display, (::Window) editorWindow) : 0;
    }

    bool tie (int pid, unsigned long hostWindow, bool raise) override
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        return display != nullptr && markWindowOfProcess (display, pid, (::Window) hostWindow, raise);
    }
} dialogTies;

// A top-level window of ours that another client destroyed (a window-killing
// tool, a crashing window manager): the framework would go on using it and
// keep its modal state, and so an editor that answers no click. It leaves
// the desktop, and is closed as the window manager's close would close it,
// its modal state ending as a cancel.
void forgetVanished (::Window window)
{
    auto* peer = peerOf (window);
    auto* topLevel = peer != nullptr ? dynamic_cast<juce::TopLevelWindow*> (&peer->getComponent()) : nullptr;
    if (topLevel == nullptr)
        return;
    juce::MessageManager::callAsync ([window, safe = juce::Component::SafePointer<juce::Component> (topLevel)] {
        if (safe == nullptr || safe->getPeer() != peerOf (window) || peerOf (window) == nullptr)
            return;
        safe->removeFromDesktop();
        if (safe != nullptr)
            safe->userTriedToCloseWindow();
        if (safe != nullptr && safe->isCurrentlyModal (false))
            safe->exitModalState (0);
    });
}

// The host's windows that hold the editor's now, nearest first, up to the
// host's top-level window (the one a window manager manages, or the root's
// child), each with its structure events selected, and the top-level one's
// property changes too (its WM_STATE): a host may reparent the editor's
// window after it opened, so the chain is walked again on each change.
std::vector<::Window> holdersOf (::Display* display, juce::Component& editorWindow)
{
    std::vector<::Window> held;
    auto* peer = editorWindow.getPeer();
    if (peer == nullptr)
        return held;
    const auto wmState = juce::X11Symbols::getInstance()->xInternAtom (display, "WM_STATE", True);
    ::Window root = 0;
    for (auto window = parentOf (display, (::Window) peer->getNativeHandle(), root);
         window != 0 && window != root && held.size() < 64;)
    {
        const bool managed = wmState != None && ForeignWindowRequests::hasProperty (display, window, wmState);
        if (! ForeignWindowRequests::selectStructureEvents (display, window, managed))
            break;
        held.push_back (window);
        if (managed)
            break;
        window = parentOf (display, window, root);
    }
    return held;
}

// The window manager's window that we watch for its end, while an editor
// waits for that window manager to say what it did with an unmapped window.
::Window watchedManager = 0;

// Whether a window manager runs on the window's screen (one holds the
// screen's WM_Sn selection, as every one since the ICCCM's 2.0 does); its
// window is then watched, so that its end, which leaves a window's last
// WM_STATE standing for good, is looked at.
bool watchWindowManager (::Display* display, ::Window window)
{
    auto* x = juce::X11Symbols::getInstance();
    ::Window parent = 0, root = 0;
    if (! ForeignWindowRequests::queryParent (display, window, parent, root))
        return false;
    int screen = x->xDefaultScreen (display);
    for (int i = 0; i < x->xScreenCount (display); ++i)
        if (x->xRootWindow (display, i) == root)
            screen = i;
    const auto selection = x->xInternAtom (display, ("WM_S" + juce::String (screen)).toRawUTF8(), False);
    const auto manager = selection != None ? x->xGetSelectionOwner (display, selection) : None;
    if (manager == None || ! ForeignWindowRequests::selectStructureEvents (display, manager))
        return false;
    watchedManager = manager;
    return true;
}

// Whether the host shows the editor: each of the host's windows that hold it
// is mapped, the top-level one iconified instead being shown too. Unknown
// while the top-level one is unmapped but its WM_STATE still says Normal and
// a window manager runs: it unmaps first and then writes Iconic (a minimise)
// or Withdrawn (a withdraw), and that change, or its end, is looked at
// again. With none, nothing will write it: the window is hidden.
std::optional<bool> hostShows (::Display* display, const std::vector<::Window>& held)
{
    const auto wmState = juce::X11Symbols::getInstance()->xInternAtom (display, "WM_STATE", True);
    for (const auto window : held)
    {
        if (ForeignWindowRequests::isMapped (display, window))
            continue;
        std::vector<long> state;
        if (window != held.back() || wmState == None
            || ! ForeignWindowRequests::getLongs (display, window, wmState, wmState, state) || state.empty())
            return false;
        if (state[0] == NormalState)
            return watchWindowManager (display, window) ? std::nullopt : std::optional<bool> (false);
        if (state[0] != IconicState)
            return false;
    }
    return true;
}

// The editor hears whether the host shows it once the framework is done with
// the event that may have changed it, unless the window manager is not done yet.
void lookAgain (const Follower& follower)
{
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (follower.window)] {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        for (auto& f : followers)
            if (safe != nullptr && f.window == safe.getComponent() && display != nullptr && f.shownChanged)
            {
                f.held = holdersOf (display, *f.window);
                if (const auto shown = hostShows (display, f.held))
                    f.shownChanged (*shown);
                return;
            }
    });
}

// A host's window that holds an editor's was unmapped, mapped or had its
// WM_STATE changed, or the window manager ended: every editor it holds, or
// every editor, looks again.
void hostWindowChanged (::Window window)
{
    for (const auto& follower : followers)
        if (window == watchedManager || std::find (follower.held.begin(), follower.held.end(), window) != follower.held.end())
            lookAgain (follower);
}

// Whether the event changed a window's WM_STATE, the atom looked up once per
// connection (the framework's display, which lives as long as the editors).
bool changesWindowState (::Display* display, const XEvent& event)
{
    static ::Display* knownDisplay = nullptr;
    static Atom wmState = None;
    if (event.type != PropertyNotify)
        return false;
    if (display != knownDisplay)
    {
        wmState = juce::X11Symbols::getInstance()->xInternAtom (display, "WM_STATE", True);
        knownDisplay = display;
    }
    return wmState != None && event.xproperty.atom == wmState;
}

// Our own destroying of a window takes its events out of the queue with the
// window's peer, so a DestroyNotify that still finds a peer came from outside.
void seeEvent (::Display* display, XEvent& event)
{
    if (event.type == DestroyNotify && event.xdestroywindow.event == event.xdestroywindow.window)
        forgetVanished (event.xdestroywindow.window);
    const bool managerEnded = event.type == DestroyNotify && event.xdestroywindow.window == watchedManager;
    if ((event.type == UnmapNotify || event.type == MapNotify || changesWindowState (display, event) || managerEnded)
        && ! followers.empty())
        hostWindowChanged (event.xany.window);
    if (managerEnded)
        watchedManager = 0;
}

void watchMappedWindows()
{
    FrameworkEvents::watch (&seeEvent);
    // The framework maps every window of its own through the checked map.
    ForeignWindowRequests::setBeforeMap (&markAsHosts);
}
} // namespace

void HostTransientWindows::setOwner (juce::Component& editorWindow, const juce::String& windowClass)
{
    HostWindowTies::set (&dialogTies);
    owners.erase (std::remove_if (owners.begin(), owners.end(), [&] (const Owner& o) { return o.window == &editorWindow; }),
                  owners.end());
    owners.push_back ({ &editorWindow, windowClass });
    watchMappedWindows();
}

void HostTransientWindows::followHostWindows (juce::Component& editorWindow, std::function<void (bool shown)> shownChanged)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return;
    followers.erase (
        std::remove_if (followers.begin(), followers.end(), [&] (const Follower& f) { return f.window == &editorWindow; }),
        followers.end());
    followers.push_back ({ &editorWindow, holdersOf (display, editorWindow), std::move (shownChanged) });
    watchMappedWindows();
}

void HostTransientWindows::forget (juce::Component& editorWindow)
{
    owners.erase (std::remove_if (owners.begin(), owners.end(), [&] (const Owner& o) { return o.window == &editorWindow; }),
                  owners.end());
    followers.erase (
        std::remove_if (followers.begin(), followers.end(), [&] (const Follower& f) { return f.window == &editorWindow; }),
        followers.end());
}
