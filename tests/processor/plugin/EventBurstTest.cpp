// Bursts of host events beyond what a block keeps, through the shipped
// Morvanta.so: however many events, in whatever order and however many lists,
// the keys the player left down, and those the pedal holds, sound after the
// burst, and no other; every controller, pitch bend and the modulation wheel
// stay at the player's last value; and what a block brings is passed on to
// the host whole.
#include "PlayedKeys.h"
#include "notes/MidiEventInbox.h"
#include "notes/MidiEventTriage.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <thread>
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
    // Note-offs for keys not down, then twelve keys held: as many events as
    // the room a block has for them and one more, and around the rooms that
    // block and its triage may fill.
    std::vector<int> endingCounts { MidiEventInbox::room - 12, MidiEventInbox::room - 11 };
    for (const int room : { MidiEventInbox::room, MidiEventTriage::minCapacity })
        for (int endings = room - 6; endings <= room + 1; ++endings)
            endingCounts.push_back (endings);
    for (const int endings : endingCounts)
    {
        List list;
        addSweeps (list, endings, 0, 200);
        addHeld (list, 60, 12, 201);
        all.push_back ({ juce::String (endings) + " endings and 12 held keys", { { list } } });
    }
    // As many endings as the room holds and one more, the last letting go of
    // a key struck in the block before (the others sweep keys 0 to 49).
    {
        List before { noteOn (1, 70, 0) };
        List list;
        addSweeps (list, MidiEventInbox::room, 0, 200, 50);
        list.push_back (noteOff (1, 70, 201));
        all.push_back ({ "one ending past the room letting go of a key", { { before }, { list } } });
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

// A learnt controller (74 on Master Volume), pitch bend and the modulation
// wheel (which turns the square's volume down through the matrix), each
// moved in a burst from one end of its range to the other and left at a
// value of its own: as the player left it, the key held through the burst
// sounds as loud, and at the pitch, that one move to that value gives.
struct Control
{
    juce::String name;
    // The event moving it to value (of 0..127, pitch bend in steps of 128).
    Event (*move) (int value, int position);
    bool heardInPitch;
};

std::vector<Control> controls()
{
    return {
        { "learnt controller 74", [] (int v, int at) { return controller (1, 74, v, at); }, false },
        { "pitch bend",
          [] (int v, int at) {
              return Event { at, { 0xe0, 0, (juce::uint8) v } };
          },
          true },
        { "modulation wheel", [] (int v, int at) { return controller (1, 1, v, at); }, false },
    };
}

// The square with controller 74 learnt and the wheel in the matrix.
std::unique_ptr<HostedVstPlugin> controlledInstance()
{
    auto p = loadMorvanta();
    if (p == nullptr)
        return p;
    auto state = makeState (squareSound(), {});
    auto* map = state.createNewChildElement ("MidiControlMap");
    map->setAttribute ("name", "Morvanta");
    auto* learnt = map->createNewChildElement ("assign");
    learnt->setAttribute ("CC", "74");
    learnt->setAttribute ("param", "Master Volume");
    auto* matrix = state.getChildElement (0)->createNewChildElement ("ExtraData")->createNewChildElement ("ModulationMatrixes");
    auto* layer1 = matrix->createNewChildElement ("ModulationMatrix");
    layer1->setAttribute ("layer", 0);
    auto* wheel = layer1->createNewChildElement ("Assigns")->createNewChildElement ("assign");
    wheel->setAttribute ("controller", "Modulation");
    wheel->setAttribute ("parameter", "Mixer SQR Volume");
    wheel->setAttribute ("amount", "-0.9");
    restoreState (*p, state);
    p->prepare (rate, block);
    return p;
}

// An A struck and held, then the control's moves in the same list; 0.3 s
// later the loudness (LUFS) or pitch (Hz) of the next 16,384 samples.
double heardAfter (const Control& control, const List& moves)
{
    auto p = controlledInstance();
    if (p == nullptr)
        return 0.0;
    List list { noteOn (1, 69, 0) };
    list.insert (list.end(), moves.begin(), moves.end());
    sendLists (*p, { list });
    run (*p, block);
    for (int done = 0; done < (int) (0.3 * rate); done += block)
        run (*p, block);
    std::vector<float> left, right;
    for (int done = 0; done < window; done += block)
    {
        const auto out = run (*p, block);
        left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + block);
        right.insert (right.end(), out.getReadPointer (1), out.getReadPointer (1) + block);
    }
    if (control.heardInPitch)
        return soundmeasures::Spectrum (left.data(), right.data(), window, rate).strongestLineHz();
    return soundmeasures::loudness (left.data(), right.data(), window, rate);
}

