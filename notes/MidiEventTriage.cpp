#include "notes/MidiEventTriage.h"

namespace
{
// The kept controllers in the order of their slots; the pedal is the first.
constexpr int keptControllers[] = { 64, 120, 121, 123 };
} // namespace

int MidiEventTriage::slotOf (const std::uint8_t* data, int numBytes) noexcept
{
    if (numBytes != 3)
        return -1;
    const int kind = data[0] & 0xf0, channel = data[0] & 0x0f;
    if (kind == 0x80 || kind == 0x90)
        return channel * 128 + (data[1] & 0x7f);
    if (kind == 0xb0)
        for (int c = 0; c < 4; ++c)
            if (data[1] == keptControllers[c])
                return numKeySlots + channel * 4 + c;
    return -1;
}

bool MidiEventTriage::endsSound (const std::uint8_t* data, int numBytes) noexcept
{
    const int slot = slotOf (data, numBytes);
    return slot >= numKeySlots || (slot >= 0 && ! isNoteOn (data, numBytes));
}

void MidiEventTriage::learn (const std::uint8_t* data, int numBytes, When when) noexcept
{
    const int slot = slotOf (data, numBytes);
    if (slot < 0)
        return;
    auto& last = lastEvent[(size_t) slot];
    last = juce::jmax (last, when);
    if (isNoteOn (data, numBytes))
        lastNoteOn[(size_t) slot] = juce::jmax (lastNoteOn[(size_t) slot], when);
    else if (isPedal (data, numBytes) && data[2] < 64)
        lastPedalUp[(size_t) (data[0] & 0x0f)] = juce::jmax (lastPedalUp[(size_t) (data[0] & 0x0f)], when);
    else if (isAllNotesOff (data, numBytes))
        lastAllNotesOff = juce::jmax (lastAllNotesOff, when);
}

void MidiEventTriage::learnPedalPresses (const std::uint8_t* data, int numBytes, When when) noexcept
{
    if (! isPedal (data, numBytes) || data[2] < 64)
        return;
    const auto firstAfter = [when] (When& first, When lift) {
        if (when > lift && (first == never || when < first))
            first = when;
    };
    const auto channel = (size_t) (data[0] & 0x0f);
    firstAfter (firstPressAfterLift[channel], lastLift[channel]);
    firstAfter (firstPressAfterAnyLift, latestLift);
}

int MidiEventTriage::chooseNoteOns() noexcept
{
    int count = 0;
    for (int slot = 0; slot < numKeySlots; ++slot)
    {
        const When on = lastNoteOn[(size_t) slot];
        // A key still down keeps its press; one let go after its channel's
        // pedal was last lifted keeps it too, for the pedal may hold it.
        const bool keep =
            on != never && (lastEvent[(size_t) slot] == on || lastEvent[(size_t) slot] > lastLift[(size_t) (slot / 128)]);
        keptNoteOn[(size_t) slot] = keep ? on : never;
        count += keep ? 1 : 0;
    }
    return count;
}

bool MidiEventTriage::isLastState (const std::uint8_t* data, int numBytes, When when) const noexcept
{
    const int slot = slotOf (data, numBytes);
    if (slot < 0)
        return false;
    if (when == lastEvent[(size_t) slot])
        return true;
    if (slot < numKeySlots)
        return when == keptNoteOn[(size_t) slot];
    // After the pedal's last lift its first press decides what it holds.
    const auto channel = (size_t) (data[0] & 0x0f);
    return isPedal (data, numBytes)
           && (when == lastPedalUp[channel] || when == firstPressAfterLift[channel] || when == firstPressAfterAnyLift);
}

bool MidiEventTriage::isKeptNoteOn (const std::uint8_t* data, int numBytes, When when) const noexcept
{
    const int slot = slotOf (data, numBytes);
    return slot >= 0 && slot < numKeySlots && when == keptNoteOn[(size_t) slot];
}
