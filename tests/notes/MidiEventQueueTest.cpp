#include "notes/MidiEventQueue.h"

#include <gtest/gtest.h>
#include <vector>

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
