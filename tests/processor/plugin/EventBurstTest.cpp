// Bursts of host events beyond what a block keeps, through the shipped
// Morvanta.so: however many events, in whatever order and however many lists,
// the keys the player left down, and those the pedal holds, sound after the
// burst, and no other.
#include "PlayedKeys.h"
#include "notes/MidiEventTriage.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

namespace eventburst
{
using namespace playedkeys;

constexpr int block = Session::hostBlock;
constexpr int window = 16384;

// Plays the blocks (each block's lists, then an empty block of 256 samples)
// and waits 0.5 s; then the keys whose fundamental stands above -60 dBFS.
std::set<int> soundingKeysAfter (HostedVstPlugin& p, const std::vector<std::vector<List>>& blocks, double keyRatio)
{
    for (const auto& lists : blocks)
    {
        sendLists (p, lists);
        run (p, block);
    }
    for (int done = 0; done < (int) (0.5 * rate); done += block)
        run (p, block);
    std::vector<float> signal;
    for (int done = 0; done < window; done += block)
    {
        const auto out = run (p, block);
        signal.insert (signal.end(), out.getReadPointer (0), out.getReadPointer (0) + block);
    }
    return keysIn (signal, keyRatio);
}

std::unique_ptr<HostedVstPlugin> squareInstance()
{
    auto p = loadMorvanta();
    if (p != nullptr)
    {
        restoreState (*p, squareSound(), {});
        p->prepare (rate, block);
    }
    return p;
}

// Note-offs for keys not down, count in all: sweeps over keys 0 to keys - 1
// of one channel after another, as All Notes Off buttons send them.
void addSweeps (List& list, int count, int firstPosition, int lastPosition, int keys = 128)
{
    for (int i = 0; i < count; ++i)
        list.push_back (noteOff (1 + (i / keys) % 16, i % keys, firstPosition + i * (lastPosition - firstPosition) / count));
}

void addHeld (List& list, int firstKey, int count, int position)
{
    for (int k = 0; k < count; ++k)
        list.push_back (noteOn (1, firstKey + k, position + k));
}

// Events of every kind in a random order: keys struck and let go on every
// channel, the pedal pressed and lifted on any channel, pressure and an
// unused controller; the pedal moves often, so no stretch of it holds more
// voices than the layer has.
List chaos (int count, juce::Random& random, int firstPosition, int lastPosition)
{
    List list;
    list.reserve ((size_t) count + 32);
    for (int i = 0; i < count; ++i)
    {
        const int position = firstPosition + (int) ((long long) i * (lastPosition - firstPosition) / count);
        const int channel = 1 + random.nextInt (16);
        const int roll = random.nextInt (100);
        if (roll < 30)
            list.push_back (noteOn (channel, lowestKey + random.nextInt (highestKey - lowestKey + 1), position));
        else if (roll < 65)
            list.push_back (noteOff (
                channel, random.nextBool() ? lowestKey + random.nextInt (highestKey - lowestKey + 1) : random.nextInt (128),
                position));
        else if (roll < 75)
            list.push_back (controller (channel, 64, random.nextBool() ? 127 : 0, position));
        else if (roll < 90)
            list.push_back (pressure (channel, random.nextInt (128), position));
        else
            list.push_back (controller (channel, 2, random.nextInt (128), position));
    }
    return list;
}

// How a burst ends: the pedal lifted, twelve keys struck and held, the pedal
// down again and one more key struck and let go under it.
void addEnding (List& list, int position)
{
    list.push_back (controller (1, 64, 0, position));
    addHeld (list, 66, 12, position + 1);
    list.push_back (controller (1, 64, 127, position + 14));
    list.push_back (noteOn (1, 61, position + 15));
    list.push_back (noteOff (1, 61, position + 16));
}

struct Burst
{
    juce::String name;
    std::vector<std::vector<List>> blocks; // each block's lists
};

std::vector<Burst> bursts()
{
    std::vector<Burst> all;
    // Note-offs for keys not down, then twelve keys held: around the room a
    // block has for events, and around the room its triage may fill.
    std::vector<int> endingCounts;
    for (const int room : { 4096, MidiEventTriage::minCapacity })
        for (int endings = room - 6; endings <= room + 1; ++endings)
            endingCounts.push_back (endings);
    for (const int endings : endingCounts)
    {
        List list;
        addSweeps (list, endings, 0, 200);
        addHeld (list, 60, 12, 201);
        all.push_back ({ juce::String (endings) + " endings and 12 held keys", { { list } } });
    }
    // Many events of every kind, in one list, then the ending. The largest
    // lists put a controller 123 past the 65,536th event, over keys then held.
    for (const int count : { 10000, 70000, 200000 })
    {
        juce::Random random (count);
        List list = chaos (count, random, 0, 180);
        if (count > 65536)
        {
            list.insert (list.begin() + 66000, noteOn (2, 77, 59));
            list.insert (list.begin() + 66001, noteOn (3, 78, 59));
            list.insert (list.begin() + count - 10, controller (5, 123, 0, 179));
        }
        addEnding (list, 200);
        all.push_back ({ juce::String (count) + " events", { { list } } });
    }
    // The pedal down, up and down among more endings than the block holds,
    // and among more other events than it holds.
    for (const bool endings : { true, false })
    {
        List list;
        if (endings)
            addSweeps (list, 4200, 0, 100);
        else
            for (int i = 0; i < 6000; ++i)
                list.push_back (pressure (1 + i % 16, i % 128, i / 60));
        list.push_back (controller (1, 64, 127, 110));
        list.push_back (noteOn (1, 62, 111));
        list.push_back (noteOff (1, 62, 112));
        list.push_back (controller (1, 64, 0, 113));
        list.push_back (controller (1, 64, 127, 114));
        list.push_back (noteOn (1, 64, 115));
        list.push_back (noteOff (1, 64, 116));
        list.push_back (noteOn (1, 67, 117));
        list.push_back (controller (3, 64, 127, 118));
        all.push_back (
            { juce::String ("the pedal down, up and down among ") + (endings ? "endings" : "other events"), { { list } } });
    }
    // The pedal pressed again while down, and pressed on a second channel
    // after a lift on the first (the layer hears every channel's pedal):
    // what it holds is decided by the press before the release.
    {
        List list;
        addSweeps (list, 4200, 0, 100);
        list.push_back (controller (1, 64, 127, 105));
        list.push_back (noteOn (1, 62, 106));
        list.push_back (noteOff (1, 62, 107));
        list.push_back (controller (1, 64, 100, 110));
        all.push_back ({ "the pedal pressed again", { { list } } });
    }
    {
        List list;
        addSweeps (list, 4200, 0, 100);
        list.push_back (controller (2, 64, 127, 50));
        list.push_back (controller (1, 64, 0, 101));
        list.push_back (controller (2, 64, 127, 105));
        list.push_back (noteOn (1, 63, 106));
        list.push_back (noteOff (1, 63, 107));
        list.push_back (controller (2, 64, 127, 110));
        all.push_back ({ "the pedal on two channels", { { list } } });
    }
    // The pedal pressed in the block before; a key struck and let go in the
    // overflowing block sounds on.
    {
        List before { controller (1, 64, 127, 0) };
        List list;
        addSweeps (list, 4200, 0, 100);
        list.push_back (noteOn (1, 70, 120));
        list.push_back (noteOff (1, 70, 121));
        all.push_back ({ "the pedal down in the block before", { { before }, { list } } });
    }
    // Controller 123 amid endings: the keys before it stop, those after it sound.
    {
        List list;
        addHeld (list, 60, 6, 0);
        addSweeps (list, 3000, 10, 100);
        list.push_back (controller (5, 123, 0, 100));
        addSweeps (list, 2000, 101, 180);
        addHeld (list, 70, 4, 190);
        all.push_back ({ "controller 123 in the middle", { { list } } });
    }
    // The list's positions out of order: the sweeps come last in it.
    {
        List list;
        addHeld (list, 60, 12, 201);
        list.push_back (noteOff (1, 65, 230));
        addSweeps (list, 4300, 0, 200);
        juce::Random random (7);
        for (size_t i = list.size() - 1; i > 0; --i)
            std::swap (list[i], list[(size_t) random.nextInt ((int) i + 1)]);
        all.push_back ({ "unsorted positions", { { list } } });
    }
    // Two lists before one block, their positions interleaved.
    {
        List first, second;
        addSweeps (first, 3000, 0, 100, 50);
        addHeld (first, 60, 6, 150);
        addSweeps (second, 3000, 0, 140, 50);
        addHeld (second, 66, 6, 120);
        second.push_back (noteOff (1, 62, 160));
        all.push_back ({ "two lists merged", { { first, second } } });
    }
    // Keys struck in one block; one of them let go in a later block that
    // overflows with endings of other keys.
    {
        List earlier;
        addHeld (earlier, 60, 3, 0);
        List later;
        addSweeps (later, 2500, 0, 100, 50);
        later.push_back (noteOff (1, 61, 101));
        addSweeps (later, 2500, 102, 200, 50);
        addHeld (later, 70, 4, 210);
        all.push_back ({ "a key let go a block after it was struck", { { earlier }, { later } } });
    }
    return all;
}

// After each burst exactly the keys the player left down, or that the pedal
// holds, sound: none is lost, none is left on.
TEST (EventBurst, EveryBurstLeavesTheKeysAsThePlayerLeftThem)
{
    const double ratio = keyRatio();
    for (const auto& burst : bursts())
    {
        KeysModel player;
        for (const auto& lists : burst.blocks)
            player.hearBlock (lists);
        const auto expected = player.sounding();
        auto p = squareInstance();
        ASSERT_NE (p, nullptr);
        const auto heard = soundingKeysAfter (*p, burst.blocks, ratio);
        std::vector<int> lost, stuck;
        std::set_difference (expected.begin(), expected.end(), heard.begin(), heard.end(), std::back_inserter (lost));
        std::set_difference (heard.begin(), heard.end(), expected.begin(), expected.end(), std::back_inserter (stuck));
        std::printf ("%s: %d of %d keys silent, %d left on\n", burst.name.toRawUTF8(), (int) lost.size(), (int) expected.size(),
                     (int) stuck.size());
        EXPECT_EQ (heard, expected) << burst.name << ": heard " << keysText (heard) << ", the player left "
                                    << keysText (expected);
    }
}
} // namespace eventburst
