#include "notes/MidiEventQueue.h"

#include <gtest/gtest.h>
#include <array>
#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <vector>

// The replacement pair below frees what it allocated itself.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Every allocation of this program through new passes here, and is counted
// while a test asks: the queue's blocks must make none. The framework's
// buffers grow through malloc itself, which the heap's own count of what it
// holds shows.
namespace
{
thread_local bool countingAllocations = false;
std::atomic<long> allocationsCounted { 0 };

std::size_t heapHeld()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
} // namespace

// The whole unaligned family is replaced: a library's own nothrow new (the
// standard's stable sort takes its buffer so) must be freed by the delete here.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (countingAllocations)
        allocationsCounted.fetch_add (1);
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size)
{
    if (void* p = operator new (size, std::nothrow))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return operator new (size, std::nothrow); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

namespace
{
struct Due
{
    int sample;
    int key;
    bool operator== (const Due& other) const { return sample == other.sample && key == other.key; }
};

std::ostream& operator<< (std::ostream& os, const Due& d) { return os << "(" << d.sample << ", " << d.key << ")"; }

// Walks one block the way the audio callback does and returns what was due where.
std::vector<Due> walkBlock (MidiEventQueue& queue, const juce::MidiBuffer& incoming, int blockLength)
{
    std::vector<Due> due;
    juce::MidiMessage message;
    queue.addEvents (incoming);
    for (int s = 0; s < blockLength; ++s)
        while (queue.getEventAt (s, message))
            due.push_back ({ s, message.getNoteNumber() });
    queue.advance (blockLength);
    return due;
}

juce::MidiBuffer notesAt (std::initializer_list<std::pair<int, int>> positionsAndKeys)
{
    juce::MidiBuffer buffer;
    for (const auto& [position, key] : positionsAndKeys)
        buffer.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), position);
    return buffer;
}
} // namespace

TEST (MidiEventQueueTest, EventsAreDueAtTheirSampleAcrossBlocks)
{
    MidiEventQueue queue;

    // Negative positions are dropped; 70 lies beyond a 64-sample block.
    EXPECT_EQ (walkBlock (queue, notesAt ({ { -3, 1 }, { 0, 2 }, { 10, 3 }, { 10, 4 }, { 10, 5 }, { 63, 6 }, { 70, 7 } }), 64),
               (std::vector<Due> { { 0, 2 }, { 10, 3 }, { 10, 4 }, { 10, 5 }, { 63, 6 } }));
    EXPECT_EQ (queue.getNumEvents(), 1);

    // The kept event merges in time order with the next block's own.
    EXPECT_EQ (walkBlock (queue, notesAt ({ { 2, 8 }, { 6, 9 }, { 40, 10 } }), 64),
               (std::vector<Due> { { 2, 8 }, { 6, 7 }, { 6, 9 }, { 40, 10 } }));
    EXPECT_EQ (queue.getNumEvents(), 0);
}

TEST (MidiEventQueueTest, AnEventReadAheadSurvivesTheEndOfTheBlock)
{
    MidiEventQueue queue;
    // The cursor reads the event at 100 ahead (at sample 0) and holds it.
    EXPECT_TRUE (walkBlock (queue, notesAt ({ { 100, 1 } }), 32).empty());
    EXPECT_TRUE (walkBlock (queue, {}, 32).empty());
    EXPECT_EQ (walkBlock (queue, {}, 64), (std::vector<Due> { { 36, 1 } }));
}

TEST (MidiEventQueueTest, EmptyBlockKeepsEverything)
{
    MidiEventQueue queue;
    EXPECT_TRUE (walkBlock (queue, notesAt ({ { 0, 1 }, { 5, 2 } }), 0).empty());
    EXPECT_EQ (queue.getNumEvents(), 2);
    EXPECT_EQ (walkBlock (queue, {}, 8), (std::vector<Due> { { 0, 1 }, { 5, 2 } }));
}

TEST (MidiEventQueueTest, AnEventLeftBehindDoesNotStallLaterOnes)
{
    MidiEventQueue queue;
    juce::MidiMessage message;
    queue.addEvents (notesAt ({ { 3, 1 }, { 5, 2 } }));

    // The caller starts asking only at sample 4: the event at 3 is due at once
    // and the one at 5 still comes on its own sample.
    std::vector<Due> due;
    for (int s = 4; s < 8; ++s)
        while (queue.getEventAt (s, message))
            due.push_back ({ s, message.getNoteNumber() });
    EXPECT_EQ (due, (std::vector<Due> { { 4, 1 }, { 5, 2 } }));
}

