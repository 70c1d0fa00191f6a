#include "plugin/FrameworkEvents.h"
#include "plugin/ExitHook.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <algorithm>
#include <vector>

namespace
{
juce::X11Symbols::XNextEvent readEventOfTheXLibrary = nullptr;
std::vector<FrameworkEvents::Watcher> eventWatchers;

int readWatchedEvent (::Display* display, XEvent* event)
{
    const auto result = readEventOfTheXLibrary (display, event);
    // The watchers' objects may go with the exit, even while this thread
    // still reads the last event it was handed.
    if (ExitHook::hasBegun())
        return result;
    for (auto* watcher : eventWatchers)
        watcher (display, *event);
    return result;
}
} // namespace

void FrameworkEvents::watch (Watcher watcher)
{
    if (std::find (eventWatchers.begin(), eventWatchers.end(), watcher) == eventWatchers.end())
        eventWatchers.push_back (watcher);
    // The table is made anew when the framework loads the X library again.
    auto* x = juce::X11Symbols::getInstance();
    if (x->xNextEvent == &readWatchedEvent)
        return;
    readEventOfTheXLibrary = x->xNextEvent;
    x->xNextEvent = &readWatchedEvent;
}
