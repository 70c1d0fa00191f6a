#include "notes/MidiEventInbox.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <malloc.h>
#include <thread>

namespace
{
std::size_t heapHeld()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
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
} // namespace

// However many lists a block's events come in, the triage chooses once, when
// the block takes them, and neither gathering nor taking takes memory.
TEST (MidiEventInbox, TheTriageChoosesOnceABlockWhateverTheNumberOfLists)
{
    MidiEventInbox inbox;
    juce::MidiBuffer block;
    block.ensureSize ((size_t) (MidiEventInbox::maxEvents * MidiEventTriage::bytesPerEvent));
    struct Case
    {
        int events, selections, kept;
    };
    // The room passes whole; of more, every key's release, the wheel's last
    // move and as many earlier moves as the room holds. The 5,000 twice: the
    // block takes from each of the inbox's two sides in turn.
    int selections = 0;
    for (const auto c :
         { Case { MidiEventInbox::room, 0, MidiEventInbox::room }, Case { MidiEventInbox::room + 1, 1, MidiEventInbox::room },
           Case { 5000, 1, MidiEventInbox::room }, Case { 5000, 1, MidiEventInbox::room } })
    {
        SCOPED_TRACE (c.events);
        const auto held = heapHeld();
        addBurst (inbox, c.events);
        inbox.take (block, 512);
        EXPECT_EQ (heapHeld(), held);
        selections += c.selections;
        EXPECT_EQ (inbox.getNumSelections(), selections);
        EXPECT_EQ (block.getNumEvents(), c.kept);
        EXPECT_TRUE (MidiBufferFill::isInTimeOrder (block));
    }
}

// A list that goes on and on keeps the block out for a stretch of it at
// most: the block takes what came so far while the list is still coming.
TEST (MidiEventInbox, ABlockTakesWhileALongListComes)
{
    MidiEventInbox inbox;
    std::atomic<bool> listStarted { false }, taken { false }, listEnded { false };
    std::thread host ([&] {
        inbox.add ([&] (auto&& visit) {
            // Slowly, until the block has taken (a minute at least).
            for (int i = 0; i < 60000 && ! taken; ++i)
            {
                const juce::uint8 off[] = { 0x80, (juce::uint8) (i % 128), 0 };
                visit (off, 3, 0);
                listStarted = true;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
        listEnded = true;
    });
    while (! listStarted)
        std::this_thread::yield();
    juce::MidiBuffer block;
    block.ensureSize ((size_t) (MidiEventInbox::maxEvents * MidiEventTriage::bytesPerEvent));
    inbox.take (block, 512);
    const bool tookDuringTheList = ! listEnded;
    taken = true;
    host.join();
    EXPECT_TRUE (tookDuringTheList);
    EXPECT_GT (block.getNumEvents(), 0);
}
