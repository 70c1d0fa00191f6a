#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Which MIDI events a buffer of bounded size keeps when more come than it
// holds, so that no burst leaves a note on, loses one the player holds or
// leaves a controller at an earlier value than the player's last. What must
// be kept comes first: what ends a sound (note-offs, the sustain pedal, All
// Sound Off, Reset All Controllers, All Notes Off), the note-ons of keys
// still down at the end or let go while the pedal may hold them, and the last
// value of every other controller, of pitch bend and of channel pressure;
// then the rest in time order. Should what must be kept not fit, each key
// keeps its last press and release, each controller, pitch bend and pressure
// its last state (the pedal with the moves that decide what it holds), and
// the events that have no state of their own the room left, in time order.
//
// Events are added one at a time, in any order of time, each in a time that
// does not grow with their number; select then fills a buffer once, in time order. Only short messages
// (three bytes at most) are kept: the note input has no use for the others.
// Its room is reserved when it is made, so it never allocates.
class MidiEventTriage
{
public:
    // The bytes one kept event takes in a juce::MidiBuffer at most: reserve
    // this times the most it keeps, and filling it never allocates.
    static constexpr int bytesPerEvent = (int) (sizeof (std::int32_t) + sizeof (std::uint16_t)) + 3;
    // A slot per key (channel * 128 + key), per controller (after the keys,
    // alike), and per channel for pitch bend and for channel pressure.
    static constexpr int numChannels = 16, numKeySlots = numChannels * 128, numControllerSlots = numChannels * 128;
    static constexpr int pitchBendSlots = numKeySlots + numControllerSlots, pressureSlots = pitchBendSlots + numChannels;
    static constexpr int numSlots = pressureSlots + numChannels;
    // The most that the last states take: a press and a release per key, a
    // state per controller, pitch bend and pressure, per channel the pedal's
    // last lift and the first press after it, and the first press after any lift.
    static constexpr int minCapacity = 2 * numKeySlots + numControllerSlots + 2 * numChannels + 2 * numChannels + 1;

    // Keeps at most max (capacity, minCapacity) events of those added.
    explicit MidiEventTriage (int capacity);

    static bool isShort (int numBytes) noexcept { return numBytes > 0 && numBytes <= 3; }

    // An event at a position of 0 or more; of events at one position, the
    // one added later is the later. Messages longer than three bytes are ignored.
    void add (const std::uint8_t* data, int numBytes, int position) noexcept;

    // Fills out (cleared first) with what it keeps of the events added since
    // it last selected, in time order, and forgets them all.
    void select (juce::MidiBuffer& out);
    // Forgets the events added, in time proportional to their number.
    void reset() noexcept;

private:
    // An event's place in time: its position, then the order it came in.
    using When = std::int64_t;
    static constexpr When never = -1;
    static When whenOf (int position, int number) noexcept { return ((When) position << 32) | (When) (std::uint32_t) number; }

    // An event with its bytes in one word (the first lowest, the length on
    // top), written and read whole.
    struct Event
    {
        When when = never;
        std::uint32_t message = 0;

        int byte (int i) const noexcept { return (int) (message >> (8 * i)) & 0xff; }
        int size() const noexcept { return (int) (message >> 24); }
        int channel() const noexcept { return byte (0) & 0x0f; }
    };
    static bool earlier (const Event& a, const Event& b) noexcept { return a.when < b.when; }

    // The earliest events offered, as many as it has room for.
    class Earliest
    {
    public:
        explicit Earliest (int room);
        void offer (const Event& e) noexcept;
        // Its events in time order (sorted once).
        std::span<const Event> inTimeOrder() noexcept;
        void clear() noexcept;

    private:
        std::vector<Event> events;
        int room;
        bool inOrder = true, isHeap = false;
    };

    // The pedal presses that may turn out to be the first after a lift: the
    // earliest of those after the latest lift known so far. Events come in
    // any order, so a lift that comes later may fall between them; of more
    // than it holds (out of time order alone) the earliest stay.
    class PressesAfterLift
    {
    public:
        void offer (const Event& e, When lift) noexcept;
        // The earliest press after the lift, or null.
        const Event* firstAfter (When lift) const noexcept;
        void clear() noexcept;

    private:
        static constexpr int room = 64;
        std::array<Event, room> presses {}; // a heap, the latest on top, once full
        int count = 0;
        When prunedAt = never;
    };

