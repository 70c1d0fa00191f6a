#include "plugin/EditorWindow.h"
#include "plugin/CheckedXCalls.h"
#include "plugin/DisplayLoss.h"
#include "plugin/ForeignWindowRequests.h"
#include "plugin/KeyEventModifiers.h"
#include "plugin/HostTransientWindows.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

EditorWindow::EditorWindow (std::unique_ptr<juce::AudioProcessorEditor> ed) : editor (std::move (ed))
{
    setOpaque (true);
    if (editor != nullptr)
    {
        addAndMakeVisible (*editor);
        editor->setTopLeftPosition (0, 0);
        setSize (juce::jmax (1, editor->getWidth()), juce::jmax (1, editor->getHeight()));
        editor->addComponentListener (this);
    }
    addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

EditorWindow::~EditorWindow()
{
    HostTransientWindows::forget (*this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    removeMouseListener (this);
    stopWatchingWindowSystem();
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        // The processor names the editor it made as its active one: it is told
        // before the editor goes, as the framework asks of whoever deletes it.
        editor->processor.editorBeingDeleted (editor.get());
    }
    // The editor goes first, while its peer (our window) still exists.
    editor.reset();
    if (isOnDesktop())
        removeFromDesktop();
}

void EditorWindow::paint (juce::Graphics& g)
{
    // An opaque window has nothing drawn beneath it: whatever the editor leaves
    // uncovered is black, as the window's cleared image always showed it.
    g.fillAll (juce::Colours::black);
}

namespace
{
// The framework paints a window's pending repaints on a timer at its display's
// refresh rate, waking its timer thread and the message thread each time even
// when nothing is to be painted. Our editor paints from its own refresh
// (BasePluginEditor), so the windows made after this get no paint timer: the
// framework starts it at the rate rounded to whole hertz, and stops it for a
// rate below one.
void stopFrameworkPaintClock()
{
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    for (auto& display : displays.displays)
        display.verticalFrequencyHz = -1.0;
}

// The X connection again, under a higher number: the message loop calls the
// callbacks of a wait in the order of their descriptors, so one on this copy
// runs after the framework has handled what arrived on the connection.
int watchAfterDisplayConnection()
{
    auto* x = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = x != nullptr ? x->getDisplay() : nullptr;
    if (display == nullptr)
        return -1;
    const int connection = juce::X11Symbols::getInstance()->xConnectionNumber (display);
    return connection >= 0 ? fcntl (connection, F_DUPFD_CLOEXEC, connection + 1) : -1;
}
} // namespace

void EditorWindow::attachTo (void* hostWindowHandle)
{
    if (auto* x = juce::XWindowSystem::getInstance())
        DisplayLoss::guard (x->getDisplay());
    CheckedXCalls::installInFramework();
    setVisible (false);
    stopFrameworkPaintClock();
    ForeignWindowRequests::installInFramework();
    KeyEventModifiers::installInFramework();
    addToDesktop (0, hostWindowHandle);
    watchWindowSystem();

    // The framework creates our window as a child of the host's; reparenting
    // again and flushing makes sure the X server knows before the host starts
    // to move or resize it right after the open call returns.
    if (auto* peer = getPeer())
    {
        auto* x = juce::XWindowSystem::getInstance();
        if (auto* display = x->getDisplay())
        {
            auto* symbols = juce::X11Symbols::getInstance();
            symbols->xReparentWindow (display, (::Window) peer->getNativeHandle(),
                                      (::Window) (juce::pointer_sized_uint) hostWindowHandle, 0, 0);
            symbols->xFlush (display);
        }
    }
    setTopLeftPosition (0, 0);
    setVisible (true);
    attached = true;
    hostWindow = (unsigned long) (juce::pointer_sized_uint) hostWindowHandle;
    selectKeyEvents (false);
    rememberHostFocus();
    claimNewWindows();
    HostTransientWindows::followHostWindows (*this, [this] (bool shown) { showWithHost (shown); });
}

// Hidden while the host hides its window without closing the editor: the
// windows the editor opened go with it (they watch its window), and none is
// left on the screen to take keys meant for an editor no one sees.
void EditorWindow::showWithHost (bool shown)
{
    if (attached && shown != isVisible())
        setVisible (shown);
}

void EditorWindow::watchWindowSystem()
{
    if (displayWatch >= 0)
        return;
    displayWatch = watchAfterDisplayConnection();
    if (displayWatch < 0)
        return;
    // What the window system asks for (an area uncovered, a blit finished
    // while more waited) is painted as it arrives; the editor's refresh
    // paints what its widgets ask, and may be asleep meanwhile.
    juce::LinuxEventLoop::registerFdCallback (displayWatch, [this] (int) {
        auto* x = juce::XWindowSystem::getInstanceWithoutCreating();
        if (DisplayLoss::isLost (x != nullptr ? x->getDisplay() : nullptr))
            return loseWindowSystem();
        if (auto* peer = getPeer())
            peer->performAnyPendingRepaintsNow();
    });
}

void EditorWindow::stopWatchingWindowSystem()
{
    if (displayWatch < 0)
        return;
    juce::LinuxEventLoop::unregisterFdCallback (displayWatch);
    close (std::exchange (displayWatch, -1));
}

// The X server has gone, or closed our connection: the editor's refresh and
// tooltips stop, and the windows it opened go as they go when the host hides
// it. The host, which keeps the instance, closes the editor in its own time.
void EditorWindow::loseWindowSystem()
{
    stopWatchingWindowSystem();
    if (editor != nullptr)
        editor->setVisible (false);
    setVisible (false);
}

void EditorWindow::componentMovedOrResized (juce::Component& c, bool, bool wasResized)
{
    if (! wasResized || &c != editor.get())
        return;
    setSize (juce::jmax (1, editor->getWidth()), juce::jmax (1, editor->getHeight()));
    if (attached && onEditorResized)
        onEditorResized (getWidth(), getHeight());
}

void EditorWindow::mouseEnter (const juce::MouseEvent&) { rememberHostFocus(); }

void EditorWindow::mouseDown (const juce::MouseEvent&) { claimNewWindows(); }

void EditorWindow::claimNewWindows()
{
    if (attached && editor != nullptr)
        HostTransientWindows::setOwner (*this, editor->processor.getName());
}

void EditorWindow::mouseUp (const juce::MouseEvent&) { followKeyboardHolder(); }

// Called as the focus enters or leaves the editor, before the next event is
// read: a text field starting its edit gets the keys typed right after the click.
void EditorWindow::focusOfChildComponentChanged (FocusChangeType) { followKeyboardHolder(); }

void EditorWindow::globalFocusChanged (juce::Component*) { followKeyboardHolder(); }

namespace
{
// A text field being edited: the framework's text editors and the name
// displays present themselves as editable text, and hold the focus only while edited.
bool isEditingText (juce::Component& c)
{
    auto* handler = c.getAccessibilityHandler();
    return handler != nullptr && handler->getRole() == juce::AccessibilityRole::editableText;
}
} // namespace

void EditorWindow::followKeyboardHolder()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && isParentOf (focused) && ! isEditingText (*focused))
    {
        // A click on a control (or on an empty spot, for which the framework
        // looks for a taker) must leave no key to it: Space or Return would press it.
        focused->giveAwayKeyboardFocus();
        return; // the focus loss comes back here
    }
    const bool editing = focused != nullptr && isParentOf (focused);
    selectKeyEvents (editing);
    if (! editing)
        returnKeyboardToHost();
}

