// The player's events around a reset and at one sample position, through
// the shipped Morvanta.so, against a model of the keys and the pedal: notes
// struck, let go and struck again before, inside and after a reset's fade,
// the pedal pressed and let up inside it, every order of a key's events at
// one position, and the notes of a layer a load sets up.
#include "PlayedKeys.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <thread>

namespace eventsaroundreset
{
using namespace playedkeys;

constexpr int window = 16384;

// Plays an instance in blocks of one size along a timeline of events
// placed by the sample they fall on.
struct Timeline
{
    Timeline (HostedVstPlugin& p, int blockSize) : plugin (p), block (blockSize) {}

    HostedVstPlugin& plugin;
    int block;
    int now = 0;
    // The left channel of output pairs 1 and 2.
    std::vector<float> left, second;

    // Plays up to sample end, each block's events in one list in the
    // timeline's order.
    void playTo (const List& events, int end)
    {
        for (; now < end; now += block)
        {
            List list;
            for (const auto& e : events)
                if (e.position >= now && e.position < now + block)
                    list.push_back ({ e.position - now, e.bytes, e.size });
            sendLists (plugin, { list });
            const auto out = run (plugin, block);
            left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + block);
            second.insert (second.end(), out.getReadPointer (2), out.getReadPointer (2) + block);
        }
    }

    // Lets the releases end, then the keys heard over a window: those within
    // 12 dB of the strongest, as every key sounds at one velocity (the keys
    // struck again by an arpeggiator come within 5 dB, their spread beside
    // them 19 dB down).
    std::set<int> keysAfter (const List& events, double ratio)
    {
        const int from = now + (int) (0.5 * rate);
        playTo (events, from + window);
        return keysIn ({ left.begin() + from, left.begin() + from + window }, ratio, 12.0);
    }

    // The level of samples from..to of a pair, in dBFS of their root mean square.
    double dbfs (int from, int to, int pair = 0) const
    {
        const auto& signal = pair == 0 ? left : second;
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += (double) signal[(size_t) i] * signal[(size_t) i];
        return 20.0 * std::log10 (std::max (std::sqrt (sum / juce::jmax (1, to - from)), 1.0e-12));
    }
};

// The host slots the tests move: layer 1's arpeggiator and switch.
enum Slot
{
    arpeMode,
    enabled
};

// Layer 1 on a channel (0 for every channel); the modulation wheel turns the
// setting given through its matrix.
juce::XmlElement layerState (bool arpeggiates, const char* wheelSetting = nullptr, int channel = 0)
{
    auto sound = squareSound();
    sound.set ("Layer 1 Polyphony Voices", "24");
    sound.set ("Layer 1 Arpe Mode", arpeggiates ? "Up" : "Off");
    // Every step plays every key the arpeggiator holds, for the whole step,
    // one step in the window where the keys are heard.
    sound.set ("Layer 1 Arpe Chord Mode", "true");
    sound.set ("Layer 1 Arpe Gate", "1.0");
    sound.set ("Layer 1 Arpe Rate Rhythmic Value", "1/4");
    juce::StringPairArray other;
    other.set ("Layer 1 Midi Channel", channel == 0 ? juce::String ("omni") : juce::String (channel));
    auto state = makeState (sound, other);
    addHostMap (state, { "Layer 1 Arpe Mode", "Layer 1 Enabled" });
    if (wheelSetting != nullptr)
        assignModulationWheel (state, wheelSetting);
    return state;
}

enum class Cause
{
    none,
    globalLoad,
    globalLoadFromAnotherThread,
    polyphonyVoices,
    unisonoVoices,
    monoMode,
    polyphonyMode,
    arpeggiatorSwitch,
    allNotesOff,
    allSoundOff,
    resetAllControllers,
    layerOffAndOn,
    channelChange,
    channelMove
};

struct CauseRow
{
    Cause cause;
    const char* name;
    // The setting the modulation wheel turns, and the values it sends.
    const char* wheelSetting = nullptr;
    std::vector<int> values {};
    // The layer's channel before the cause, 0 for every channel.
    int channel = 0;
};

