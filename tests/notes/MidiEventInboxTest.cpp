#include "notes/MidiEventInbox.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <malloc.h>
#include <functional>
#include <map>
#include <mutex>
#include <set>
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
// A host thread sending lists flat out, send (list) for each, a few lists
// ahead of those the blocks have landed at most (a minute's wait for them,
// then it stalls).
class PacedHost
{
public:
    template <typename Send>
    PacedHost (int numLists, int ahead, Send send)
        : thread ([this, numLists, ahead, send] {
              for (int list = 0; list < numLists && ! stalled; ++list)
              {
                  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds (60);
                  while (list - landed.load() >= ahead && ! (stalled = std::chrono::steady_clock::now() > limit))
                      std::this_thread::yield();
                  send (list);
              }
          })
    {}
    ~PacedHost() { join(); }
    void join()
    {
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> landed { 0 };
    std::atomic<bool> stalled { false };

private:
    std::thread thread;
};
} // namespace

// The room passes whole; of more, every key's release and the wheel's last
// move, the triage choosing once for each room's worth however many lists
// bring the events (a list of 50 past the room costs its own events, not the
// room's). Neither gathering nor taking takes memory.
TEST (MidiEventInbox, TheRoomPassesAsItCameAndTheTriageKeepsWhatMattersOfMore)
{
    MidiEventInbox inbox;
    auto block = blockBuffer();
    for (const int events : { MidiEventInbox::room, MidiEventInbox::room + 1, 5000, 5000, 12000, 40000 })
    {
        SCOPED_TRACE (events);
        // Once past the room, then once each time the room beside the
        // triage's choice fills.
        const int most = events <= MidiEventInbox::room
                             ? 0
                             : 1 + (events - MidiEventInbox::room) / (MidiEventInbox::maxEvents - MidiEventInbox::room);
        const auto held = heapHeld();
        const int selections = inbox.getNumSelections();
        addBurst (inbox, events);
        inbox.take (block, 512);
        EXPECT_EQ (heapHeld(), held);
        EXPECT_LE (inbox.getNumSelections() - selections, most);
        EXPECT_EQ (inbox.getNumSelections() > selections, events > MidiEventInbox::room);
        EXPECT_TRUE (MidiBufferFill::isInTimeOrder (block));
        EXPECT_GE (block.getNumEvents(), juce::jmin (events, MidiEventInbox::room));
        EXPECT_LE (block.getNumEvents(), MidiEventInbox::maxEvents);

        std::set<int> released;
        int lastWheel = -1;
        for (const auto meta : block)
            if ((meta.data[0] & 0xf0) == 0x80)
                released.insert ((meta.data[0] & 0x0f) * 128 + meta.data[1]);
            else
                lastWheel = meta.data[2];
        EXPECT_EQ ((int) released.size(), juce::jmin ((events + 1) / 2, 16 * 128));
        EXPECT_EQ (lastWheel, (events - 1 - events % 2) % 128);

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
    constexpr int numLists = 4000;
    MidiEventInbox inbox;
    // Eight lists ahead at most, so what waits stays within the room and
    // passes as it came.
    PacedHost host (numLists, 8, [&] (int list) { inbox.add ([&] (auto&& visit) { Tagged::visitList (list % 32, visit); }); });
    auto block = blockBuffer();
    int expected = 0, splitLists = 0, outOfOrder = 0;
    while (expected < numLists && ! host.stalled)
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
        host.landed = expected;
    }
    host.join();
    EXPECT_FALSE (host.stalled);
    EXPECT_EQ (expected, numLists);
    EXPECT_EQ (splitLists, 0);
    EXPECT_EQ (outOfOrder, 0);
}

// The same past the room, where the triage chooses as the lists come and
// what waits is chosen again with each room's worth: each list's note-off
// (listed first, placed after) and note-on (listed last) land in one block.
TEST (MidiEventInbox, ListsPastTheRoomSentWhileBlocksTakeKeepEachListsNoteInOneBlock)
{
    constexpr int numLists = 3000, fillers = 598;
    MidiEventInbox inbox;
    PacedHost host (numLists, 24, [&] (int list) {
        const int channel = (list / 128) % 16, key = list % 128;
        inbox.add ([&] (auto&& visit) {
            const juce::uint8 off[] = { (juce::uint8) (0x80 | channel), (juce::uint8) key, 0 };
            visit (off, 3, 100);
            for (int i = 0; i < fillers; ++i)
            {
                const juce::uint8 wheel[] = { 0xb0, 1, (juce::uint8) (i % 128) };
                visit (wheel, 3, 20 + i % 60);
            }
            const juce::uint8 on[] = { (juce::uint8) (0x90 | channel), (juce::uint8) key, 100 };
            visit (on, 3, 10);
        });
    });
    auto block = blockBuffer();
    int seen = 0, apart = 0;
    while (seen < numLists && ! host.stalled)
    {
        inbox.take (block, 512);
        std::set<int> ons, offs;
        for (const auto meta : block)
            if ((meta.data[0] & 0xe0) == 0x80)
                ((meta.data[0] & 0xf0) == 0x90 ? ons : offs).insert ((meta.data[0] & 0x0f) * 128 + meta.data[1]);
        apart += ons != offs ? 1 : 0;
        seen += (int) offs.size();
        host.landed = seen;
    }
    host.join();
    EXPECT_FALSE (host.stalled);
    EXPECT_EQ (seen, numLists);
    EXPECT_EQ (apart, 0);
    EXPECT_GT (inbox.getNumSelections(), 0);
}
