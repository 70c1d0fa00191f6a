#include "notes/MidiEventInbox.h"

MidiEventInbox::Side::Side() { events.ensureSize ((size_t) (maxEvents * MidiEventTriage::bytesPerEvent)); }

void MidiEventInbox::Side::keep (const juce::uint8* data, int numBytes, int position) noexcept
{
    if (! MidiEventTriage::isShort (numBytes))
        return;
    MidiBufferFill::append (events, data, numBytes, position);
    inOrder = inOrder && position >= lastPosition;
    lastPosition = position;
    ++count;
}

void MidiEventInbox::Side::overflow (const juce::uint8* data, int numBytes, int position) noexcept
{
    for (const auto meta : events)
        triage.add (meta.data, meta.numBytes, meta.samplePosition);
    events.clear();
    triaged = true;
    triage.add (data, numBytes, position);
}

void MidiEventInbox::Side::clear() noexcept
{
    events.clear();
    count = lastPosition = 0;
    inOrder = true;
    if (triaged)
        triage.reset();
    triaged = false;
}

void MidiEventInbox::take (juce::MidiBuffer& out, int numSamples)
{
    Side* taken = nullptr;
    blockWaits.store (true, std::memory_order_release);
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        taken = filling;
        filling = taken == &sides[0] ? &sides[1] : &sides[0];
    }
    blockWaits.store (false, std::memory_order_release);
    auto& events = taken->events;
    if (taken->triaged)
    {
        taken->triage.select (events);
        ++numSelections;
    }
    else if (! taken->inOrder)
        sorter.sort (events);

    out.clear();
    const int lastSample = juce::jmax (0, numSamples - 1);
    for (const auto meta : events)
        MidiBufferFill::append (out, meta.data, meta.numBytes, juce::jmin (lastSample, meta.samplePosition));
    taken->clear();
}

void MidiEventInbox::clear()
{
    const juce::SpinLock::ScopedLockType sl (lock);
    for (auto& side : sides)
        side.clear();
}
