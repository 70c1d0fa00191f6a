#include "notes/MidiEventInbox.h"

MidiEventInbox::Side::Side() { events.ensureSize ((size_t) (maxEvents * MidiEventTriage::bytesPerEvent)); }

void MidiEventInbox::Side::append (const juce::uint8* data, int numBytes, int position) noexcept
{
    if (! MidiEventTriage::isShort (numBytes))
        return;
    MidiBufferFill::append (events, data, numBytes, position);
    inOrder = inOrder && position >= lastPosition;
    lastPosition = position;
    ++count;
}

void MidiEventInbox::Side::clear() noexcept
{
    events.clear();
    count = lastPosition = 0;
    inOrder = true;
}

int MidiEventInbox::claim() noexcept
{
    // Of the four sides the adding thread holds two at most, one waits and
    // the block reads one: one is always free.
    const unsigned available = freeSides.load (std::memory_order_acquire);
    jassert (available != 0);
    const int side = __builtin_ctz (available);
    freeSides.fetch_and (~(1u << side), std::memory_order_acq_rel);
    sides[(size_t) side].clear();
    return side;
}

void MidiEventInbox::finish (Side& side, bool triaged)
{
    if (triaged)
    {
        triage.select (side.events);
        side.count = side.events.getNumEvents();
        side.inOrder = true;
        numSelections.fetch_add (1, std::memory_order_relaxed);
    }
    else if (! side.inOrder)
    {
        sorter.sort (side.events);
        side.inOrder = true;
    }
}

void MidiEventInbox::merge (const Side& waiting, const Side& list, Side& into)
{
    if (waiting.count + list.count <= room)
    {
        // Both in time order: the waiting lists' events come first at a position.
        auto from = waiting.events.cbegin();
        for (const auto meta : list.events)
        {
            MidiBufferFill::appendUpTo (into.events, from, waiting.events.cend(), meta.samplePosition);
            MidiBufferFill::append (into.events, meta.data, meta.numBytes, meta.samplePosition);
        }
        MidiBufferFill::appendUpTo (into.events, from, waiting.events.cend(), std::numeric_limits<int>::max());
        into.count = waiting.count + list.count;
        return;
    }
    for (const auto* side : { &waiting, &list })
        for (const auto meta : side->events)
            triage.add (meta.data, meta.numBytes, meta.samplePosition);
    finish (into, true);
}

void MidiEventInbox::publish (int list)
{
    // The merge's side is claimed before the waiting one is read, so it can
    // be none the block has let go of meanwhile.
    const int merged = claim();
    int waiting = ready.load (std::memory_order_acquire);
    if (waiting != none)
    {
        merge (sides[(size_t) waiting], sides[(size_t) list], sides[(size_t) merged]);
        if (ready.compare_exchange_strong (waiting, merged, std::memory_order_acq_rel))
        {
            release (waiting);
            release (list);
            return;
        }
        // The block took the waiting lists while they were merged.
    }
    release (merged);
    ready.store (list, std::memory_order_release);
}

void MidiEventInbox::take (juce::MidiBuffer& out, int numSamples)
{
    out.clear();
    const int taken = ready.exchange (none, std::memory_order_acq_rel);
    if (taken == none)
        return;
    const int lastSample = juce::jmax (0, numSamples - 1);
    for (const auto meta : sides[(size_t) taken].events)
        MidiBufferFill::append (out, meta.data, meta.numBytes, juce::jmin (lastSample, meta.samplePosition));
    release (taken);
}

void MidiEventInbox::clear()
{
    if (const int dropped = ready.exchange (none, std::memory_order_acq_rel); dropped != none)
        release (dropped);
}
