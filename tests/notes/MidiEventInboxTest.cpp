#include "notes/MidiEventInbox.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <malloc.h>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
std::size_t heapHeld()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

juce::MidiBuffer blockBuffer()
{
    juce::MidiBuffer block;
    block.ensureSize ((size_t) (MidiEventInbox::maxEvents * MidiEventTriage::bytesPerEvent));
    return block;
}

// A host's burst sent in lists of 50, ten events to a sample: note-offs of
// every channel and key in turn, every other event a move of the wheel.
void addBurst (MidiEventInbox& inbox, int events)
{
    for (int first = 0; first < events; first += 50)
        inbox.add ([first, events] (auto&& visit) {
            for (int n = first; n < juce::jmin (events, first + 50); ++n)
            {
                const juce::uint8 off[] = { (juce::uint8) (0x80 | (n / 256) % 16), (juce::uint8) (n / 2 % 128), 0 };
                const juce::uint8 wheel[] = { 0xb0, 1, (juce::uint8) (n % 128) };
                visit (n % 2 == 0 ? off : wheel, 3, n / 10);
            }
        });
}

// Event `index` of list `list`, told apart by its bytes alone (polyphonic
// pressure, 18 bits of channel and data); its position runs backwards
// through the list, so every list comes out of time order.
struct Tagged
{
    static constexpr int listSize = 300;
    static void visitList (int list, const std::function<void (const juce::uint8*, int, int)>& visit)
    {
        for (int i = 0; i < listSize; ++i)
        {
            const int tag = list * 512 + i;
            const juce::uint8 bytes[] = { (juce::uint8) (0xa0 | (tag >> 14)), (juce::uint8) ((tag >> 7) & 0x7f),
                                          (juce::uint8) (tag & 0x7f) };
            visit (bytes, 3, listSize - i);
        }
    }
    static int listOf (const juce::MidiMessageMetadata& m)
    {
        return (((m.data[0] & 0x0f) << 14) | (m.data[1] << 7) | m.data[2]) / 512;
    }
};

// The list that is still coming: note-offs and wheel moves, backwards in time.
template <typename Visit>
void addComing (int size, Visit&& visit)
{
    for (int i = 0; i < size; ++i)
    {
        const juce::uint8 off[] = { (juce::uint8) (0x80 | (i / 128) % 16), (juce::uint8) (i % 128), 0 };
        const juce::uint8 wheel[] = { 0xb0, 1, (juce::uint8) (i % 128) };
        visit (i, i % 2 == 0 ? off : wheel, 3, size - i);
    }
}

// Waits for a flag another thread sets, a minute at most.
bool waitFor (const std::atomic<bool>& flag)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (! flag.load())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}
} // namespace

// The room passes whole; of more, every key's release, the wheel's last move
// and as many earlier moves as the room holds, however many lists bring
// them. Neither gathering nor taking takes memory.
TEST (MidiEventInbox, TheRoomPassesAsItCameAndTheTriageKeepsWhatMattersOfMore)
{
    MidiEventInbox inbox;
    auto block = blockBuffer();
    struct Case
    {
        int events, kept;
        bool chosen;
    };
    for (const auto c : { Case { MidiEventInbox::room, MidiEventInbox::room, false },
                          Case { MidiEventInbox::room + 1, MidiEventInbox::room, true },
                          Case { 5000, MidiEventInbox::room, true }, Case { 5000, MidiEventInbox::room, true } })
    {
        SCOPED_TRACE (c.events);
        const auto held = heapHeld();
        const int selections = inbox.getNumSelections();
        addBurst (inbox, c.events);
        inbox.take (block, 512);
        EXPECT_EQ (heapHeld(), held);
        EXPECT_EQ (inbox.getNumSelections() > selections, c.chosen);
        EXPECT_EQ (block.getNumEvents(), c.kept);
        EXPECT_TRUE (MidiBufferFill::isInTimeOrder (block));
        inbox.take (block, 512);
        EXPECT_EQ (block.getNumEvents(), 0) << "a block takes what came once";
    }
}

