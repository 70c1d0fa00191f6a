#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cstdint>

// Which MIDI events a buffer of bounded size keeps when more come than it
// holds, so that no burst leaves a note on or loses one the player holds.
// What must be kept comes first: what ends a sound (note-offs, the sustain
// pedal, All Sound Off, Reset All Controllers, All Notes Off) and the
// note-ons of keys still down at the end or let go while the pedal may hold
// them; then the rest in time order. Should what must be kept not fit, each
// key keeps its last press and release and each controller its last state
// (the pedal with the moves that decide what it holds). Only short messages
// (three bytes at most) are kept: the note input has no use for the others.
// Holds its tables inline, so it never allocates; one per buffer it fills.
class MidiEventTriage
{
public:
    // The bytes one kept event takes in a juce::MidiBuffer at most: reserve
    // this times the capacity, and filling it never allocates.
    static constexpr int bytesPerEvent = (int) (sizeof (std::int32_t) + sizeof (std::uint16_t)) + 3;
    // A slot per key (channel * 128 + key) and per channel's kept controller.
    static constexpr int numChannels = 16, numKeySlots = numChannels * 128, numControllerSlots = numChannels * 4;
    // The most that the last states take: a press and a release per key, a
    // state per controller, and per channel the pedal's last lift and the
    // first press after it, and the first press after any lift.
    static constexpr int minCapacity = 2 * numKeySlots + numControllerSlots + 2 * numChannels + 1;

    static bool isShort (int numBytes) noexcept { return numBytes > 0 && numBytes <= 3; }
    // A note-off (or note-on at velocity 0), the pedal, or controller 120, 121 or 123.
    static bool endsSound (const std::uint8_t* data, int numBytes) noexcept;

    // Fills out (cleared first) with at most max (capacity, minCapacity) of
    // the short events that forEach (visit) passes as visit (data, numBytes,
    // position), positions of 0 or more; forEach is walked four times and
    // must pass the same events each time. An event is later than another when its position is, or
    // when it comes later at the same position; out keeps that order.
    template <typename ForEach>
    void select (ForEach&& forEach, int capacity, juce::MidiBuffer& out);

private:
    // An event's place in time: its position, then the order it came in.
    using When = std::int64_t;
    static constexpr When never = -1;
    static When whenOf (int position, int number) noexcept { return ((When) position << 32) | (When) number; }

    static int slotOf (const std::uint8_t* data, int numBytes) noexcept;
    static bool isNoteOn (const std::uint8_t* data, int numBytes) noexcept
    {
        return numBytes == 3 && (data[0] & 0xf0) == 0x90 && data[2] != 0;
    }
    static bool isPedal (const std::uint8_t* data, int numBytes) noexcept
    {
        return numBytes == 3 && (data[0] & 0xf0) == 0xb0 && data[1] == 64;
    }
    static bool isAllNotesOff (const std::uint8_t* data, int numBytes) noexcept
    {
        return numBytes == 3 && (data[0] & 0xf0) == 0xb0 && data[1] == 123;
    }

    void learn (const std::uint8_t* data, int numBytes, When when) noexcept;
    void learnPedalPresses (const std::uint8_t* data, int numBytes, When when) noexcept;
    // After learn: which note-on of each key must be kept, and how many.
    int chooseNoteOns() noexcept;
    // Whether the event is one of the last states kept when not all fits.
    bool isLastState (const std::uint8_t* data, int numBytes, When when) const noexcept;
    // Whether the event is the note-on that chooseNoteOns kept for its key.
    bool isKeptNoteOn (const std::uint8_t* data, int numBytes, When when) const noexcept;

    // The latest event of each slot, and of each key its latest note-on and
    // the note-on kept with it.
    std::array<When, numKeySlots + numControllerSlots> lastEvent {};
    std::array<When, numKeySlots> lastNoteOn {}, keptNoteOn {};
    // Per channel: the pedal's last lift, the latest of it and of All Notes
    // Off (which lifts every pedal), and the first press after that; the
    // first press on any channel after the latest lift of all.
    std::array<When, numChannels> lastPedalUp {}, lastLift {}, firstPressAfterLift {};
    When lastAllNotesOff = never, latestLift = never, firstPressAfterAnyLift = never;
};

template <typename ForEach>
void MidiEventTriage::select (ForEach&& forEach, int capacity, juce::MidiBuffer& out)
{
    out.clear();
    capacity = juce::jmax (capacity, minCapacity);
    lastEvent.fill (never);
    lastNoteOn.fill (never);
    lastPedalUp.fill (never);
    lastAllNotesOff = never;
    firstPressAfterLift.fill (never);
    firstPressAfterAnyLift = never;

    // Each walk numbers the short events alike, so a number names one event.
    const auto walk = [&forEach] (auto&& visit) {
        int number = 0;
        forEach ([&] (const std::uint8_t* data, int numBytes, int position) {
            if (isShort (numBytes))
                visit (data, numBytes, whenOf (position, number++));
        });
    };

    int endings = 0;
    walk ([&] (const std::uint8_t* data, int numBytes, When when) {
        learn (data, numBytes, when);
        endings += endsSound (data, numBytes) ? 1 : 0;
    });
    for (int c = 0; c < numChannels; ++c)
        lastLift[(size_t) c] = juce::jmax (lastPedalUp[(size_t) c], lastAllNotesOff);
    latestLift = *std::max_element (lastLift.begin(), lastLift.end());
    walk ([this] (const std::uint8_t* data, int numBytes, When when) { learnPedalPresses (data, numBytes, when); });

    // When what must be kept does not fit, each key and controller keeps its
    // last state alone; the room left goes to the rest in time order.
    const int needed = endings + chooseNoteOns();
    const bool lastOnly = needed > capacity;
    int kept = needed;
    if (lastOnly)
    {
        kept = 0;
        walk ([&] (const std::uint8_t* data, int numBytes, When when) { kept += isLastState (data, numBytes, when) ? 1 : 0; });
    }
    int heldRoom = capacity - endings, restRoom = capacity - kept;
    walk ([&] (const std::uint8_t* data, int numBytes, When when) {
        bool keep = false;
        if (slotOf (data, numBytes) < 0)
            keep = restRoom-- > 0;
        else if (lastOnly)
            keep = isLastState (data, numBytes, when);
        else if (endsSound (data, numBytes))
            keep = true;
        else if (isKeptNoteOn (data, numBytes, when))
            keep = heldRoom-- > 0;
        else
            keep = restRoom-- > 0;
        if (keep)
            out.addEvent (data, numBytes, (int) (when >> 32));
    });
}