TEST (EventBurst, ControllersEndAtThePlayersLastValue)
{
    constexpr int last = 70;
    for (const auto& control : controls())
    {
        const double alone = heardAfter (control, { control.move (last, 200) });
        // The burst's other values are heard apart from the last.
        for (const int other : { 5, 125 })
        {
            const double heard = heardAfter (control, { control.move (other, 200) });
            if (control.heardInPitch)
                EXPECT_GT (std::abs (1200.0 * std::log2 (heard / alone)), 50.0) << control.name << " at " << other;
            else
                EXPECT_GT (std::abs (heard - alone), 3.0) << control.name << " at " << other;
        }
        // With the note, the first count is one event past the room.
        for (const int count : { MidiEventInbox::room, 4193, 5000, 70000 })
        {
            // From end to end of the range, then the last value at the end.
            List list;
            for (int i = 0; i < count - 1; ++i)
                list.push_back (control.move (i % 2 == 0 ? 5 : 125, (int) ((long long) i * 200 / count)));
            list.push_back (control.move (last, 200));
            const double heard = heardAfter (control, list);
            std::printf ("%s after %d events: %.3f, moved alone %.3f\n", control.name.toRawUTF8(), count, heard, alone);
            if (control.heardInPitch)
                EXPECT_NEAR (1200.0 * std::log2 (heard / alone), 0.0, 10.0) << control.name << ", " << count << " events";
            else
                EXPECT_NEAR (heard, alone, 0.3) << control.name << ", " << count << " events";
        }
    }
}

// 4096 events of every kind, in two lists whose positions interleave, come
// back to the host from the block in time order, every one.
TEST (EventBurst, EveryEventOfABlockIsPassedOnToTheHostInOrder)
{
    auto p = squareInstance();
    ASSERT_NE (p, nullptr);
    std::vector<List> lists (2);
    for (int i = 0; i < MidiEventInbox::room; ++i)
    {
        const int position = (i * 7919) % block, channel = 1 + i % 16;
        const Event kinds[] = { noteOff (channel, i % 128, position), controller (channel, 1 + i % 100, i % 128, position),
                                pressure (channel, i % 128, position),
                                Event { position, { 0xe3, (juce::uint8) (i % 128), 64 } } };
        lists[(size_t) (i % 2)].push_back (kinds[i % 4]);
    }
    List expected = lists[0];
    expected.insert (expected.end(), lists[1].begin(), lists[1].end());
    std::stable_sort (expected.begin(), expected.end(), [] (const Event& a, const Event& b) { return a.position < b.position; });

    p->takeMidiOut();
    sendLists (*p, lists);
    run (*p, block);
    const auto out = p->takeMidiOut();
    ASSERT_EQ (out.size(), expected.size());
    int misplaced = 0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const auto& [position, message] = out[i];
        const auto& e = expected[i];
        misplaced += position != e.position || message.getRawDataSize() != e.size
                             || std::memcmp (message.getRawData(), e.bytes.data(), (size_t) e.size) != 0
                         ? 1
                         : 0;
    }
    EXPECT_EQ (misplaced, 0);
}
// A list a host thread sends while another renders lands whole in one block:
// its note-off, listed first but placed after the note-on listed last, ends
// the note, whether the list passes as it came or through the triage.
TEST (EventBurst, AListSentFromAHostThreadWhileBlocksRenderLandsWhole)
{
    const double ratio = keyRatio();
    for (const int count : { 300, 200000 })
    {
        List list { noteOff (1, 72, 100) };
        addSweeps (list, count - 2, 20, 90);
        list.push_back (noteOn (1, 72, 10));
        int stuck = 0;
        for (int trial = 0; trial < 20; ++trial)
        {
            auto p = squareInstance();
            ASSERT_NE (p, nullptr);
            std::atomic<int> blocksRun { 0 };
            std::atomic<bool> sent { false };
            // The list goes out while blocks run: after a few, at a moment of
            // the host thread's own choosing.
            std::thread host ([&] {
                while (blocksRun < 2 + trial % 3)
                    std::this_thread::yield();
                sendLists (*p, { list });
                sent = true;
            });
            while (! sent)
            {
                run (*p, block);
                ++blocksRun;
            }
            host.join();
            const auto heard = soundingKeysAfter (*p, {}, ratio);
            stuck += heard.count (72) > 0 ? 1 : 0;
        }
        std::printf ("a list of %d events sent during blocks: key 72 left on in %d of 20\n", count, stuck);
        EXPECT_EQ (stuck, 0) << count << " events";
    }
}
} // namespace eventburst
