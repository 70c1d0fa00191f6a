#include "processor/HostParameterSlots.h"
#include "parameters/Parameter.h"

HostParameterSlots::HostParameterSlots()
{
    slots.insertMultiple (0, nullptr, numSlots);
    for (auto& v : hostValues)
        v.store (0.0f);
    for (auto& w : hostWriting)
        w.store (0);
}

Parameter* HostParameterSlots::getParameter (int slot) const
{
    if (! isSlot (slot))
        return nullptr;
    const juce::ScopedLock sl (slotsLock);
    return slots[slot];
}

int HostParameterSlots::getSlotOfParameter (int parameterIndex) const
{
    const juce::ScopedLock sl (mapLock);
    return slotOfParameter.contains (parameterIndex) ? slotOfParameter[parameterIndex] : -1;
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

bool HostParameterSlots::assign (int slot, Parameter* parameter)
{
    if (parameter == nullptr)
        return clear (slot);

    // Out of its old slot first, so a move to a slot out of range still
    // removes it from where it was.
    const int previous = getSlotOfParameter (parameter->getIndex());
    const bool moved = previous >= 0 && previous != slot && clear (previous);

    if (! parameter->isAutomatable() || ! isSlot (slot))
        return moved;

    Parameter* displaced = nullptr;
    {
        const juce::ScopedLock sl (slotsLock);
        displaced = slots[slot];
        if (displaced == parameter)
            return moved;
        slots.set (slot, parameter);
    }
    {
        const juce::ScopedLock sl (mapLock);
        if (displaced != nullptr)
            slotOfParameter.remove (displaced->getIndex());
        slotOfParameter.set (parameter->getIndex(), slot);
    }
    broadcaster.sendChangeMessage();
    return true;
}

bool HostParameterSlots::clear (int slot)
{
    if (! isSlot (slot))
        return false;

    Parameter* removed = nullptr;
    {
        const juce::ScopedLock sl (slotsLock);
        removed = slots[slot];
        if (removed == nullptr)
            return false;
        slots.set (slot, nullptr);
    }
    {
        const juce::ScopedLock sl (mapLock);
        slotOfParameter.remove (removed->getIndex());
    }
    broadcaster.sendChangeMessage();
    return true;
}

bool HostParameterSlots::clearAll()
{
    bool anyFilled = false;
    {
        const juce::ScopedLock sl (slotsLock);
        for (auto* parameter : slots)
            anyFilled = anyFilled || parameter != nullptr;
        slots.clearQuick();
        slots.insertMultiple (0, nullptr, numSlots);
    }
    {
        const juce::ScopedLock sl (mapLock);
        slotOfParameter.clear();
    }
    broadcaster.sendChangeMessage();
    return anyFilled;
}
