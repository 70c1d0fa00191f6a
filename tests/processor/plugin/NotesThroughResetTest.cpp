// What a player does while the sound is taken away and given back, through
// the shipped Morvanta.so: a burst of notes during a load's fade or after All
// Notes Off (controller 123), the sustain pedal across a load, the send
// effects' tails at All Notes Off and the arpeggiator switched over a chord.
#include "PluginRig.h"
#include "support/SoundMeasures.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
using namespace pluginrig;
namespace sm = soundmeasures;

int samplesOf (double seconds) { return (int) (seconds * rate); }

double dbfs (double x) { return 20.0 * std::log10 (std::max (x, 1.0e-15)); }

// A session whose sound is read as levels, too.
struct Player : Session
{
    // The level of the last seconds played, in dBFS of their root mean square.
    double lastDbfs (double seconds) const { return rmsDbfs (now() - samplesOf (seconds), now()); }

    double rmsDbfs (int from, int to) const
    {
        double sum = 0.0;
        for (int i = juce::jmax (from, 0); i < to; ++i)
            sum += (double) left[(size_t) i] * left[(size_t) i] + (double) right[(size_t) i] * right[(size_t) i];
        return dbfs (std::sqrt (sum / (2.0 * juce::jmax (1, to - from))));
    }
};

juce::MidiBuffer chord (bool on, int sample = 0)
{
    juce::MidiBuffer midi;
    for (int key : { 60, 64, 67 })
        midi.addEvent (on ? juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, key), sample);
    return midi;
}

// The host's state of a sound that holds while its key is down and stops
// soon after it goes up, on all eight layers, each listening on every channel.
juce::StringPairArray shortSound()
{
    juce::StringPairArray sound;
    sound.set ("Master Volume", "0.5");
    for (int layer = 1; layer <= 8; ++layer)
    {
        const auto prefix = "Layer " + juce::String (layer) + " ";
        sound.set (prefix + "Enabled", "true");
        sound.set (prefix + "Polyphony Voices", "16");
        sound.set (prefix + "VCA Source", "ENV2");
        sound.set (prefix + "ENV2 Sustain", "1.0");
        sound.set (prefix + "ENV2 Release", "0.1");
        sound.set (prefix + "ENV1 Release", "0.1");
    }
    return sound;
}

// Forty keys struck one sample apart, then let go in the same order: all of
// them inside the 8 ms fade that began just before.
juce::MidiBuffer burstOfNotes (int first)
{
    juce::MidiBuffer midi;
    for (int n = 0; n < 40; ++n)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + n, (juce::uint8) 90), first + n);
        midi.addEvent (juce::MidiMessage::noteOff (1, 36 + n), first + 40 + n);
    }
    return midi;
}

// Eight omni layers hold a chord; then a load (the host restores a state) or
// All Notes Off, and a burst of notes inside the fade: 3 s later all is quiet,
// as it is when the same notes come without the change.
TEST (NotesThroughReset, ABurstDuringAFadeEndsInSilence)
{
    enum class Change
    {
        none,
        load,
        allNotesOff
    };
    for (const auto change : { Change::none, Change::load, Change::allNotesOff })
    {
        Player p;
        ASSERT_NE (p.plugin, nullptr);
        restoreState (*p.plugin, shortSound(), {});
        p.plugin->prepare (rate, Session::hostBlock);
        p.play (0.3, chord (true));
        juce::MidiBuffer midi = chord (false, 1);
        int first = 2;
        if (change == Change::load)
            restoreState (*p.plugin, shortSound(), {});
        if (change == Change::allNotesOff)
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 0);
            first = 10;
        }
        midi.addEvents (burstOfNotes (first), 0, -1, 0);
        p.play (3.0, midi);
        const double level = p.lastDbfs (0.1);
        std::printf ("burst after %s: %.1f dBFS 3 s later\n",
                     change == Change::none   ? "nothing"
                     : change == Change::load ? "a load"
                                              : "All Notes Off",
                     level);
        EXPECT_LT (level, -100.0) << "a note sounds on after its note-off (change " << (int) change << ")";
    }
}

