#pragma once

#include "notes/MidiBufferFill.h"
#include "notes/MidiEventTriage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// The host's MIDI events gathered for the next block, from whatever thread
// sends them, in as many lists as it likes. Each list lands whole in one
// block: a block takes every list completed before it and nothing of one
// still coming, and never waits for the thread that sends. Up to `room`
// events a block pass as they came; of more, the triage (MidiEventTriage)
// chooses on the sending thread, once for each room's worth of events.
//
// What waits for the block is a base, the triage's choice in time order, and
// a tail of whole lists as they came, named with the tail's length in one
// atomic word. A list is gathered on a side of its own, then written past the
// tail's end and made part of it by moving the end; should the block have
// swapped out what waited meanwhile, the list starts a tail of its own.
// When the tail's room is full, base, tail and list go through the triage
// onto a new base that replaces them in one step.
class MidiEventInbox
{
public:
    // The events a block passes on as they came.
    static constexpr int room = 4096;
    // The most a block takes: the room, or what the triage keeps of more.
    static constexpr int maxEvents = juce::jmax (room, MidiEventTriage::minCapacity);

    MidiEventInbox();
    MidiEventInbox (const MidiEventInbox&) = delete;
    MidiEventInbox& operator= (const MidiEventInbox&) = delete;

    // Any thread: the events forEach passes as visit (data, numBytes,
    // position), positions of 0 or more, after those added before. Messages
    // longer than three bytes are ignored. Threads adding at once wait for
    // one another; the block never waits for them.
    template <typename ForEach>
    void add (ForEach&& forEach);

    // The block's thread, never waiting: every list completed so far, in time
    // order, those at one position in the order they came, positions clamped
    // into the block's numSamples, into out (cleared first; with room for
    // maxEvents, it never allocates).
    void take (juce::MidiBuffer& out, int numSamples);
    // Any thread, never waiting: drops the lists completed so far.
    void clear();

    // How often the triage chose, for the tests.
    int getNumSelections() const noexcept { return numSelections.load (std::memory_order_relaxed); }

private:
    // A short message as it came, in eight bytes.
    struct Event
    {
        int position = 0;
        std::array<juce::uint8, 3> bytes {};
        juce::uint8 size = 0;
    };
    // Room for a block's events: while the block may read a side, it reads
    // only what was written before it was named, and nothing is written there.
    struct Side
    {
        Side() : events ((size_t) maxEvents) {}
        void append (const juce::uint8* data, int numBytes, int position) noexcept;

        std::vector<Event> events;
        int count = 0;
        bool triaged = false;
    };

    // What waits: base and tail sides (one more than their index, 0 for
    // none) and the tail's length, in one word; 0 when nothing waits.
    struct Waiting
    {
        int base = -1, tail = -1, tailCount = 0;

        static Waiting of (std::uint32_t word) noexcept;
        std::uint32_t word() const noexcept;
    };

    // A list being gathered and a fresh tail or base beside two that wait
    // and two the block may still be reading.
    static constexpr int numSides = 6;

    // Under adding: a side neither waiting nor read by the block, emptied.
    int claim() noexcept;
    void release (int side) noexcept
    {
        if (side >= 0)
            freeSides.fetch_or (1u << side, std::memory_order_release);
    }
    // Under adding: a side's first count events to the triage (none for -1).
    void feedTriage (int side, int count) noexcept;
    // Under adding: one past the room, the list so far goes to the triage.
    void startTriage (int list) noexcept;
    // Under adding: the triage's choice onto the side, in time order.
    void select (Side& side);
    // Under adding: the list joins what waits for the block.
    void publish (int list);
    // Each false when the block took what waited meanwhile.
    bool appendToTail (std::uint32_t word, const Waiting& waiting, int list, int spare);
    bool triageAll (std::uint32_t word, const Waiting& waiting, int list, int spare);
    int tailRoom (const Waiting& waiting) const noexcept
    {
        return waiting.base < 0 ? room : maxEvents - sides[(size_t) waiting.base].count;
    }

    std::array<Side, numSides> sides;
    std::atomic<std::uint32_t> ready { 0 };
    std::atomic<unsigned> freeSides { (1u << numSides) - 1u };
    std::atomic<int> numSelections { 0 };

    // What the threads that add share.
    std::mutex adding;
    MidiEventTriage triage { room };
    juce::MidiBuffer chosen;
    // The block's own: what it took, put in time order.
    juce::MidiBuffer taken;
    MidiBufferSorter sorter { maxEvents };
};

template <typename ForEach>
void MidiEventInbox::add (ForEach&& forEach)
{
    const std::lock_guard<std::mutex> sl (adding);
    const int list = claim();
    Side& side = sides[(size_t) list];
    forEach ([&] (const juce::uint8* data, int numBytes, int position) {
        if (side.triaged)
            triage.add (data, numBytes, position);
        else if (side.count < room || ! MidiEventTriage::isShort (numBytes))
            side.append (data, numBytes, position);
        else
        {
            startTriage (list);
            triage.add (data, numBytes, position);
        }
    });
    if (side.triaged)
        select (side);
    if (side.count == 0)
        release (list);
    else
        publish (list);
}
