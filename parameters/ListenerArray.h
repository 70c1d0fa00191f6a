#pragma once

#include <juce_core/juce_core.h>

// A list of listener pointers (not owned) without duplicates or nulls, called
// from the last added to the first.
//
// The walk keeps its position in a local variable, so several threads may
// walk one list at the same time as long as nobody changes it meanwhile, and
// a listener may remove itself or others during its call: the position is
// pulled back inside the list before each call, so the walk never reads past
// the end.
template <class ListenerType>
class ListenerArray
{
public:
    void add (ListenerType* listener)
    {
        if (listener != nullptr)
            listeners.addIfNotAlreadyThere (listener);
    }

    void remove (ListenerType* listener)
    {
        if (listener != nullptr)
            listeners.removeFirstMatchingValue (listener);
    }

    bool contains (ListenerType* listener) const noexcept { return listeners.contains (listener); }
    int size() const noexcept { return listeners.size(); }
    bool isEmpty() const noexcept { return listeners.isEmpty(); }
    void clear() { listeners.clear(); }

    template <typename Callback>
    void call (Callback&& callback)
    {
        callChecked ([] { return false; }, callback);
    }

    // As call, but stops as soon as shouldStop() answers true after a call:
    // a listener may delete the object that owns this list, and then the walk
    // must not look at the list again.
    template <typename StopCheck, typename Callback>
    void callChecked (StopCheck&& shouldStop, Callback&& callback)
    {
        for (int position = listeners.size();;)
        {
            if (position <= 0)
                return;

            --position;

            if (position >= listeners.size())
            {
                position = listeners.size() - 1;

                if (position < 0)
                    return;
            }

            callback (*listeners.getUnchecked (position));

            if (shouldStop())
                return;
        }
    }

private:
    juce::Array<ListenerType*> listeners;
};
