#pragma once

#include "notes/MidiBufferFill.h"
#include "notes/MidiEventTriage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// The host's MIDI events gathered for the next block, from whatever thread
// sends them, in as many lists as it likes. Up to `room` events pass as they
// came; of more, the triage (MidiEventTriage) chooses once, when the block
// takes them. No event costs more for the many that came before it, and a
// long list holds the lock the block takes for a short stretch of it at a
// time and lets a waiting block in: the block takes what was gathered by
// trading the side being filled for an empty one.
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
    // longer than three bytes are ignored.
    template <typename ForEach>
    void add (ForEach&& forEach);

    // The block's thread: everything added since it last took, in time order,
    // positions clamped into the block's numSamples, into out (cleared first;
    // with room for maxEvents, it never allocates).
    void take (juce::MidiBuffer& out, int numSamples);
    // Drops everything added; no block takes meanwhile.
    void clear();

    // How often the triage chose, for the tests.
    int getNumSelections() const noexcept { return numSelections; }

private:
    // One side: the events as they came while they fit, then the triage's.
    struct Side
    {
        Side();
        void add (const juce::uint8* data, int numBytes, int position) noexcept
        {
            if (triaged)
                triage.add (data, numBytes, position);
            else if (count < room)
                keep (data, numBytes, position);
            else
                overflow (data, numBytes, position);
        }
        void keep (const juce::uint8* data, int numBytes, int position) noexcept;
        // One past the room: the triage takes over, from the first event.
        void overflow (const juce::uint8* data, int numBytes, int position) noexcept;
        void clear() noexcept;

        juce::MidiBuffer events;
        int count = 0, lastPosition = 0;
        bool inOrder = true, triaged = false;
        MidiEventTriage triage { room };
    };

    // Events added between two chances for the block to take the lock.
    static constexpr int eventsPerLock = 256;

    juce::SpinLock lock;
    std::atomic<bool> blockWaits { false };
    std::array<Side, 2> sides;
    Side* filling = &sides[0]; // under the lock
    MidiBufferSorter sorter { maxEvents };
    int numSelections = 0;
};

template <typename ForEach>
void MidiEventInbox::add (ForEach&& forEach)
{
    lock.enter();
    Side* side = filling;
    int inStretch = 0;
    forEach ([&] (const juce::uint8* data, int numBytes, int position) {
        if (++inStretch == eventsPerLock)
        {
            lock.exit();
            while (blockWaits.load (std::memory_order_acquire))
                juce::Thread::yield();
            lock.enter();
            side = filling;
            inStretch = 0;
        }
        side->add (data, numBytes, position);
    });
    lock.exit();
}
