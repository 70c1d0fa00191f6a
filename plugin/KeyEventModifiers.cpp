#include "plugin/KeyEventModifiers.h"
#include "plugin/FrameworkEvents.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// The state bit Alt sets, found as the framework finds it: the modifier that
// holds the left Alt key. Looked up again after the keyboard's map changes.
unsigned int altModifierMask = 0;
bool altModifierMaskKnown = false;

unsigned int findAltModifierMask (::Display* display)
{
    auto* x = juce::X11Symbols::getInstance();
    const auto altLeft = x->xKeysymToKeycode (display, XK_Alt_L);
    unsigned int mask = 0;
    if (altLeft == 0)
        return mask;
    if (auto* map = x->xGetModifierMapping (display))
    {
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int i = 0; i < map->max_keypermod; ++i)
                if (map->modifiermap[modifier * map->max_keypermod + i] == altLeft)
                    mask = 1u << modifier;
        x->xFreeModifiermap (map);
    }
    return mask;
}

// Xlib's event numbers; the framework's headers take the key events' names.
constexpr int xKeyPressEvent = 2, xKeyReleaseEvent = 3;

void readKeyEventModifiers (::Display* display, XEvent& event)
{
    if (event.type == MappingNotify)
        altModifierMaskKnown = false;
    if (event.type != xKeyPressEvent && event.type != xKeyReleaseEvent)
        return;
    if (! altModifierMaskKnown)
    {
        altModifierMask = findAltModifierMask (display);
        altModifierMaskKnown = true;
    }
    // The keys held before this one; a modifier key itself the framework
    // then adds or takes away as it reads the event.
    const auto state = event.xkey.state;
    int keys = 0;
    if ((state & ShiftMask) != 0)
        keys |= juce::ModifierKeys::shiftModifier;
    if ((state & ControlMask) != 0)
        keys |= juce::ModifierKeys::ctrlModifier;
    if ((state & altModifierMask) != 0)
        keys |= juce::ModifierKeys::altModifier;
    auto& modifiers = juce::ModifierKeys::currentModifiers;
    modifiers = modifiers.withOnlyMouseButtons().withFlags (keys);
}
} // namespace

void KeyEventModifiers::installInFramework() { FrameworkEvents::watch (&readKeyEventModifiers); }
