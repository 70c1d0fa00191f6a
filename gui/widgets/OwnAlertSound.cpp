#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "gui/widgets/OwnAlertSound.h"
#include <cstdlib>
#include <poll.h>
#include <utility>
// Xlib's macros clash with the framework's headers: they come last.
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

void OwnAlertSound::play()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    // A server that hung up is left to the message loop, which marks the
    // connection broken: a request would have the X library tell the host.
    pollfd socket { ConnectionNumber (display), POLLRDHUP, 0 };
    if (poll (&socket, 1, 0) != 0)
        return;
    // Inside a host the X error handler is the host's: a failed bell comes
    // back to us on the XCB connection instead and is dropped.
    auto* connection = XGetXCBConnection (display);
    std::free (xcb_request_check (connection, xcb_bell_checked (connection, 0)));
    // Events read with the answer wait in XCB's queue: into the X library's,
    // where the message loop looks before it sleeps.
    juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAfterReading);
}

namespace
{
int holders = 0;
// No static object with a destructor: a host may exit with instances still
// open, and then nothing of ours may go while the framework still uses it.
juce::LookAndFeel* frameworkLook = nullptr;
} // namespace

FrameworkWindowsLook::FrameworkWindowsLook()
{
    if (holders++ > 0)
        return;
    frameworkLook = new WithOwnAlertSound<juce::LookAndFeel_V4>();
    juce::LookAndFeel::setDefaultLookAndFeel (frameworkLook);
}

FrameworkWindowsLook::~FrameworkWindowsLook()
{
    if (--holders > 0)
        return;
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == frameworkLook)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    delete std::exchange (frameworkLook, nullptr);
}
