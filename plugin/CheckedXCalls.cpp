/*
 * Swaps entries of the framework's X function table for wrappers that look at the connection
 * first. Each table member has its own instantiation of Checked, whose static pointer keeps the
 * function it replaced, so install has to run before call can forward.
 */
#include "plugin/CheckedXCalls.h"
#include "plugin/DisplayLoss.h"
#include "plugin/ExitHook.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <type_traits>
#include <utility>

namespace
{
// Exit is asked first: once it has begun, the display is not touched.
bool usable (::Display* display) { return ! ExitHook::hasBegun() && ! DisplayLoss::isLost (display); }

template <auto member, typename Function>
struct Checked;

// The X library's function behind one entry of the table, called only on a
// connection that still holds: the look comes before the call reads or writes.
template <auto member, typename Result, typename... Args>
struct Checked<member, Result (*) (::Display*, Args...)>
{
    static inline Result (*next) (::Display*, Args...) = nullptr;

    static Result call (::Display* display, Args... args)
    {
        // Output arguments stay unwritten here, so callers of xGetInputFocus must initialise
        // theirs.
        if (! usable (display))
            return Result();
        return next (display, args...);
    }

    static void install (juce::X11Symbols& x)
    {
        // Without this test a second install would store call in next, and call would recurse
        // without end.
        if (x.*member == &call)
            return;
        next = x.*member;
        x.*member = &call;
    }
};

template <auto member>
void check (juce::X11Symbols& x)
{
    Checked<member, std::remove_reference_t<decltype (std::declval<juce::X11Symbols&>().*member)>>::install (x);
}
} // namespace

void CheckedXCalls::installInFramework()
{
    auto* x = juce::X11Symbols::getInstance();
    check<&juce::X11Symbols::xPending> (*x);
    check<&juce::X11Symbols::xEventsQueued> (*x);
    check<&juce::X11Symbols::xFlush> (*x);
    check<&juce::X11Symbols::xSync> (*x);
    check<&juce::X11Symbols::xInternAtom> (*x);
    check<&juce::X11Symbols::xGetInputFocus> (*x);
    check<&juce::X11Symbols::xGetSelectionOwner> (*x);
    check<&juce::X11Symbols::xGetModifierMapping> (*x);
}
