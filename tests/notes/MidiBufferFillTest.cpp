#include "notes/MidiBufferFill.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <vector>

namespace
{
std::size_t heapHeld()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// (position, key) of every event, in the buffer's order.
std::vector<std::pair<int, int>> contents (const juce::MidiBuffer& buffer)
{
    std::vector<std::pair<int, int>> found;
    for (const auto meta : buffer)
        found.emplace_back (meta.samplePosition, meta.numBytes == 3 ? meta.data[1] : -meta.numBytes);
    return found;
}
} // namespace

// Appended in any order and sorted once, a buffer holds what the framework's
// own insertion would have made of the same events, equal positions in the
// order they came, messages of one to three bytes alike.
TEST (MidiBufferFill, SortedOnceEqualsInsertingEach)
{
    std::vector<std::vector<int>> cases {
        {}, { 7 }, { 0, 0, 3, 3, 9 }, { 9, 3, 0 }, { 5, 1, 5, 0, 5, 1, -2, 5 }, { 300, 10, 300, 0, 5, 300, 10 },
    };
    // Past 16 events a sort that compares positions alone no longer keeps
    // their order: a host's list of 40 and of 200, most at one position
    // between earlier and later ones, as a release and a re-strike of one
    // key at one sample come among a chord's notes.
    for (const int count : { 40, 200 })
    {
        std::vector<int> positions;
        for (int i = 0; i < count; ++i)
            positions.push_back (i % 5 == 0 ? (count - i) % 7 * 40 : 100);
        cases.push_back (positions);
    }
    MidiBufferSorter sorter (256);
    for (const auto& positions : cases)
    {
        juce::MidiBuffer appended, inserted;
        for (size_t i = 0; i < positions.size(); ++i)
        {
            const juce::uint8 note[] = { 0x90, (juce::uint8) (i % 128), 100 };
            const juce::uint8 program[] = { 0xc0, (juce::uint8) (i % 128) };
            const juce::uint8 clock[] = { 0xf8 };
            const int length = 3 - (int) (i % 3);
            const auto* data = length == 3 ? note : length == 2 ? program : clock;
            MidiBufferFill::append (appended, data, length, positions[i]);
            inserted.addEvent (data, length, positions[i]);
        }
        sorter.sort (appended);
        EXPECT_EQ (contents (appended), contents (inserted)) << ::testing::PrintToString (positions);
        EXPECT_TRUE (MidiBufferFill::isInTimeOrder (appended));
    }
}

// A host's panic in reverse: sorting as many events as the sorter has room
// for takes no memory, and the buffer keeps room for the next fill.
TEST (MidiBufferFill, SortingWithinItsRoomAllocatesNothing)
{
    constexpr int count = 4096;
    MidiBufferSorter sorter (count);
    juce::MidiBuffer buffer;
    buffer.ensureSize ((size_t) count * 16);
    for (int round = 0; round < 2; ++round)
    {
        buffer.clear();
        const auto held = heapHeld();
        for (int i = 0; i < count; ++i)
        {
            const juce::uint8 off[] = { (juce::uint8) (0x80 | (i / 128) % 16), (juce::uint8) (i % 128), 0 };
            MidiBufferFill::append (buffer, off, 3, count - 1 - i / 2);
        }
        sorter.sort (buffer);
        EXPECT_EQ (heapHeld(), held) << "round " << round;
        EXPECT_EQ (buffer.getNumEvents(), count);
        EXPECT_TRUE (MidiBufferFill::isInTimeOrder (buffer));
        EXPECT_EQ (buffer.getFirstEventTime(), count / 2);
    }
}