const CauseRow causes[] = {
    { Cause::none, "nothing" },
    { Cause::globalLoad, "a global load" },
    { Cause::globalLoadFromAnotherThread, "a global load from another thread" },
    // Each turned and back at the next sample, so the wheel's vibrato leaves
    // the keys' pitch alone: two resets, the second joining the first.
    { Cause::polyphonyVoices, "Polyphony Voices", "Polyphony Voices", { 127, 0 } },
    // Two voices a note.
    { Cause::unisonoVoices, "Unisono Voices", "Unisono Voices", { 9, 0 } },
    { Cause::monoMode, "Polyphony Mono Mode", "Polyphony Mono Mode", { 127, 0 } },
    { Cause::polyphonyMode, "Polyphony Mode", "Polyphony Mode", { 127, 0 } },
    { Cause::arpeggiatorSwitch, "the arpeggiator switched" },
    { Cause::allNotesOff, "All Notes Off" },
    { Cause::allSoundOff, "All Sound Off" },
    { Cause::resetAllControllers, "Reset All Controllers" },
    { Cause::layerOffAndOn, "the layer off and on" },
    { Cause::channelChange, "a load that moves the layer to channel 2" },
    // The old note filter hears nothing of channel 2, and all of channel 1.
    { Cause::channelMove, "a load that moves the layer from channel 1 to channel 2", nullptr, {}, 1 },
};

// Makes the cause between two blocks, or as controllers from the block's
// first sample, and tells the model what it does to the keys.
void makeCause (const CauseRow& row, HostedVstPlugin& p, const juce::XmlElement& state, bool arpeggiates, List& events, int at,
                KeysModel& model)
{
    const auto cause = row.cause;
    for (size_t i = 0; i < row.values.size(); ++i)
        events.push_back (controller (1, 1, row.values[i], at + (int) i));
    // A reset of the layer's notes: an active arpeggiator keeps its keys and
    // plays them on, a layer without one stops them.
    const auto stopsNotes = [&] {
        if (! arpeggiates)
            model.stopNotes();
    };
    switch (cause)
    {
        case Cause::none:
        case Cause::allSoundOff:
        case Cause::resetAllControllers:
            if (cause != Cause::none)
                events.push_back (controller (1, cause == Cause::allSoundOff ? 120 : 121, 0, at));
            break;
        case Cause::globalLoad:
            restoreState (p, state);
            stopsNotes();
            break;
        case Cause::globalLoadFromAnotherThread:
            std::thread ([&] { restoreState (p, state); }).join();
            stopsNotes();
            break;
        case Cause::polyphonyVoices:
        case Cause::unisonoVoices:
        case Cause::monoMode:
        case Cause::polyphonyMode: stopsNotes(); break;
        case Cause::arpeggiatorSwitch:
            // Switched on, the arpeggiator takes up the keys still down, those
            // whose voices later notes took too.
            p.setParameter (arpeMode, arpeggiates ? 0.0f : 1.0f / 6.0f);
            if (arpeggiates)
                model.stopNotes();
            else
            {
                model.held.fill (false);
                model.taken.fill (false);
            }
            break;
        case Cause::allNotesOff:
            // The model hears it: every note ends (the pedal is up here).
            events.push_back (controller (1, 123, 0, at));
            break;
        case Cause::layerOffAndOn:
            p.setParameter (enabled, 0.0f);
            p.setParameter (enabled, 1.0f);
            model.stopNotes();
            break;
        case Cause::channelChange:
        case Cause::channelMove:
            // Active or not, the arpeggiator lets go of the keys the layer's
            // note filter held on the old channel.
            restoreState (p, layerState (arpeggiates, nullptr, 2));
            model.stopNotes();
            break;
    }
}

