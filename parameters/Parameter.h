#pragma once

#include "parameters/DeferredNotices.h"
#include "parameters/ListenerArray.h"
#include <juce_events/juce_events.h>
#include <atomic>

// One named, numbered setting. The value belongs to the subclass and is one
// atomic word (a StringParameter's text has a lock of its own), so every
// thread may get and set it without a lock.
//
// Setting a different value with notify calls the synchronous listeners at
// once on the setting thread and, later, the asynchronous listeners once on
// the message thread, however many changes happened in between. Setting the
// value the parameter already holds does nothing at all. Inside a thread's
// DeferredNotices scope the asynchronous notice waits in that queue instead.
class Parameter : public juce::AsyncUpdater, private DeferredNotices::Notice
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void parameterChanged (Parameter* parameter) = 0;
        virtual void parameterChangeGestureBegin (Parameter*) {}
        virtual void parameterChangeGestureEnd (Parameter*) {}
    };

    Parameter (int index, const juce::String& name);
    ~Parameter() override;

    // Calls the asynchronous listeners.
    void handleAsyncUpdate() override;

    // A copy of the same class, range, value and automatable flag under
    // another index and name, with empty listener lists; nobody is told.
    // The caller owns the copy.
    virtual Parameter* clone (int newIndex, const juce::String& newName) const = 0;

    virtual float getFloatValue() const = 0;
    virtual float getNormalisedValue() const = 0;
    virtual int getIntValue() const = 0;
    virtual bool getBoolValue() const = 0;
    // The stored text form that presets, the host state and the settings use.
    virtual juce::String getTextValue() const = 0;

    virtual void setFloatValue (float value, bool notify) = 0;
    virtual void setNormalisedValue (float value, bool notify) = 0;
    virtual void setIntValue (int value, bool notify) = 0;
    virtual void setBoolValue (bool value, bool notify) = 0;
    virtual void setTextValue (const juce::String& text, bool notify) = 0;
    // Takes the value of another parameter (never null) through the getter
    // that suits this type.
    virtual void setValueFrom (const Parameter* other, bool notify) = 0;

    int getIndex() const noexcept { return parameterIndex; }
    const juce::String& getName() const noexcept { return parameterName; }
    bool isAutomatable() const noexcept { return automatable.load (std::memory_order_relaxed); }
    void setAutomatable (bool shouldBeAutomatable) noexcept
    {
        automatable.store (shouldBeAutomatable, std::memory_order_relaxed);
    }

    // Null and listeners already present are ignored. The synchronous lists
    // are joined before other threads set values; the asynchronous lists
    // only on the message thread.
    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    void addAsyncListener (Listener* listener);
    void removeAsyncListener (Listener* listener);

    // Calls parameterChanged on every synchronous listener, last added first.
    void notifyListeners();

    // A control calls these when the user starts and ends a drag of this
    // parameter; they go to the synchronous listeners, last added first.
    void notifyGestureBegin();
    void notifyGestureEnd();

protected:
    // After a changed value was stored: with notify, the synchronous
    // listeners now and the asynchronous ones later.
    void valueChanged (bool notify);

    // DeferredNotices::Notice: the queued notice posts the update.
    void deliverNotice() override { triggerAsyncUpdate(); }

    // Copies the automatable flag onto a fresh clone.
    void copyFlagsTo (Parameter& copy) const noexcept;

private:
    const int parameterIndex;
    const juce::String parameterName;
    std::atomic<bool> automatable { false };
    ListenerArray<Listener> listeners;
    ListenerArray<Listener> asyncListeners;

    JUCE_DECLARE_NON_COPYABLE (Parameter)
};