// A block that comes while a host thread is still adding a list goes on at
// once with the lists completed before it, and the list still coming lands
// whole in a later block: short, past the room, and after lists that waited
// together (the merge). Were the block to wait for the adding thread, that
// thread would wait for the block in vain.
TEST (MidiEventInbox, ABlockTakesTheCompletedListsAndNothingOfOneStillComing)
{
    struct Case
    {
        int listsBefore, comingSize;
    };
    for (const auto c : { Case { 1, 10 }, Case { 3, 10 }, Case { 1, 5000 }, Case { 0, 10 } })
    {
        SCOPED_TRACE (testing::Message() << c.listsBefore << " lists before one of " << c.comingSize);
        MidiEventInbox inbox;
        std::atomic<bool> midList { false }, taken { false }, blockWaitedForTheList { false };
        std::thread host ([&] {
            for (int list = 0; list < c.listsBefore; ++list)
                inbox.add ([&] (auto&& visit) { Tagged::visitList (list, visit); });
            inbox.add ([&] (auto&& visit) {
                addComing (c.comingSize, [&] (int i, auto... event) {
                    visit (event...);
                    if (i == c.comingSize / 2)
                    {
                        midList = true;
                        blockWaitedForTheList = ! waitFor (taken);
                    }
                });
            });
        });
        ASSERT_TRUE (waitFor (midList));
        auto block = blockBuffer();
        inbox.take (block, 512);
        taken = true;
        host.join();
        EXPECT_FALSE (blockWaitedForTheList);

        EXPECT_EQ (block.getNumEvents(), c.listsBefore * Tagged::listSize);
        std::map<int, int> perList;
        for (const auto meta : block)
            ++perList[Tagged::listOf (meta)];
        for (const auto& [list, count] : perList)
            EXPECT_EQ (count, Tagged::listSize) << "list " << list;
        EXPECT_TRUE (MidiBufferFill::isInTimeOrder (block));

        // The list still coming lands as it would alone.
        MidiEventInbox alone;
        auto aloneBlock = blockBuffer();
        alone.add ([&] (auto&& visit) { addComing (c.comingSize, [&] (int, auto... event) { visit (event...); }); });
        alone.take (aloneBlock, 512);
        inbox.take (block, 512);
        EXPECT_EQ (block.getNumEvents(), aloneBlock.getNumEvents());
        EXPECT_GT (block.getNumEvents(), 0);
        EXPECT_TRUE (MidiBufferFill::isInTimeOrder (block));
    }
}

// Lists sent flat out from a host thread while blocks take as fast as they
// can: every block holds whole lists, the lists in the order they were sent,
// each list's events at one position in their own order.
TEST (MidiEventInbox, ListsSentWhileBlocksTakeLandWholeAndInOrder)
{
    constexpr int numLists = 4000, ahead = 8;
    MidiEventInbox inbox;
    std::atomic<int> sent { 0 }, landed { 0 };
    std::atomic<bool> stalled { false };
    std::thread host ([&] {
        for (int list = 0; list < numLists && ! stalled; ++list)
        {
            // A few lists ahead of the blocks at most, so what waits stays
            // within the room and passes as it came.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds (60);
            while (list - landed.load() >= ahead && ! (stalled = std::chrono::steady_clock::now() > limit))
                std::this_thread::yield();
            inbox.add ([&] (auto&& visit) { Tagged::visitList (list % 32, visit); });
            sent = list + 1;
        }
    });
    auto block = blockBuffer();
    int expected = 0, splitLists = 0, outOfOrder = 0;
    while (expected < numLists && ! stalled)
    {
        inbox.take (block, 512);
        // The lists are told apart modulo 32: their place after the first expected.
        const auto placeOf = [&] (const juce::MidiMessageMetadata& m) { return (Tagged::listOf (m) - expected % 32 + 32) % 32; };
        std::map<int, int> perList;
        int lastPosition = -1, lastPlace = -1;
        for (const auto meta : block)
        {
            const int place = placeOf (meta);
            ++perList[place];
            outOfOrder += meta.samplePosition == lastPosition && place < lastPlace ? 1 : 0;
            lastPosition = meta.samplePosition;
            lastPlace = place;
        }
        for (const auto& [place, count] : perList)
            splitLists += count != Tagged::listSize ? 1 : 0;
        // The lists landed are the next ones sent, none skipped.
        const int count = (int) perList.size();
        if (count > 0 && perList.rbegin()->first != count - 1)
            ++outOfOrder;
        expected += count;
        landed = expected;
    }
    host.join();
    EXPECT_FALSE (stalled);
    EXPECT_EQ (expected, numLists);
    EXPECT_EQ (splitLists, 0);
    EXPECT_EQ (outOfOrder, 0);
}
