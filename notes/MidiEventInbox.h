#pragma once

#include "notes/MidiBufferFill.h"
#include "notes/MidiEventTriage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <limits>
#include <mutex>

// The host's MIDI events gathered for the next block, from whatever thread
// sends them, in as many lists as it likes. Each list lands whole in one
// block: a block takes every list completed before it and nothing of one
// still coming, without ever waiting for the thread that sends it. Up to
// `room` events a block pass as they came; of more, the triage
// (MidiEventTriage) chooses as each list completes.
//
// A list is gathered on a side of its own, then published with the lists
// the block has not taken yet: while those wait, the list and they are
// merged onto a fresh side that replaces them in one atomic step, or, should
// the block take them meanwhile, the list alone is published. So what waits
// for the block is always whole, and the block takes it by swapping it out.
// A list costs its own events, and while the room is full also those kept
// for the block so far (at most maxEvents): the triage chooses again.
class MidiEventInbox
{
public:
    // The events a block passes on as they came.
    static constexpr int room = 4096;
    // The most a block takes: the room, or what the triage keeps of more.
    static constexpr int maxEvents = juce::jmax (room, MidiEventTriage::minCapacity);

    MidiEventInbox() = default;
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
    // Events in time order once published, and while being gathered the
    // events of one list as they came.
    struct Side
    {
        Side();
        void append (const juce::uint8* data, int numBytes, int position) noexcept;
        void clear() noexcept;

        juce::MidiBuffer events;
        int count = 0, lastPosition = 0;
        bool inOrder = true;
    };

    // A list being gathered, and two waiting lists' merge, beside the side
    // published and the one the block may still be reading.
    static constexpr int numSides = 4;
    static constexpr int none = -1;

    // Under adding: a side neither published nor read by the block, emptied.
    int claim() noexcept;
    void release (int side) noexcept { freeSides.fetch_or (1u << side, std::memory_order_release); }
    // Under adding: the side holds a list as it came, events of which beyond
    // the room went to the triage; it is left in time order.
    void finish (Side& side, bool triaged);
    // Under adding: what waits for the block, and into, merged in time order.
    void merge (const Side& waiting, const Side& list, Side& into);
    void publish (int list);

    std::array<Side, numSides> sides;
    // The side that waits for the block, or none; only add sets it.
    std::atomic<int> ready { none };
    std::atomic<unsigned> freeSides { (1u << numSides) - 1u };
    std::atomic<int> numSelections { 0 };

    // What the threads that add share.
    std::mutex adding;
    MidiEventTriage triage { room };
    MidiBufferSorter sorter { maxEvents };
};

template <typename ForEach>
void MidiEventInbox::add (ForEach&& forEach)
{
    const std::lock_guard<std::mutex> sl (adding);
    const int list = claim();
    Side& side = sides[(size_t) list];
    bool triaged = false;
    forEach ([&] (const juce::uint8* data, int numBytes, int position) {
        if (triaged)
            triage.add (data, numBytes, position);
        else if (side.count < room || ! MidiEventTriage::isShort (numBytes))
            side.append (data, numBytes, position);
        else
        {
            // One past the room: the triage takes over, from the list's first event.
            for (const auto meta : side.events)
                triage.add (meta.data, meta.numBytes, meta.samplePosition);
            triage.add (data, numBytes, position);
            triaged = true;
        }
    });
    finish (side, triaged);
    if (side.count == 0)
        release (list);
    else
        publish (list);
}
