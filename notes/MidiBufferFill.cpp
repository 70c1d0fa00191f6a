/*
 * Writes MIDI events straight into a buffer's packed bytes and puts them in time order afterwards
 * if needed. The append functions only ever add at the end, so order is the caller's concern. The
 * sorter checks that order first, then sorts small position and offset pairs rather than the
 * events, copies the events across in that order and swaps the result in.
 */
#include "notes/MidiBufferFill.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// A buffer's event: its position, its length and its bytes, one after another.
constexpr int headerBytes = (int) (sizeof (std::int32_t) + sizeof (std::uint16_t));
} // namespace

void MidiBufferFill::append (juce::MidiBuffer& buffer, const juce::uint8* data, int numBytes, int position)
{
    // The length is stored in 16 bits, so an event above 65535 bytes could not be described and is
    // dropped, as is an empty one.
    if (numBytes <= 0 || numBytes > 0xffff)
        return;
    auto& bytes = buffer.data;
    const int at = bytes.size();
    bytes.insertMultiple (at, 0, headerBytes + numBytes);
    // The pointer is taken after the insertion, since growing the array may move its storage.
    auto* d = bytes.begin() + at;
    juce::writeUnaligned<std::int32_t> (d, position);
    juce::writeUnaligned<std::uint16_t> (d + sizeof (std::int32_t), (std::uint16_t) numBytes);
    std::memcpy (d + headerBytes, data, (size_t) numBytes);
}

void MidiBufferFill::appendUpTo (juce::MidiBuffer& buffer, juce::MidiBufferIterator& from, juce::MidiBufferIterator end, int last,
                                 int shift)
{
    // The iterator is the caller's own, so it stops on the first event later than last and the
    // next call resumes there.
    for (; from != end; ++from)
    {
        const auto event = *from;
        if (event.samplePosition > last)
            return;
        append (buffer, event.data, event.numBytes, event.samplePosition - shift);
    }
}

bool MidiBufferFill::isInTimeOrder (const juce::MidiBuffer& buffer) noexcept
{
    int last = std::numeric_limits<int>::min();
    for (const auto meta : buffer)
    {
        if (meta.samplePosition < last)
            return false;
        last = meta.samplePosition;
    }
    return true;
}

MidiBufferSorter::MidiBufferSorter (int capacity)
{
    entries.reserve ((size_t) capacity);
    // A short event takes at most nine bytes here: four of position, two of length and three of
    // data.
    scratch.ensureSize ((size_t) capacity * (size_t) (headerBytes + 3));
}

void MidiBufferSorter::sort (juce::MidiBuffer& buffer)
{
    if (MidiBufferFill::isInTimeOrder (buffer))
        return;
    entries.clear();
    const auto* base = buffer.data.begin();
    // The data pointer lies past the header, so stepping back six bytes gives the event's start: 0
    // for the first event, 9 for the one after a three-byte message.
    for (const auto meta : buffer)
        entries.emplace_back (meta.samplePosition, (int) (meta.data - base) - headerBytes);
    // The offset breaks ties: events at one position keep the order they came in.
    std::sort (entries.begin(), entries.end());
    scratch.clear();
    for (const auto& [position, offset] : entries)
    {
        const auto* event = base + offset;
        const int size = headerBytes + (int) juce::readUnaligned<std::uint16_t> (event + sizeof (std::int32_t));
        scratch.data.addArray (event, size);
    }
    // Until this swap the offsets refer to the buffer's own bytes, so it must stay untouched while
    // the events are copied out.
    buffer.swapWith (scratch);
}