// A note played after a load and let go while the pedal is down sounds on as
// it does without the load, and stops once the pedal goes up: the pedal held
// across the load, or pressed while the old sound fades. Not so after All
// Notes Off, whose reset lets the pedal up until it comes again.
TEST (NotesThroughReset, ThePedalOutlivesALoad)
{
    enum class Pedal
    {
        noLoad,
        heldAcross,
        pressedInTheFade,
        // All Notes Off lets the pedal up, as its reset of the notes does.
        heldAcrossAllNotesOff
    };
    const auto pedal = [] (bool down, int sample) {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0), sample);
        return midi;
    };
    const juce::StringPairArray sound = shortSound();
    double alone = 0.0;
    for (const auto how : { Pedal::noLoad, Pedal::heldAcross, Pedal::pressedInTheFade, Pedal::heldAcrossAllNotesOff })
    {
        Player p;
        ASSERT_NE (p.plugin, nullptr);
        restoreState (*p.plugin, sound, {});
        p.plugin->prepare (rate, Session::hostBlock);
        if (how != Pedal::pressedInTheFade)
            p.play (0.05, pedal (true, 0));
        // The load comes over a chord, which it fades out; the note alone is
        // the measure.
        p.play (0.3, how == Pedal::noLoad ? juce::MidiBuffer() : chord (true));
        juce::MidiBuffer change = how == Pedal::noLoad ? juce::MidiBuffer() : chord (false);
        if (how == Pedal::heldAcross || how == Pedal::pressedInTheFade)
            restoreState (*p.plugin, sound, {});
        if (how == Pedal::heldAcrossAllNotesOff)
            change.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 20);
        if (how == Pedal::pressedInTheFade)
            change.addEvents (pedal (true, 40), 0, -1, 0);
        p.play (0.1, change);
        // The next note, let go at once: the pedal holds it.
        juce::MidiBuffer next;
        next.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 0);
        next.addEvent (juce::MidiMessage::noteOff (1, 72), samplesOf (0.05));
        p.play (0.6, next);
        const double held = p.lastDbfs (0.1);
        p.play (0.5, pedal (false, 0));
        const double released = p.lastDbfs (0.1);
        std::printf ("pedal case %d: %.1f dBFS while the pedal holds, %.1f dBFS after it goes up\n", (int) how, held, released);
        if (how == Pedal::noLoad)
            alone = held;
        if (how == Pedal::heldAcrossAllNotesOff)
        {
            EXPECT_LT (held, -100.0) << "the pedal outlives All Notes Off";
            continue;
        }
        EXPECT_GT (held, -40.0) << "case " << (int) how << ": the pedal does not hold the note";
        EXPECT_NEAR (held, alone, 3.0) << "case " << (int) how;
        EXPECT_LT (released, -100.0) << "case " << (int) how << ": the note sounds on after the pedal went up";
    }
}

// All Notes Off stops the layers' notes only: the send effects' tails, on
// output pair 2, ring on through it, neither faded nor cleared.
TEST (NotesThroughReset, AllNotesOffLeavesTheEffectTailsRinging)
{
    Player p;
    ASSERT_NE (p.plugin, nullptr);
    juce::StringPairArray sound = shortSound(), other;
    for (const auto* fx : { "1", "2" })
    {
        sound.set (juce::String ("FX ") + fx + " State", "on");
        sound.set (juce::String ("Layer 1 FX") + fx + " Send", "1.0");
        other.set (juce::String ("FX ") + fx + " Audio Output Number", "2");
    }
    restoreState (*p.plugin, sound, other);
    p.plugin->prepare (rate, Session::hostBlock);
    p.pair = 1;
    p.play (0.8, chord (true));
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), Session::hostBlock / 3);
    const int at = p.now() + Session::hostBlock / 3;
    p.play (0.1, midi);
    // Millisecond by millisecond through the fade, the reset and after: the
    // returns swing as the echoes of the chord come and go, but a fade would
    // take them to silence.
    const double before = p.rmsDbfs (at - samplesOf (0.01), at);
    EXPECT_GT (before, -60.0) << "the returns did not sound";
    for (int ms = 0; ms < 30; ++ms)
    {
        const int from = at + samplesOf (0.001 * ms);
        EXPECT_GT (p.rmsDbfs (from, from + samplesOf (0.001)), before - 12.0) << ms << " ms on: the returns fade or stop";
    }
}

// The arpeggiator switched on and off again over a held chord: its restart
// stops the layer's notes, which fade out first.
TEST (NotesThroughReset, TheArpeggiatorSwitchFades)
{
    Player p;
    ASSERT_NE (p.plugin, nullptr);
    juce::StringPairArray sound = shortSound();
    for (int layer = 2; layer <= 8; ++layer)
        sound.set ("Layer " + juce::String (layer) + " Enabled", "false");
    // A dark saw, whose own steps are small: a cut would stand out.
    sound.set ("Layer 1 VCF Frequency", "0.3");
    sound.set ("Layer 1 Insert Effect", "None");
    auto state = makeState (sound, {});
    addHostMap (state, { "Layer 1 Arpe Mode" });
    restoreState (*p.plugin, state);
    p.plugin->prepare (rate, Session::hostBlock);
    p.plugin->setPlaying (true);
    p.play (0.3, chord (true));
    for (const float mode : { 1.0f / 6.0f, 0.0f })
    {
        const int at = p.now();
        p.plugin->setParameter (0, mode);
        p.play (0.3);
        const auto m = p.measure (at);
        ASSERT_TRUE (m.sounded);
        EXPECT_LE (m.stepOverUsualDb, 6.0) << "Arpe Mode to " << mode << ": a click";
    }
}
} // namespace
