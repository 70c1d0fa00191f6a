/*
 * Keeps a table of host-visible slots and a reverse map from parameter index to slot in step.
 * Changes to the assignment run through assign, clear and clearAll, which take the lock, use take
 * to empty a slot and send the change message after the lock is released. Lookups read the atomics
 * without the lock, so they can meet a change halfway through. Host values and writing flags
 * belong to the slot number, so they stay when its parameter leaves.
 */
#include "processor/HostParameterSlots.h"
#include "parameters/Parameter.h"

HostParameterSlots::HostParameterSlots()
{
    // Slot 0 is a real slot, so "in no slot" has to be -1.
    for (auto& slot : slotOfIndex)
        slot.store (-1);
    for (auto& v : hostValues)
        v.store (0.0f);
    for (auto& w : hostWriting)
        w.store (0);
}

Parameter* HostParameterSlots::getParameter (int slot) const
{
    return isSlot (slot) ? slots[(size_t) slot].load (std::memory_order_acquire) : nullptr;
}

int HostParameterSlots::getSlotOfParameter (int parameterIndex) const
{
    if (parameterIndex >= 0 && parameterIndex < numMappedIndices)
        return slotOfIndex[(size_t) parameterIndex].load (std::memory_order_acquire);
    // An index outside the map costs up to 128 reads here.
    for (int slot = 0; slot < numSlots; ++slot)
        if (const auto* p = getParameter (slot); p != nullptr && p->getIndex() == parameterIndex)
            return slot;
    return -1;
}

juce::String HostParameterSlots::getEmptySlotName (int slot)
{
    return isSlot (slot) ? "Parameter " + juce::String (slot + 1) : juce::String();
}

juce::String HostParameterSlots::getEmptySlotText (int slot) const
{
    return isSlot (slot) ? juce::String (getHostValue (slot), 8) : juce::String();
}

float HostParameterSlots::getHostValue (int slot) const noexcept
{
    return isSlot (slot) ? hostValues[(size_t) slot].load() : 0.0f;
}

void HostParameterSlots::setHostValue (int slot, float value) noexcept
{
    if (isSlot (slot))
        hostValues[(size_t) slot].exchange (value);
}

bool HostParameterSlots::isHostWriting (int slot) const noexcept
{
    return isSlot (slot) && hostWriting[(size_t) slot].load() != 0;
}

void HostParameterSlots::setHostWriting (int slot, bool writing) noexcept
{
    if (isSlot (slot))
        hostWriting[(size_t) slot].exchange (writing ? 1 : 0);
}

Parameter* HostParameterSlots::take (int slot)
{
    // The caller holds the lock and has checked the range. The slot empties before its map entry,
    // so a reader may briefly be sent to a slot that is already null.
    auto* removed = slots[(size_t) slot].exchange (nullptr, std::memory_order_acq_rel);
    if (removed != nullptr && removed->getIndex() >= 0 && removed->getIndex() < numMappedIndices)
        slotOfIndex[(size_t) removed->getIndex()].store (-1, std::memory_order_release);
    return removed;
}

bool HostParameterSlots::assign (int slot, Parameter* parameter)
{
    if (parameter == nullptr)
        return clear (slot);

    bool changed = false;
    {
        const juce::ScopedLock sl (lock);
        // Out of its old slot first, so a move to a slot out of range still
        // removes it from where it was.
        const int previous = getSlotOfParameter (parameter->getIndex());
        if (previous >= 0 && previous != slot)
            changed = take (previous) != nullptr;

        // A parameter that is not automatable goes no further, though it has already left any
        // other slot.
        if (parameter->isAutomatable() && isSlot (slot) && getParameter (slot) != parameter)
        {
            take (slot);
            // The slot is filled before the map points to it, so a reader that sees the new entry
            // also finds the parameter.
            slots[(size_t) slot].store (parameter, std::memory_order_release);
            if (parameter->getIndex() >= 0 && parameter->getIndex() < numMappedIndices)
                slotOfIndex[(size_t) parameter->getIndex()].store ((std::int16_t) slot, std::memory_order_release);
            changed = true;
        }
    }
    if (changed)
        broadcaster.sendChangeMessage();
    return changed;
}

bool HostParameterSlots::clear (int slot)
{
    if (! isSlot (slot))
        return false;
    {
        const juce::ScopedLock sl (lock);
        if (take (slot) == nullptr)
            return false;
    }
    broadcaster.sendChangeMessage();
    return true;
}

bool HostParameterSlots::clearAll()
{
    bool anyFilled = false;
    {
        const juce::ScopedLock sl (lock);
        // take stands before the ||, or the loop would stop emptying slots after the first filled
        // one.
        for (int slot = 0; slot < numSlots; ++slot)
            anyFilled = take (slot) != nullptr || anyFilled;
    }
    broadcaster.sendChangeMessage();
    return anyFilled;
}