// Keys held before the cause (60, 63 and 75, on a sounding layer; a reset
// stops 75 for good unless an arpeggiator plays it on), then around
// its fade (8 ms, 353 samples, and the load's values landing over 66 more):
// a note struck and let go, a held key struck again inside the fade and
// after it, a key let go before the pedal comes and one under it, the pedal
// let up and pressed again, a key under it after the fade. The keys left
// sounding lie three apart, so a note struck again, whose line spreads a
// little, is not heard as its neighbour.
List eventsAround (int at, int channel)
{
    return {
        noteOn (channel, 77, at + 30),    noteOff (channel, 77, at + 60),  noteOn (channel, 63, at + 100),
        noteOn (channel, 64, at + 120),   noteOff (channel, 64, at + 140), noteOn (channel, 66, at + 150),
        noteOn (channel, 67, at + 160),   pedal (channel, true, at + 200), noteOff (channel, 67, at + 250),
        pedal (channel, false, at + 300), pedal (channel, true, at + 320), noteOn (channel, 69, at + 330),
        noteOff (channel, 69, at + 340),  noteOn (channel, 60, at + 600),  noteOn (channel, 72, at + 700),
        noteOff (channel, 72, at + 710),
    };
}

// What layer 1 plays before the cause: keys 60, 63 and 75 held and
// sounding; nothing; or the same keys held on a layer gone silent, their
// voices taken by 24 later notes (all it has) let go 2.9 s before the cause,
// past the end of their release (their voices count as sounding for 2.5 s),
// so that a reset comes at once and a key struck again sounds only if the
// reset let every stage of the layer forget it was down.
enum class Before
{
    sounding,
    silent,
    decayed
};

List eventsBefore (Before before)
{
    if (before == Before::silent)
        return {};
    List events { noteOn (1, 60, 100), noteOn (1, 63, 101), noteOn (1, 75, 102) };
    if (before == Before::decayed)
        for (int key = 30; key < 54; ++key)
        {
            events.push_back (noteOn (1, key, (int) (0.05 * rate)));
            events.push_back (noteOff (1, key, (int) (0.1 * rate)));
        }
    return events;
}

// Every cause on layer 1, sounding, silent and decayed, with its arpeggiator
// on and off (a decayed layer's arpeggiator would strike its keys again), in
// blocks of 32, 256 and 4096: after the events around it, exactly the keys
// the model holds sound. A load that moves the layer's channel hears the
// events on the new channel, and none on the old one after it. A test for
// each block size, so that the three run side by side.
class EveryResetInBlocks : public testing::TestWithParam<int>
{};

TEST_P (EveryResetInBlocks, LeavesTheKeysAsThePlayerLeftThem)
{
    const double ratio = keyRatio();
    const int block = GetParam();
    int failures = 0, cases = 0;
    for (const auto& row : causes)
        for (const auto before : { Before::sounding, Before::silent, Before::decayed })
            for (const bool arpeggiates : { false, true })
            {
                if (before == Before::decayed && arpeggiates)
                    continue;
                const auto what = juce::String ("blocks of ") + juce::String (block) + ", " + row.name
                                  + juce::StringArray { " on a sounding layer", " on a silent layer",
                                                        " on a decayed layer with its keys held" }[(int) before]
                                  + (arpeggiates ? ", arpeggiator on" : ", arpeggiator off");
                auto p = loadMorvanta();
                ASSERT_NE (p, nullptr);
                const auto state = layerState (arpeggiates, row.wheelSetting, row.channel);
                restoreState (*p, state);
                p->prepare (rate, block);
                Timeline t { *p, block };
                KeysModel model;
                List events = eventsBefore (before);
                const double seconds = before == Before::decayed ? 3.0 : 0.25;
                const int at = ((int) (seconds * rate) + block - 1) / block * block;
                t.playTo (events, at);
                for (const auto& e : events)
                    model.hear (e);
                if (before == Before::decayed)
                {
                    model.voicesTaken();
                    ASSERT_LT (t.dbfs (at - (int) (0.02 * rate), at), -100.0)
                        << what << ": the layer still sounds before the cause";
                }

                List after;
                makeCause (row, *p, state, arpeggiates, after, at, model);
                const bool moves = row.cause == Cause::channelChange || row.cause == Cause::channelMove;
                for (const auto& e : eventsAround (at, moves ? 2 : 1))
                    after.push_back (e);
                for (const auto& e : after)
                    model.hear (e);
                // Keys struck on the old channel, inside the fade and after
                // it, which the moved layer no longer hears.
                if (row.cause == Cause::channelMove)
                    for (const int position : { at + 40, at + 800 })
                        after.push_back (noteOn (1, 78, position));
                events.insert (events.end(), after.begin(), after.end());
                std::stable_sort (events.begin(), events.end(),
                                  [] (const Event& a, const Event& b) { return a.position < b.position; });
                const auto heard = t.keysAfter (events, ratio);
                const auto expected = model.sounding();
                ++cases;
                if (heard != expected)
                    ++failures;
                EXPECT_EQ (heard, expected) << what << ": heard " << keysText (heard) << ", the player left "
                                            << keysText (expected);
            }
    std::printf ("blocks of %d: %d of %d cases leave the keys as the player left them\n", block, cases - failures, cases);
}