TEST (MidiEventQueueTest, ClearDropsEverythingQueued)
{
    MidiEventQueue queue;
    walkBlock (queue, notesAt ({ { 100, 1 } }), 64);
    queue.clear();
    EXPECT_EQ (queue.getNumEvents(), 0);
    EXPECT_TRUE (walkBlock (queue, {}, 64).empty());
    EXPECT_EQ (walkBlock (queue, notesAt ({ { 1, 2 } }), 4), (std::vector<Due> { { 1, 2 } }));
}

namespace
{
// A burst: n events of kinds that end no sound, one sample apart, after a
// note held from sample 0; its note-off and a pedal press and release come last.
juce::MidiBuffer burstAround (int n, int key)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
    for (int i = 0; i < n; ++i)
    {
        const int kind = i % 3;
        const auto m = kind == 0   ? juce::MidiMessage::noteOn (2, i % 128, (juce::uint8) 90)
                       : kind == 1 ? juce::MidiMessage::controllerEvent (1, 1, i % 128)
                                   : juce::MidiMessage::pitchWheel (1, i % 16384);
        midi.addEvent (m, 1 + i / 4);
    }
    const int end = 2 + n / 4;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), end);
    midi.addEvent (juce::MidiMessage::noteOff (1, key), end);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), end + 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 123, 0), end + 1);
    return midi;
}
} // namespace

// More events than the queue holds, in one block or over two: it takes them
// without allocating, keeps every note-off, the pedal and controller 123, and
// the note-ons of keys left down at the block's end.
TEST (MidiEventQueueTest, ABurstBeyondItsRoomKeepsWhatEndsASoundAndAllocatesNothing)
{
    for (const int n : { 900, MidiEventQueue::capacity, 10000, 30000 })
    {
        SCOPED_TRACE (n);
        const auto midi = burstAround (n, 60);
        const int length = 4 + n / 4;
        MidiEventQueue queue;
        std::vector<juce::MidiMessage> due;
        due.reserve ((size_t) n + 16);
        juce::MidiMessage message;
        const auto heldBefore = heapHeld();
        countingAllocations = true;
        allocationsCounted = 0;
        queue.addEvents (midi);
        for (int s = 0; s < length; ++s)
            while (queue.getEventAt (s, message))
                due.push_back (message);
        queue.advance (length);
        countingAllocations = false;
        EXPECT_EQ (allocationsCounted.load(), 0) << "the audio thread allocated";
        EXPECT_EQ (heapHeld(), heldBefore) << "the queue's buffers grew on the audio thread";
        EXPECT_LE ((int) due.size(), MidiEventQueue::capacity);

        int offs = 0, pedals = 0, allOff = 0, heldOn = 0;
        for (const auto& m : due)
        {
            offs += m.isNoteOff() && m.getNoteNumber() == 60 ? 1 : 0;
            pedals += m.isControllerOfType (64) ? 1 : 0;
            allOff += m.isControllerOfType (123) ? 1 : 0;
            // Channel 2's last key played is still down at the block's end.
            heldOn += m.isNoteOn() && m.getChannel() == 2 && m.getNoteNumber() == (n - 3 + (3 - n % 3) % 3) % 128 ? 1 : 0;
        }
        EXPECT_EQ (offs, 1);
        EXPECT_EQ (pedals, 2);
        EXPECT_EQ (allOff, 1);
        EXPECT_GE (heldOn, 1);
    }
}

// More endings than the queue holds (a pedal pumped and keys struck and let
// go, 24,000 events): each key and the pedal end as the player left them.
TEST (MidiEventQueueTest, ABurstOfEndingsKeepsEachKeysLastState)
{
    juce::MidiBuffer midi;
    std::array<bool, 128> down {};
    bool pedal = false;
    for (int i = 0; i < 24000; ++i)
    {
        const int key = (i * 37) % 128;
        const int kind = i % 3;
        if (kind == 2)
        {
            pedal = (i / 3) % 2 == 0;
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, pedal ? 127 : 0), i / 8);
            continue;
        }
        down[(size_t) key] = kind == 0 && (i / 7) % 2 == 0;
        midi.addEvent (down[(size_t) key] ? juce::MidiMessage::noteOn (1, key, (juce::uint8) 90)
                                          : juce::MidiMessage::noteOff (1, key),
                       i / 8);
    }
    MidiEventQueue queue;
    std::array<bool, 128> heard {};
    bool heardPedal = false;
    int count = 0;
    juce::MidiMessage message;
    queue.addEvents (midi);
    for (int s = 0; s < 3001; ++s)
        while (queue.getEventAt (s, message))
        {
            ++count;
            if (message.isNoteOnOrOff())
                heard[(size_t) message.getNoteNumber()] = message.isNoteOn();
            else if (message.isSustainPedalOn() || message.isSustainPedalOff())
                heardPedal = message.isSustainPedalOn();
        }
    EXPECT_LE (count, MidiEventQueue::capacity);
    EXPECT_EQ (heard, down);
    EXPECT_EQ (heardPedal, pedal);
}
