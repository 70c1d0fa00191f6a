/*
 * Keeps queued MIDI events in two buffers that swap roles: adding and advancing write the new
 * content into the spare one, then exchange the pointers. The read cursor points into the current
 * buffer, so it is set up again after each change. An event read ahead but not yet delivered is
 * still in the buffer and is read again after such a restart.
 */
#include "notes/MidiEventQueue.h"

#include "notes/MidiBufferFill.h"

#include <limits>

MidiEventQueue::MidiEventQueue() : iterator (bufferA.cbegin())
{
    bufferA.ensureSize ((size_t) (capacity * MidiEventTriage::bytesPerEvent));
    bufferB.ensureSize ((size_t) (capacity * MidiEventTriage::bytesPerEvent));
    restartIterator();
}

template <typename Visit>
void MidiEventQueue::forEachShort (const juce::MidiBuffer& buffer, Visit&& visit)
{
    // Starting at the first position of 0 or more is what leaves out the negative ones.
    for (auto it = buffer.findNextSamplePosition (0); it != buffer.cend(); ++it)
    {
        const auto event = *it;
        if (MidiEventTriage::isShort (event.numBytes))
            visit (event.data, event.numBytes, event.samplePosition);
    }
}

void MidiEventQueue::addEvents (const juce::MidiBuffer& incoming)
{
    int count = current->getNumEvents();
    // Counted before anything is written, to tell whether a plain merge fits in the reserved room.
    forEachShort (incoming, [&count] (const juce::uint8*, int, int) { ++count; });
    if (count <= capacity)
    {
        // Both are in time order: one merge, the kept events first at equal positions.
        spare->clear();
        auto kept = current->cbegin();
        const auto keptEnd = current->cend();
        forEachShort (incoming, [&] (const juce::uint8* data, int numBytes, int position) {
            // Kept events at 10 and 20 with an incoming one at 10 give kept 10, incoming 10, kept
            // 20.
            MidiBufferFill::appendUpTo (*spare, kept, keptEnd, position);
            MidiBufferFill::append (*spare, data, numBytes, position);
        });
        MidiBufferFill::appendUpTo (*spare, kept, keptEnd, std::numeric_limits<int>::max());
        std::swap (current, spare);
    }
    else
    {
        // More than it holds: the kept ones, in the same order as a merge.
        const auto add = [this] (const juce::uint8* data, int numBytes, int position) { triage.add (data, numBytes, position); };
        forEachShort (*current, add);
        forEachShort (incoming, add);
        triage.select (*spare);
        std::swap (current, spare);
    }
    iterator = current->findNextSamplePosition (0);
    eventPosition = -1;
    eventPending = false;
    hasEvents = ! current->isEmpty();
}

void MidiEventQueue::advance (int n)
{
    // A negative n counts as 0 and shifts nothing. With n = 512, an event at 511 is dropped and
    // one at 600 moves to 88.
    n = juce::jmax (0, n);
    spare->clear();
    for (auto it = current->findNextSamplePosition (n); it != current->cend(); ++it)
        MidiBufferFill::append (*spare, (*it).data, (*it).numBytes, (*it).samplePosition - n);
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

    // The cursor has already passed this event and the caller's message already holds it, so only
    // its time is checked.
    if (eventPending)
    {
        if (eventPosition > s)
            return false;
        eventPending = false;
        return true;
    }

    if (iterator == current->cend())
    {
        // Later calls now return at once, until events are added or the cursor is restarted.
        hasEvents = false;
        return false;
    }

    const auto metadata = *iterator;
    ++iterator;
    message = metadata.getMessage();
    eventPosition = metadata.samplePosition;

    if (eventPosition <= s)
        return true;

    // Asked at sample 0 with the next event at 100, this fills the message but answers false until
    // sample 100 is asked for.
    eventPending = true;
    return false;
}