    static int slotOf (const Event& e) noexcept
    {
        const int channel = e.channel(), numBytes = e.size();
        switch (e.byte (0) & 0xf0)
        {
            case 0x80:
            case 0x90: return numBytes == 3 ? channel * 128 + (e.byte (1) & 0x7f) : -1;
            case 0xb0: return numBytes == 3 ? numKeySlots + channel * 128 + (e.byte (1) & 0x7f) : -1;
            case 0xe0: return numBytes == 3 ? pitchBendSlots + channel : -1;
            case 0xd0: return numBytes == 2 ? pressureSlots + channel : -1;
            default: return -1;
        }
    }
    static bool isNoteOn (const Event& e) noexcept { return e.size() == 3 && (e.byte (0) & 0xf0) == 0x90 && e.byte (2) != 0; }
    // A controller of which every event ends a sound: the pedal, 120, 121, 123.
    static bool isEndingController (int slot) noexcept;
    // A note-off (or note-on at velocity 0), or such a controller.
    static bool endsSound (const Event& e, int slot) noexcept
    {
        return slot < numKeySlots ? ! isNoteOn (e) : isEndingController (slot);
    }
    static int pedalSlot (int channel) noexcept { return numKeySlots + channel * 128 + 64; }

    // The note-on of a key, or a controller's, pitch bend's or pressure's value.
    void learnState (const Event& e, int slot) noexcept;
    // A move of the pedal, or controller 120, 121 or 123.
    void learnEndingController (const Event& e, int slot) noexcept;
    When liftOf (int channel) const noexcept { return juce::jmax (lastPedalUp[(size_t) channel].when, lastAllNotesOff); }
    // After the lifts are known: each channel's first press after its last
    // lift, and the first after the latest lift of all.
    void findFirstPresses() noexcept;
    // After the lifts are known: the note-on kept for a key slot, or never.
    When keptNoteOn (int slot) const noexcept;
    // Into chosen: everything that must be kept and the rest in the room left.
    void chooseAll (int needed);
    // Into chosen: the last states, and the stateless events in the room left.
    void chooseLastStates();

    const int capacity;
    int numAdded = 0, numEndings = 0;
    // The latest event of each slot and of each key its latest note-on; the
    // slots touched, so that forgetting them costs what they were.
    std::vector<Event> lastOf, lastNoteOnOf;
    std::vector<int> touched;
    // Every ending, while they fit; the earliest of the events that may be
    // dropped: of those with a state, and of those without.
    std::vector<Event> endings;
    Earliest withState, stateless;
    // Per channel the pedal's last lift; the latest All Notes Off (which
    // lifts every pedal) and the latest lift of all. Every move of the pedal
    // and All Notes Off while they fit; then, for the first press after a
    // lift, the presses after the lifts known so far.
    std::array<Event, numChannels> lastPedalUp {};
    When lastAllNotesOff = never, latestLift = never;
    std::vector<Event> pedalMoves;
    int numPedalMoves = 0;
    std::array<PressesAfterLift, numChannels> pressesAfterLift {};
    PressesAfterLift pressesAfterAnyLift;
    // While selecting: each channel's last lift and first press after it, the
    // first press after the latest lift, and what is kept.
    std::array<When, numChannels> lastLift {};
    std::array<Event, numChannels> firstPress {};
    Event firstPressAfterAnyLift;
    std::vector<Event> chosen;
};

// Inline: a burst brings it a million times a block.
inline void MidiEventTriage::add (const std::uint8_t* data, int numBytes, int position) noexcept
{
    if (! isShort (numBytes))
        return;
    Event e;
    e.when = whenOf (position, numAdded++);
    e.message = (std::uint32_t) numBytes << 24 | data[0];
    if (numBytes > 1)
        e.message |= (std::uint32_t) data[1] << 8;
    if (numBytes > 2)
        e.message |= (std::uint32_t) data[2] << 16;

    const int slot = slotOf (e);
    if (slot < 0)
    {
        stateless.offer (e);
        return;
    }
    auto& last = lastOf[(size_t) slot];
    if (last.when == never)
        touched.push_back (slot);
    if (e.when > last.when)
        last = e;
    if (! endsSound (e, slot))
    {
        learnState (e, slot);
        return;
    }
    if (numEndings++ < capacity)
        endings.push_back (e);
    if (slot >= numKeySlots)
        learnEndingController (e, slot);
}
