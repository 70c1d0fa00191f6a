#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>
#include <vector>

// Filling a juce::MidiBuffer in time linear in its events. The framework's
// addEvent looks for each new event's place from the buffer's start, so a
// burst of n events costs n squared; here an event goes at the end, and a
// buffer filled out of time order is put in order once, after the fill.
namespace MidiBufferFill
{
// Appends the event after the buffer's last, whatever its position: the
// caller keeps time order, or sorts the buffer once it is filled. Takes no
// memory while the buffer has room reserved.
void append (juce::MidiBuffer& buffer, const juce::uint8* data, int numBytes, int position);
// Appends from's events up to position last (all of them for INT_MAX),
// each shift earlier, moving from past them: how two buffers in time order
// merge, or a block's events split into pieces.
void appendUpTo (juce::MidiBuffer& buffer, juce::MidiBufferIterator& from, juce::MidiBufferIterator end, int last, int shift = 0);
// Whether no event comes before an earlier one's position.
bool isInTimeOrder (const juce::MidiBuffer& buffer) noexcept;
} // namespace MidiBufferFill

// Puts a buffer's events in time order, those at equal positions in the order
// they were added, as the framework's addEvent would have placed them. Its
// room for capacity short events is reserved when it is made, so sorting
// that many never allocates.
class MidiBufferSorter
{
public:
    explicit MidiBufferSorter (int capacity);

    // Sorts the buffer unless it is in order already (one pass over it then).
    void sort (juce::MidiBuffer& buffer);

private:
    std::vector<std::pair<int, int>> entries; // (position, byte offset)
    juce::MidiBuffer scratch;
};
