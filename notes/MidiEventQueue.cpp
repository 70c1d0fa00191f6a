#include "notes/MidiEventQueue.h"

namespace
{
// Room for a few hundred short messages per buffer, so ordinary blocks never
// make the audio thread allocate.
constexpr size_t reservedBytes = 8192;
} // namespace

MidiEventQueue::MidiEventQueue() : iterator (bufferA.cbegin())
{
    bufferA.ensureSize (reservedBytes);
    bufferB.ensureSize (reservedBytes);
    restartIterator();
}

void MidiEventQueue::addEvents (const juce::MidiBuffer& incoming)
{
    current->addEvents (incoming, 0, -1, 0);
    iterator = current->findNextSamplePosition (0);
    eventPosition = -1;
    eventPending = false;
    hasEvents = ! current->isEmpty();
}

void MidiEventQueue::advance (int n)
{
    n = juce::jmax (0, n);
    spare->clear();
    spare->addEvents (*current, n, -1, -n);
    std::swap (current, spare);
    restartIterator();
}

void MidiEventQueue::restartIterator()
{
    iterator = current->cbegin();
    eventPosition = -1;
    eventPending = false;
    hasEvents = ! current->isEmpty();
}

void MidiEventQueue::clear()
{
    bufferA.clear();
    bufferB.clear();
    restartIterator();
}

bool MidiEventQueue::getEventAt (int s, juce::MidiMessage& message)
{
    if (! hasEvents)
        return false;

    if (eventPending)
    {
        if (eventPosition > s)
            return false;
        eventPending = false;
        return true;
    }

    if (iterator == current->cend())
    {
        hasEvents = false;
        return false;
    }

    const auto metadata = *iterator;
    ++iterator;
    message = metadata.getMessage();
    eventPosition = metadata.samplePosition;

    if (eventPosition <= s)
        return true;

    eventPending = true;
    return false;
}