INSTANTIATE_TEST_SUITE_P (EventsAroundReset, EveryResetInBlocks, testing::Values (32, 256, 4096));

// Every order of a held key's note-off, note-on, pedal down and pedal up at
// one sample, the pedal up or down before, with the arpeggiator off and on,
// in a sorted list and in an unsorted one of 40 events (events at other
// positions listed between them, events that play nothing at the same
// position): the key sounds exactly as the order says.
TEST (EventsAroundReset, EventsAtOnePositionLandInTheListsOrder)
{
    const double ratio = keyRatio();
    constexpr int key = 66, at = 100;
    std::array<int, 4> order { 0, 1, 2, 3 };
    const auto eventOf = [] (int which) {
        switch (which)
        {
            case 0: return noteOff (1, key, at);
            case 1: return noteOn (1, key, at);
            case 2: return pedal (1, true, at);
            default: return pedal (1, false, at);
        }
    };
    int failures = 0, cases = 0;
    do
    {
        for (const bool pedalBefore : { false, true })
            for (const bool sorted : { true, false })
                for (const bool arpeggiates : { false, true })
                {
                    List list;
                    juce::Random random (order[0] * 64 + order[1] * 16 + order[2] * 4 + order[3]);
                    for (const int which : order)
                    {
                        list.push_back (eventOf (which));
                        if (sorted)
                            continue;
                        // Pressure plays nothing: at this position and at earlier
                        // and later ones, the list out of time order.
                        for (int i = 0; i < 3; ++i)
                            list.push_back (pressure (1, random.nextInt (128), at));
                        for (int i = 0; i < 6; ++i)
                            list.push_back (pressure (1, random.nextInt (128), random.nextInt (2 * at)));
                    }
                    auto p = loadMorvanta();
                    ASSERT_NE (p, nullptr);
                    restoreState (*p, layerState (arpeggiates));
                    p->prepare (rate, Session::hostBlock);
                    Timeline t { *p, Session::hostBlock };
                    List before { noteOn (1, key, 10) };
                    if (pedalBefore)
                        before.push_back (pedal (1, true, 20));
                    t.playTo (before, 2 * Session::hostBlock);
                    KeysModel model;
                    for (const auto& e : before)
                        model.hear (e);
                    model.hearBlock ({ list });
                    sendLists (*p, { list });
                    const auto heard = t.keysAfter ({}, ratio);
                    ++cases;
                    const auto expected = model.sounding();
                    if (heard != expected)
                        ++failures;
                    juce::String text;
                    for (const int which : order)
                        text << juce::StringArray { "off", "on", "pedal down", "pedal up" }[which] << ", ";
                    EXPECT_EQ (heard, expected)
                        << text << (sorted ? "sorted" : "unsorted") << (pedalBefore ? ", the pedal down before" : "")
                        << (arpeggiates ? ", arpeggiator on" : "") << ": heard " << keysText (heard) << ", the player left "
                        << keysText (expected);
                }
    } while (std::next_permutation (order.begin(), order.end()));
    std::printf ("%d of %d orders at one position sound as the player played them\n", cases - failures, cases);
}

// The loads of the test below: each sets up a layer to play a channel.
enum class Load
{
    enablesLayer2,
    movesLayer1ToChannel1,
    movesLayer1FromChannel1To2
};

