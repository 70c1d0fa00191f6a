/*
 * Delivers a parameter's changes to two lists of listeners: one is called at once on the thread
 * that made the change, the other later through an asynchronous update. valueChanged starts both,
 * while gesture notices go to the direct list alone.
 */
#include "parameters/Parameter.h"

Parameter::Parameter (int index, const juce::String& name) : parameterIndex (index), parameterName (name) {}

// A pending update must not reach an object that is gone.
Parameter::~Parameter() { cancelPendingUpdate(); }

void Parameter::handleAsyncUpdate()
{
    // Listeners get the parameter, not a value, so they read what it holds at delivery.
    asyncListeners.call ([this] (Listener& l) { l.parameterChanged (this); });
}

void Parameter::addListener (Listener* listener) { listeners.add (listener); }
void Parameter::removeListener (Listener* listener) { listeners.remove (listener); }
void Parameter::addAsyncListener (Listener* listener) { asyncListeners.add (listener); }
void Parameter::removeAsyncListener (Listener* listener) { asyncListeners.remove (listener); }

void Parameter::notifyListeners()
{
    listeners.call ([this] (Listener& l) { l.parameterChanged (this); });
}

void Parameter::notifyGestureBegin()
{
    listeners.call ([this] (Listener& l) { l.parameterChangeGestureBegin (this); });
}

void Parameter::notifyGestureEnd()
{
    listeners.call ([this] (Listener& l) { l.parameterChangeGestureEnd (this); });
}

void Parameter::valueChanged (bool notify)
{
    // A silent change skips the asynchronous listeners as well.
    if (! notify)
        return;

    notifyListeners();
    // The audio callback leaves the notice where the message thread fetches it.
    // Posts one message while none is pending; later changes ride along.
    if (! DeferredNotices::postOnThisThread (*this))
        triggerAsyncUpdate();
}

void Parameter::copyFlagsTo (Parameter& copy) const noexcept { copy.setAutomatable (isAutomatable()); }
