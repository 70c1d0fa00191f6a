/*
 * Keeps the lock state in an atomic flag and passes changes on through the async updater, never by
 * calling listeners from inside the setter.
 */
#include "parameters/ParameterPadlock.h"

ParameterPadlock::ParameterPadlock() = default;

ParameterPadlock::~ParameterPadlock() { cancelPendingUpdate(); }

void ParameterPadlock::handleAsyncUpdate()
{
    listeners.call ([this] (Listener& l) { l.padlockChanged (this); });
}

void ParameterPadlock::setLocked (bool shouldBeLocked)
{
    // The exchange returns the old flag, so locking an already locked padlock triggers no update.
    if (locked.exchange (shouldBeLocked ? 1 : 0) != (shouldBeLocked ? 1 : 0))
        triggerAsyncUpdate();
}

void ParameterPadlock::toggleLocked()
{
    locked.fetch_xor (1);
    triggerAsyncUpdate();
}

void ParameterPadlock::addListener (Listener* listener) { listeners.add (listener); }
void ParameterPadlock::removeListener (Listener* listener) { listeners.remove (listener); }