void EditorWindow::selectKeyEvents (bool wanted)
{
    auto* peer = getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || display == nullptr || wanted == keysSelected)
        return;
    auto* symbols = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto window = (::Window) peer->getNativeHandle();
    XWindowAttributes attributes {};
    if (symbols->xGetWindowAttributes (display, window, &attributes) == 0)
        return;
    constexpr long keys = KeyPressMask | KeyReleaseMask;
    symbols->xSelectInput (display, window, wanted ? attributes.your_event_mask | keys : attributes.your_event_mask & ~keys);
    symbols->xFlush (display);
    keysSelected = wanted;
}

namespace
{
// Whether the window is ours or lies inside ours: asked by walking up from it
// with checked requests, as it may be the host's and be destroyed meanwhile.
bool isWithin (::Display* display, ::Window ours, ::Window window)
{
    if (window == PointerRoot || window == None)
        return false;
    for (int depth = 0; depth < 64; ++depth)
    {
        if (window == ours)
            return true;
        ::Window parent = 0, root = 0;
        if (! ForeignWindowRequests::queryParent (display, window, parent, root) || parent == root || parent == 0)
            return false;
        window = parent;
    }
    return false;
}
} // namespace

void EditorWindow::rememberHostFocus()
{
    auto* peer = getPeer();
    auto* x = juce::XWindowSystem::getInstance();
    auto* display = x->getDisplay();
    if (peer == nullptr || display == nullptr)
        return;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window focused = 0;
    int revert = 0;
    juce::X11Symbols::getInstance()->xGetInputFocus (display, &focused, &revert);
    if (isWithin (display, (::Window) peer->getNativeHandle(), focused))
        return;
    hostFocus = focused;
    hostFocusRevert = revert;
    hostFocusKnown = true;
}

void EditorWindow::returnKeyboardToHost()
{
    auto* peer = getPeer();
    auto* x = juce::XWindowSystem::getInstance();
    auto* display = x->getDisplay();
    if (peer == nullptr || display == nullptr || ! attached)
        return;
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && isParentOf (focused))
        return;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window focused = 0;
    int focusRevert = 0;
    juce::X11Symbols::getInstance()->xGetInputFocus (display, &focused, &focusRevert);
    if (! isWithin (display, (::Window) peer->getNativeHandle(), focused))
        return;
    // The window that had the focus may have gone since, or go right now: a
    // refused hand-back falls back on the host's window that holds ours.
    const auto target = (::Window) hostFocus;
    const bool notAWindow = target == PointerRoot || target == None;
    if (hostFocusKnown && (notAWindow || ForeignWindowRequests::isViewable (display, target))
        && ForeignWindowRequests::setInputFocus (display, target, hostFocusRevert, CurrentTime))
        return;
    ForeignWindowRequests::setInputFocus (display, (::Window) hostWindow, RevertToParent, CurrentTime);
}
