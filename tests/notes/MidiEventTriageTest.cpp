#include "notes/MidiBufferFill.h"
#include "notes/MidiEventTriage.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace
{
struct Event
{
    int position = 0;
    std::array<juce::uint8, 3> bytes {};
    int size = 3;
};

// What a player left: every key of every channel, the keys sounding on a
// layer that hears every channel (down, or let go under the pedal since its
// last lift), every controller, pitch bend and pressure. All Notes Off lets
// every key and pedal up.
struct PlayedState
{
    std::array<bool, 16 * 128> down {};
    std::array<bool, 128> layerDown {}, layerHeld {};
    bool layerPedal = false;
    std::array<int, 16 * 128> controllers {};
    std::array<int, 16> bends {}, pressures {};

    PlayedState()
    {
        controllers.fill (-1);
        bends.fill (-1);
        pressures.fill (-1);
    }

    void hear (const juce::uint8* b, int size)
    {
        const int kind = b[0] & 0xf0, channel = b[0] & 0x0f;
        if (size == 3 && (kind == 0x80 || kind == 0x90))
        {
            const bool on = kind == 0x90 && b[2] > 0;
            down[(size_t) (channel * 128 + b[1])] = on;
            if (! on && layerDown[b[1]] && layerPedal)
                layerHeld[b[1]] = true;
            layerDown[b[1]] = on;
        }
        else if (size == 3 && kind == 0xb0)
        {
            controllers[(size_t) (channel * 128 + b[1])] = b[2];
            if (b[1] == 64)
            {
                layerPedal = b[2] >= 64;
                if (! layerPedal)
                    layerHeld.fill (false);
            }
            else if (b[1] == 123)
            {
                down.fill (false);
                layerDown.fill (false);
                layerHeld.fill (false);
                layerPedal = false;
            }
        }
        else if (size == 3 && kind == 0xe0)
            bends[(size_t) channel] = b[1] | (b[2] << 7);
        else if (size == 2 && kind == 0xd0)
            pressures[(size_t) channel] = b[1];
    }

    bool operator== (const PlayedState& other) const
    {
        const auto sounding = [] (const PlayedState& s) {
            std::array<bool, 128> keys {};
            for (size_t k = 0; k < keys.size(); ++k)
                keys[k] = s.layerDown[k] || s.layerHeld[k];
            return keys;
        };
        return down == other.down && sounding (*this) == sounding (other) && layerPedal == other.layerPedal
               && controllers == other.controllers && bends == other.bends && pressures == other.pressures;
    }
};

PlayedState stateAfter (const juce::MidiBuffer& buffer)
{
    PlayedState state;
    for (const auto meta : buffer)
        state.hear (meta.data, meta.numBytes);
    return state;
}

// Events of every kind at random positions: keys struck and let go on four
// channels, controllers (the pedal and All Notes Off among them), pitch
// bend, pressure of both kinds, program changes and the clock; the pedal
// moves pedalMoves times.
std::vector<Event> burst (int count, int pedalMoves, juce::Random& random)
{
    std::vector<Event> events;
    const auto add = [&] (std::initializer_list<int> bytes) {
        Event e;
        e.position = random.nextInt (512);
        e.size = (int) bytes.size();
        std::transform (bytes.begin(), bytes.end(), e.bytes.begin(), [] (int b) { return (juce::uint8) b; });
        events.push_back (e);
    };
    for (int i = 0; i < count - pedalMoves; ++i)
    {
        const int channel = random.nextInt (4), roll = random.nextInt (100), value = random.nextInt (128);
        const int key = 60 + random.nextInt (13);
        if (roll < 28)
            add ({ 0x90 | channel, key, 1 + value % 127 });
        else if (roll < 55)
            add ({ (roll < 50 ? 0x80 : 0x90) | channel, key, 0 });
        else if (roll < 70)
            add ({ 0xb0 | channel, random.nextBool() ? 1 + random.nextInt (11) : random.nextInt (128), value });
        else if (roll < 80)
            add ({ 0xe0 | channel, value, random.nextInt (128) });
        else if (roll < 88)
            add ({ 0xd0 | channel, value });
        else if (roll < 92)
            add ({ 0xa0 | channel, key, value });
        else if (roll < 94)
            add ({ 0xc0 | channel, value });
        else if (roll < 99)
            add ({ 0xf8 });
        else
            add ({ 0xb0 | channel, 123, 0 });
    }
    for (int i = 0; i < pedalMoves; ++i)
        add ({ 0xb0 | random.nextInt (4), 64, random.nextBool() ? 127 : 0 });
    std::shuffle (events.begin(), events.end(), std::default_random_engine ((unsigned) random.nextInt()));
    return events;
}
} // namespace

// However many events come, in time order or not, what the triage keeps
// leaves every key, the pedal, every controller, pitch bend and pressure as
// the player left them, in time order and within its room; up to its
// capacity it keeps everything.
TEST (MidiEventTriage, KeepsEveryLastStateInAnyOrderOfArrival)
{
    juce::Random random (86);
    for (const int capacity : { 256, 4096 })
    {
        MidiEventTriage triage (capacity);
        const int room = juce::jmax (capacity, MidiEventTriage::minCapacity);
        juce::MidiBuffer all, kept;
        kept.ensureSize ((size_t) (room * MidiEventTriage::bytesPerEvent));
        struct Case
        {
            int count, pedalMoves;
            bool inTimeOrder;
        };
        // Out of time order the pedal's moves fit the room; in order they need not.
        for (const auto c : { Case { capacity, 40, false }, Case { capacity + 1, 40, false }, Case { 3 * capacity, 60, false },
                              Case { 30000, 200, false }, Case { 30000, 8000, true }, Case { capacity + 1, 300, true } })
        {
            SCOPED_TRACE (testing::Message() << capacity << " / " << c.count << " events, " << c.pedalMoves << " pedal moves"
                                             << (c.inTimeOrder ? ", in time order" : ""));
            for (int round = 0; round < 4; ++round)
            {
                auto events = burst (c.count, c.pedalMoves, random);
                if (c.inTimeOrder)
                    std::stable_sort (events.begin(), events.end(),
                                      [] (const Event& a, const Event& b) { return a.position < b.position; });
                all.clear();
                for (const auto& e : events)
                {
                    triage.add (e.bytes.data(), e.size, e.position);
                    MidiBufferFill::append (all, e.bytes.data(), e.size, e.position);
                }
                MidiBufferSorter (c.count).sort (all);
                triage.select (kept);

                EXPECT_TRUE (stateAfter (kept) == stateAfter (all)) << "round " << round;
                EXPECT_TRUE (MidiBufferFill::isInTimeOrder (kept));
                EXPECT_LE (kept.getNumEvents(), room);
                if (c.count <= capacity)
                {
                    EXPECT_EQ (kept.getNumEvents(), c.count);
                }
            }
        }
    }
}