// A load over a sounding layer that enables layer 2 on channel 2 (playing on
// output pair 2), moves layer 1 from every channel to channel 1, or from
// channel 1 to channel 2 (where the old note filter hears none of the new
// channel), and a note on that channel 0 to 400 samples later, inside the
// fade: it sounds once the fade has passed, as loud as after the same state
// loaded at once, and on no layer that no longer hears its channel.
TEST (EventsAroundReset, NotesAfterALoadPlayOnTheLayersItSetsUp)
{
    const auto stateOf = [] (Load load, bool setUp) {
        auto sound = squareSound();
        for (const auto& [name, value] : { std::pair { "Mixer SAW Volume", "0.0" },
                                           { "Mixer SQR Volume", "1.0" },
                                           { "VCO Pulse Width", "0.0" },
                                           { "VCA Source", "ENV2" },
                                           { "ENV2 Sustain", "1.0" },
                                           { "Polyphony Voices", "8" } })
            sound.set (juce::String ("Layer 2 ") + name, value);
        sound.set ("Layer 2 Enabled", load == Load::enablesLayer2 && setUp ? "true" : "false");
        // The channels and outputs are the host state's other values.
        juce::StringPairArray other;
        other.set ("Layer 2 Midi Channel", "2");
        if (load == Load::movesLayer1FromChannel1To2)
            other.set ("Layer 1 Midi Channel", setUp ? "2" : "1");
        else
            other.set ("Layer 1 Midi Channel", setUp ? "1" : "omni");
        other.set ("Layer 2 Audio Output Number", "2");
        return makeState (sound, other);
    };
    for (const auto load : { Load::enablesLayer2, Load::movesLayer1ToChannel1, Load::movesLayer1FromChannel1To2 })
    {
        const bool secondLayer = load == Load::enablesLayer2;
        const int channel = load == Load::movesLayer1ToChannel1 ? 1 : 2;
        const char* const names[] = { "layer 2 enabled on channel 2", "layer 1 moved to channel 1",
                                      "layer 1 moved from channel 1 to 2" };
        const char* name = names[(int) load];
        for (const int block : { 32, 256, 4096 })
        {
            // The same note on the state loaded at once, over silence.
            auto reference = loadMorvanta();
            ASSERT_NE (reference, nullptr);
            restoreState (*reference, stateOf (load, true));
            reference->prepare (rate, block);
            const int at = ((int) (0.1 * rate) + block - 1) / block * block;
            const int from = at + (int) (0.03 * rate), to = from + (int) (0.1 * rate);
            Timeline alone { *reference, block };
            alone.playTo ({ noteOn (channel, 69, at) }, to);
            const int pair = secondLayer ? 1 : 0;
            const double expected = alone.dbfs (from, to, pair);
            ASSERT_GT (expected, -40.0) << "the note does not sound on the state loaded at once";

            for (const int delay : { 0, 100, 200, 300, 400 })
            {
                auto p = loadMorvanta();
                ASSERT_NE (p, nullptr);
                restoreState (*p, stateOf (load, false));
                p->prepare (rate, block);
                Timeline t { *p, block };
                // Layer 1 sounds a key on a channel it no longer hears after
                // the load (3, or 1 where it moves from there), so the load
                // fades it out first.
                const int old = load == Load::movesLayer1FromChannel1To2 ? 1 : 3;
                t.playTo ({ noteOn (old, 60, 0) }, at);
                restoreState (*p, stateOf (load, true));
                t.playTo ({ noteOff (old, 60, at), noteOn (channel, 69, at + delay) }, to + delay);
                const double level = t.dbfs (from + delay, to + delay, pair);
                const double otherLayer = secondLayer ? t.dbfs (from + delay, to + delay, 0) : -240.0;
                std::printf ("%s, blocks of %d, a note %d samples after the load: %.1f dBFS (%.1f loaded at once), "
                             "layer 1 %.1f dBFS\n",
                             name, block, delay, level, expected, otherLayer);
                EXPECT_LT (otherLayer, -100.0) << "layer 1 plays a note on a channel it no longer hears";
                EXPECT_NEAR (level, expected, 3.0)
                    << name << ", blocks of " << block << ", " << delay << " samples after the load";
            }
        }
    }
}
} // namespace eventsaroundreset
