#pragma once

#include "parameters/LayerParameterLayout.h"

#include <juce_events/juce_events.h>
#include <array>
#include <atomic>
#include <cstdint>

class Parameter;

// The 128 parameter slots a host sees. Each slot holds at most one
// automatable parameter (null marks an empty slot), a parameter sits in at
// most one slot, and the slot remembers the last value the host wrote.
//
// The slots, the parameter-to-slot map, the host values and the host-writing
// flags are atomic words that any thread reads without a lock, the audio
// thread among them when it changes a parameter itself; changes of the
// assignment take one lock, so they keep the two directions in step.
class HostParameterSlots
{
public:
    static constexpr int numSlots = 128;

    HostParameterSlots();

    static bool isSlot (int slot) noexcept { return slot >= 0 && slot < numSlots; }

    // The parameter in the slot; null for an empty slot or one out of range.
    Parameter* getParameter (int slot) const;
    // The slot that holds the parameter with this index, or -1.
    int getSlotOfParameter (int parameterIndex) const;

    // What an empty slot shows: "Parameter N" (N = slot + 1), the last host
    // value, and that value with eight decimals.
    static juce::String getEmptySlotName (int slot);
    juce::String getEmptySlotText (int slot) const;

    float getHostValue (int slot) const noexcept;
    void setHostValue (int slot, float value) noexcept;

    // Set while a host write is being applied to the slot's parameter, so the
    // resulting change is not echoed back to the host.
    bool isHostWriting (int slot) const noexcept;
    void setHostWriting (int slot, bool writing) noexcept;

    // Puts an automatable parameter into a slot (taking it out of any other
    // slot first) or, with null, empties the slot. Each returns true when any
    // slot's assignment changed, which is when the host should re-read its display.
    bool assign (int slot, Parameter* parameter);
    bool clear (int slot);
    bool clearAll();

    // A change message after every change of the assignment.
    juce::ChangeBroadcaster& getBroadcaster() noexcept { return broadcaster; }

    // Held while the assignment changes; readers never take it.
    const juce::CriticalSection& getLock() const noexcept { return lock; }

    // Parameters with an index below this (every global one and every layer
    // copy) find their slot in one read; any other by a search of the slots.
    static constexpr int numMappedIndices = LayerParameterLayout::allCopies.last + 1;

private:
    // With the lock held: empties the slot; the parameter it held, or null.
    Parameter* take (int slot);

    juce::CriticalSection lock;
    std::array<std::atomic<Parameter*>, numSlots> slots {};
    std::array<std::atomic<std::int16_t>, numMappedIndices> slotOfIndex;
    std::array<std::atomic<float>, numSlots> hostValues {};
    std::array<std::atomic<int>, numSlots> hostWriting {};
    juce::ChangeBroadcaster broadcaster;

    JUCE_DECLARE_NON_COPYABLE (HostParameterSlots)
};
