#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

// Which MIDI events a buffer of bounded size keeps when more come than it
// holds, so that no burst leaves a note on: what ends a sound (note-offs, the
// sustain pedal, All Sound Off, Reset All Controllers, All Notes Off) first,
// then the note-ons of keys still down at the end, then the rest in time
// order. Should even the first kind overflow, each key and controller keeps
// its last state alone. Only short messages (three bytes at most) are kept:
// the note input has no use for the others. Holds its tables inline, so it
// never allocates; one per buffer it fills.
class MidiEventTriage
{
public:
    // The bytes one kept event takes in a juce::MidiBuffer at most: reserve
    // this times the capacity, and filling it never allocates.
    static constexpr int bytesPerEvent = (int) (sizeof (std::int32_t) + sizeof (std::uint16_t)) + 3;
    // A slot per key (channel * 128 + key) and per channel's kept controller;
    // a buffer holds at least one event per slot.
    static constexpr int numKeySlots = 16 * 128, numControllerSlots = 16 * 4;
    static constexpr int minCapacity = numKeySlots + numControllerSlots;

    static bool isShort (int numBytes) noexcept { return numBytes > 0 && numBytes <= 3; }
    // A note-off (or note-on at velocity 0), the pedal, or controller 120, 121 or 123.
    static bool endsSound (const std::uint8_t* data, int numBytes) noexcept;

    // Fills out (cleared first) with at most capacity of the short events
    // that forEach (visit) passes as visit (data, numBytes, position), in
    // time order; forEach is walked three times and must pass the same
    // events each time. Earlier events come first at equal positions.
    template <typename ForEach>
    void select (ForEach&& forEach, int capacity, juce::MidiBuffer& out);

private:
    static int slotOf (const std::uint8_t* data, int numBytes) noexcept;
    static bool isNoteOn (const std::uint8_t* data, int numBytes) noexcept
    {
        return numBytes == 3 && (data[0] & 0xf0) == 0x90 && data[2] != 0;
    }

    // The number of the latest event of each slot, and its position.
    std::array<int, minCapacity> lastEvent {}, lastPosition {};
};

template <typename ForEach>
void MidiEventTriage::select (ForEach&& forEach, int capacity, juce::MidiBuffer& out)
{
    out.clear();
    capacity = juce::jmax (capacity, minCapacity);
    lastEvent.fill (-1);
    int number = 0, endings = 0;
    forEach ([&] (const std::uint8_t* data, int numBytes, int position) {
        if (! isShort (numBytes))
            return;
        if (const int slot = slotOf (data, numBytes);
            slot >= 0 && (lastEvent[(size_t) slot] < 0 || position >= lastPosition[(size_t) slot]))
        {
            lastEvent[(size_t) slot] = number;
            lastPosition[(size_t) slot] = position;
        }
        endings += endsSound (data, numBytes) ? 1 : 0;
        ++number;
    });
    const auto isLast = [this] (const std::uint8_t* data, int numBytes, int n) {
        const int slot = slotOf (data, numBytes);
        return slot >= 0 && lastEvent[(size_t) slot] == n;
    };

    // Too many endings for the room: each key and controller keeps its last.
    const bool lastOnly = endings > capacity;
    int kept = 0, heldKeys = 0;
    number = 0;
    forEach ([&] (const std::uint8_t* data, int numBytes, int) {
        if (! isShort (numBytes))
            return;
        const bool last = isLast (data, numBytes, number++);
        kept += endsSound (data, numBytes) && (last || ! lastOnly) ? 1 : 0;
        heldKeys += isNoteOn (data, numBytes) && last ? 1 : 0;
    });
    int heldRoom = juce::jmax (0, capacity - kept);
    int restRoom = juce::jmax (0, heldRoom - heldKeys);

    number = 0;
    forEach ([&] (const std::uint8_t* data, int numBytes, int position) {
        if (! isShort (numBytes))
            return;
        const bool last = isLast (data, numBytes, number++);
        bool keep = false;
        if (endsSound (data, numBytes))
            keep = last || ! lastOnly;
        else if (isNoteOn (data, numBytes) && last)
            keep = heldRoom-- > 0;
        else if (! (lastOnly && isNoteOn (data, numBytes)))
            keep = restRoom-- > 0;
        if (keep)
            out.addEvent (data, numBytes, position);
    });
}
