// What a player does while the sound is taken away and given back, through
// the shipped Morvanta.so: a burst of notes during a load's fade or after All
// Notes Off (controller 123), the sustain pedal across a load, the send
// effects' tails at All Notes Off and the arpeggiator switched over a chord.
#include "PluginRig.h"
#include "dsp/ResetFade.h"
#include "support/SoundMeasures.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <vector>

// The audio thread's mallocs, counted while a test asks: every allocation of
// the process, the plug-in's too, passes through these. Not under the
// sanitizers, whose allocators stand in for these.
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
#define MORVANTA_COUNTS_MALLOCS 1
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);
}
namespace
{
thread_local bool countingMallocs = false;
std::atomic<long> mallocsCounted { 0 };
void countMalloc()
{
    if (countingMallocs)
        mallocsCounted.fetch_add (1, std::memory_order_relaxed);
}
} // namespace
extern "C"
{
    void* malloc (std::size_t size) noexcept
    {
        countMalloc();
        return __libc_malloc (size);
    }
    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        countMalloc();
        return __libc_calloc (count, size);
    }
    void* realloc (void* p, std::size_t size) noexcept
    {
        countMalloc();
        return __libc_realloc (p, size);
    }
    void free (void* p) noexcept { __libc_free (p); }
}
#else
#define MORVANTA_COUNTS_MALLOCS 0
#endif

namespace
{
#if MORVANTA_COUNTS_MALLOCS
// The allocations of the audio thread while the plug-in renders one block of
// the events, the host's lists grown for them beforehand.
long allocationsOfABlock (HostedVstPlugin& plugin, const juce::MidiBuffer& midi)
{
    plugin.reserveEvents (midi.getNumEvents());
    juce::AudioBuffer<float> out (22, pluginrig::Session::hostBlock);
    out.clear();
    mallocsCounted = 0;
    countingMallocs = true;
    plugin.processBlock (midi, out, pluginrig::Session::hostBlock);
    countingMallocs = false;
    return mallocsCounted.load();
}
#endif
} // namespace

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

    // The next note, let go at once while the pedal is down: its level while
    // the pedal holds it (over the last window of 0.55 s after its key went
    // up), then once the pedal goes up.
    std::pair<double, double> nextNoteUnderThePedal (double window = 0.1)
    {
        juce::MidiBuffer next;
        next.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 0);
        next.addEvent (juce::MidiMessage::noteOff (1, 72), (int) (0.05 * rate));
        play (0.6, next);
        const double held = lastDbfs (window);
        juce::MidiBuffer up;
        up.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
        play (0.5, up);
        return { held, lastDbfs (0.1) };
    }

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

juce::MidiBuffer controller (int number, int value, int sample)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), sample);
    return midi;
}

juce::MidiBuffer pedalEvent (bool down, int sample)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0), sample);
    return midi;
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
    const juce::StringPairArray sound = shortSound();
    double alone = 0.0;
    for (const auto how : { Pedal::noLoad, Pedal::heldAcross, Pedal::pressedInTheFade, Pedal::heldAcrossAllNotesOff })
    {
        Player p;
        ASSERT_NE (p.plugin, nullptr);
        restoreState (*p.plugin, sound, {});
        p.plugin->prepare (rate, Session::hostBlock);
        if (how != Pedal::pressedInTheFade)
            p.play (0.05, pedalEvent (true, 0));
        // The load comes over a chord, which it fades out; the note alone is
        // the measure.
        p.play (0.3, how == Pedal::noLoad ? juce::MidiBuffer() : chord (true));
        juce::MidiBuffer change = how == Pedal::noLoad ? juce::MidiBuffer() : chord (false);
        if (how == Pedal::heldAcross || how == Pedal::pressedInTheFade)
            restoreState (*p.plugin, sound, {});
        if (how == Pedal::heldAcrossAllNotesOff)
            change.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 20);
        if (how == Pedal::pressedInTheFade)
            change.addEvents (pedalEvent (true, 40), 0, -1, 0);
        p.play (0.1, change);
        // The next note, let go at once: the pedal holds it.
        const auto [held, released] = p.nextNoteUnderThePedal();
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

// The pedal held across a change of each layer setting that stops the layer's
// notes, moved by the modulation wheel through the layer's matrix in the
// middle of a block, over a chord (its
// notes fade out first) and in silence (the reset comes at once): the next
// note, let go at once, sounds on while the pedal stays down, as it does with
// no change and no chord, and stops when it goes up.
TEST (NotesThroughReset, ThePedalOutlivesEveryVoiceSettingsReset)
{
    const juce::StringArray settings { "Unisono Voices", "Polyphony Voices", "Polyphony Mono Mode", "Polyphony Mode" };
    // The pedal holds the note alone, without the chord, which every setting's reset stops.
    juce::StringPairArray sound = shortSound();
    for (int layer = 2; layer <= 8; ++layer)
        sound.set ("Layer " + juce::String (layer) + " Enabled", "false");
    double alone = 0.0;
    for (int slot = -1; slot < settings.size(); ++slot)
        for (const bool overAChord : { true, false })
        {
            if (slot < 0 && overAChord)
                continue;
            Player p;
            ASSERT_NE (p.plugin, nullptr);
            // The modulation wheel turns the setting through layer 1's matrix.
            auto state = makeState (sound, {});
            if (slot >= 0)
                assignModulationWheel (state, settings[slot]);
            restoreState (*p.plugin, state);
            p.plugin->prepare (rate, Session::hostBlock);
            p.play (0.05, pedalEvent (true, 0));
            if (overAChord)
                p.play (0.3, chord (true));
            juce::MidiBuffer change = overAChord ? chord (false) : juce::MidiBuffer();
            change.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 10);
            p.play (0.1, change);
            const double between = p.lastDbfs (0.05);
            const auto [held, released] = p.nextNoteUnderThePedal();
            const auto what =
                (slot < 0 ? juce::String ("no change") : settings[slot]) + (overAChord ? " over a chord" : " in silence");
            std::printf ("%s: %.1f dBFS before the next note, %.1f dBFS while the pedal holds, %.1f dBFS after it goes up\n",
                         what.toRawUTF8(), between, held, released);
            if (slot < 0)
                alone = held;
            // The change stopped the chord, though the pedal held it.
            EXPECT_LT (between, -100.0) << what << ": the setting did not reset the layer";
            // Unisono voices play louder; the note must not be quieter.
            EXPECT_GT (held, alone - 6.0) << what << ": the pedal does not hold the next note";
            EXPECT_LT (released, -100.0) << what << ": the note sounds on after the pedal went up";
        }
}

// Every cause that resets layer 1's notes or lets its keys go, on the layer
// sounding (a chord the pedal holds) and silent, with its arpeggiator on and
// off, in short and long blocks, the pedal down before the cause: the next
// note, let go at once, sounds on while the pedal stays down, as it does with
// no cause, and ends when the pedal goes up. All Notes Off lets the pedal up
// on a layer that does not arpeggiate (as its reset of the notes does), so
// there the note ends with its key; an active arpeggiator keeps its own pedal
// through it.
TEST (NotesThroughReset, ThePedalThroughEveryResetCause)
{
    enum class Cause
    {
        none,
        globalLoad,
        allNotesOff,
        arpeggiatorSwitch,
        polyphonyVoices,
        monoMode,
        layerOffAndOn
    };
    struct Row
    {
        Cause cause;
        const char* name;
        // The voice setting the modulation wheel turns, in the middle of a block.
        const char* setting = nullptr;
    };
    const Row rows[] = {
        { Cause::globalLoad, "a global load" },
        { Cause::allNotesOff, "All Notes Off" },
        { Cause::arpeggiatorSwitch, "the arpeggiator switched" },
        { Cause::polyphonyVoices, "Polyphony Voices", "Polyphony Voices" },
        { Cause::monoMode, "Polyphony Mono Mode", "Polyphony Mono Mode" },
        { Cause::layerOffAndOn, "the layer off and on" },
    };
    juce::StringPairArray sound = shortSound();
    for (int layer = 2; layer <= 8; ++layer)
        sound.set ("Layer " + juce::String (layer) + " Enabled", "false");

    struct Heard
    {
        double before, held, released;
    };
    const auto play = [&] (const Row& row, bool sounding, bool arpeggiates, int block) -> Heard {
        Player p;
        if (p.plugin == nullptr)
            return {};
        p.blockSize = block;
        auto layerSound = sound;
        layerSound.set ("Layer 1 Arpe Mode", arpeggiates ? "Up" : "Off");
        auto state = makeState (layerSound, {});
        if (row.setting != nullptr)
            assignModulationWheel (state, row.setting);
        addHostMap (state, { "Layer 1 Arpe Mode", "Layer 1 Enabled" });
        restoreState (*p.plugin, state);
        p.plugin->prepare (rate, block);
        // The pedal comes once the arpeggiator has taken up its mode.
        p.play (0.05);
        p.play (0.05, pedalEvent (true, 0));
        p.play (0.3, sounding ? chord (true) : juce::MidiBuffer());
        p.play (0.1, sounding ? chord (false) : juce::MidiBuffer());
        const double before = p.lastDbfs (0.1);

        juce::MidiBuffer midi;
        switch (row.cause)
        {
            case Cause::none: break;
            case Cause::globalLoad: restoreState (*p.plugin, state); break;
            case Cause::allNotesOff: midi = controller (123, 0, 20); break;
            case Cause::arpeggiatorSwitch: p.plugin->setParameter (0, arpeggiates ? 0.0f : 1.0f / 6.0f); break;
            case Cause::polyphonyVoices:
            case Cause::monoMode: midi = controller (1, 127, 20); break;
            case Cause::layerOffAndOn:
                p.plugin->setParameter (1, 0.0f);
                p.play (0.05);
                p.plugin->setParameter (1, 1.0f);
                break;
        }
        p.play (0.1, midi);
        // An arpeggiated note comes and goes with its steps: a longer window.
        const auto [held, released] = p.nextNoteUnderThePedal (0.3);
        return { before, held, released };
    };

    // A reset made at once lands inside a block or at its start.
    for (const int block : { 64, 256, 4096 })
    {
        // The next note with no cause, with the arpeggiator off and on.
        double alone[2] {};
        for (const bool arpeggiates : { false, true })
        {
            alone[arpeggiates] = play ({ Cause::none, "nothing" }, false, arpeggiates, block).held;
            std::printf ("blocks of %d, the pedal alone, arpeggiator %s: %.1f dBFS\n", block, arpeggiates ? "on" : "off",
                         alone[arpeggiates]);
            ASSERT_GT (alone[arpeggiates], -40.0) << "the pedal does not hold the note even without a reset";
        }
        for (const auto& row : rows)
            for (const bool sounding : { true, false })
                for (const bool arpeggiates : { false, true })
                {
                    const auto heard = play (row, sounding, arpeggiates, block);
                    const auto what = "blocks of " + juce::String (block) + ", " + row.name
                                      + (sounding ? " on a sounding layer" : " on a silent layer")
                                      + (arpeggiates ? ", arpeggiator on" : ", arpeggiator off");
                    std::printf ("%s: %.1f dBFS before, %.1f dBFS while the pedal holds, %.1f dBFS after it goes up\n",
                                 what.toRawUTF8(), heard.before, heard.held, heard.released);
                    if (sounding)
                        EXPECT_GT (heard.before, -60.0) << what << ": the pedal does not hold the chord";
                    else
                        EXPECT_LT (heard.before, -100.0) << what << ": the layer is not silent";
                    const bool arpeggiatesAfter = row.cause == Cause::arpeggiatorSwitch ? ! arpeggiates : arpeggiates;
                    if (row.cause == Cause::allNotesOff && ! arpeggiates)
                        EXPECT_LT (heard.held, -100.0) << what << ": the pedal outlives All Notes Off";
                    else
                        EXPECT_GT (heard.held, alone[arpeggiatesAfter] - 12.0)
                            << what << ": the pedal does not hold the next note";
                    EXPECT_LT (heard.released, -100.0) << what << ": the note sounds on after the pedal went up";
                }
    }
}

// Reset All Controllers (controller 121) stops nothing: a chord the pedal
// holds sounds on through it, and stops at All Notes Off (controller 123).
TEST (NotesThroughReset, ResetAllControllersLeavesTheNotesSounding)
{
    Player p;
    ASSERT_NE (p.plugin, nullptr);
    restoreState (*p.plugin, shortSound(), {});
    p.plugin->prepare (rate, Session::hostBlock);
    p.play (0.05, pedalEvent (true, 0));
    p.play (0.3, chord (true));
    p.play (0.2, chord (false));
    const double before = p.lastDbfs (0.1);
    p.play (0.3, controller (121, 0, 20));
    const double after121 = p.lastDbfs (0.1);
    p.play (0.3, controller (123, 0, 20));
    const double after123 = p.lastDbfs (0.1);
    std::printf ("a chord under the pedal: %.1f dBFS, %.1f after controller 121, %.1f after 123\n", before, after121, after123);
    EXPECT_GT (before, -40.0) << "the chord did not sound";
    EXPECT_NEAR (after121, before, 3.0) << "Reset All Controllers changed the chord";
    EXPECT_LT (after123, -100.0) << "All Notes Off left the chord sounding";
}

// A key struck, then a block of other events (aftertouch, which nothing
// plays), then its note-off in the same block: however many came before it,
// the note-off ends the note.
TEST (NotesThroughReset, ANoteOffAfterABurstEndsItsNote)
{
    for (const int burst : { 4095, 4200, 10000 })
    {
        Player p;
        ASSERT_NE (p.plugin, nullptr);
        restoreState (*p.plugin, shortSound(), {});
        p.plugin->prepare (rate, Session::hostBlock);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        for (int i = 0; i < burst; ++i)
            midi.addEvent (juce::MidiMessage::aftertouchChange (1, 60, i % 128), 1 + i * 200 / burst);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 220);
        p.play (0.5, midi);
        const double level = p.lastDbfs (0.1);
        std::printf ("note-off after %d events: %.1f dBFS 0.5 s later\n", burst, level);
        EXPECT_LT (level, -100.0) << "the note-off after " << burst << " events was lost";
    }
}

// A block of 10,000 events, notes among them, through the plug-in's entry:
// the audio thread allocates nothing for it, the plug-in's event intake, its
// MIDI queue and the note input alike.
TEST (NotesThroughReset, ABlockOfTenThousandEventsAllocatesNothing)
{
#if MORVANTA_COUNTS_MALLOCS
    Player p;
    ASSERT_NE (p.plugin, nullptr);
    restoreState (*p.plugin, shortSound(), {});
    p.plugin->prepare (rate, Session::hostBlock);
    p.play (0.1, chord (true));
    juce::MidiBuffer midi;
    for (int i = 0; i < 10000; ++i)
    {
        const int key = 36 + i % 48;
        const auto m = i % 4 == 0   ? juce::MidiMessage::noteOn (1 + i % 16, key, (juce::uint8) 80)
                       : i % 4 == 1 ? juce::MidiMessage::noteOff (1 + i % 16, key)
                       : i % 4 == 2 ? juce::MidiMessage::controllerEvent (1 + i % 16, 1, i % 128)
                                    : juce::MidiMessage::pitchWheel (1 + i % 16, (i * 7) % 16384);
        midi.addEvent (m, i * Session::hostBlock / 10000);
    }
    const long allocations = allocationsOfABlock (*p.plugin, midi);
    std::printf ("a block of 10,000 events: %ld allocations\n", allocations);
    EXPECT_EQ (allocations, 0) << "the audio thread allocated";
#else
    GTEST_SKIP() << "the sanitizers' allocators stand in for malloc";
#endif
}

// Notes at a block's first sample, as many as a block keeps, on a layer
// whose arpeggiator the host switches on just before: they wait in its queue
// for the switch, which the sample after them takes up, and the audio thread
// allocates nothing for them.
TEST (NotesThroughReset, AllTheNotesOfOneSampleFitTheArpeggiatorsQueue)
{
#if MORVANTA_COUNTS_MALLOCS
    Player p;
    ASSERT_NE (p.plugin, nullptr);
    auto state = makeState (shortSound(), {});
    addHostMap (state, { "Layer 1 Arpe Mode" });
    restoreState (*p.plugin, state);
    p.plugin->prepare (rate, Session::hostBlock);
    p.play (0.1);
    juce::MidiBuffer midi;
    for (int i = 0; i < 4000; ++i)
        midi.addEvent (i % 2 == 0 ? juce::MidiMessage::noteOn (1, 36 + i / 2 % 48, (juce::uint8) 80)
                                  : juce::MidiMessage::noteOff (1, 36 + i / 2 % 48),
                       0);
    p.plugin->setParameter (0, 1.0f / 6.0f);
    const long allocations = allocationsOfABlock (*p.plugin, midi);
    std::printf ("4,000 notes at one sample as the arpeggiator switches on: %ld allocations\n", allocations);
    EXPECT_EQ (allocations, 0) << "the audio thread allocated";
#else
    GTEST_SKIP() << "the sanitizers' allocators stand in for malloc";
#endif
}

// A global preset loaded by the host over a held chord, the next note in the
// block right after: it sounds once the chord has faded out, within the fade
// and 2 ms more, in long host blocks too, and in short ones, over which the
// load's values land after the fade.
TEST (NotesThroughReset, TheNextNoteAfterALoadSoundsAtTheFadesEnd)
{
    const int fade = ResetFade::lengthAt (rate);
    for (const int block : { 32, 1024, 4096 })
    {
        auto p = loadMorvanta();
        ASSERT_NE (p, nullptr);
        restoreState (*p, shortSound(), {});
        p->prepare (rate, block);
        run (*p, block, chord (true));
        run (*p, block);
        restoreState (*p, shortSound(), {});
        juce::MidiBuffer midi = chord (false);
        midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 0);
        std::vector<float> level;
        for (int b = 0; b < 3 || (int) level.size() < fade + samplesOf (0.02); ++b)
        {
            const auto out = run (*p, block, b == 0 ? midi : juce::MidiBuffer());
            for (int i = 0; i < block; ++i)
                level.push_back (std::abs (out.getSample (0, i)) + std::abs (out.getSample (1, i)));
        }
        // The fade takes the chord to silence at its last sample; what sounds
        // after it is the note.
        int onset = fade;
        while (onset < (int) level.size() && level[(size_t) onset] < 1.0e-5f)
            ++onset;
        std::printf ("blocks of %d: the next note sounds %.1f ms after the load (the fade takes %.1f ms)\n", block,
                     1000.0 * onset / rate, 1000.0 * fade / rate);
        EXPECT_LT (onset, (int) level.size()) << "blocks of " << block << ": the note is lost";
        EXPECT_LE (onset, fade + samplesOf (0.002)) << "blocks of " << block;
    }
}

// The other resets that stop a layer's sounding voices without their
// release, over a chord let go that still rings: All Notes Off, a voice
// setting (Polyphony Mode, through layer 1's matrix) and the arpeggiator
// switched off, in blocks of 32, 256 and 4096. The next note starts from
// silence as on a fresh instance given the same change with nothing sounding,
// through a resonant filter at a low cutoff that would ring on with the cut
// chord, and a VCA open within its first millisecond, where that is heard.
TEST (NotesThroughReset, TheNextNoteAfterEveryResetStartsAsOnAFreshInstance)
{
    enum class Cause
    {
        allNotesOff,
        polyphonyMode,
        arpeggiatorOff
    };
    const std::pair<Cause, const char*> causes[] = { { Cause::allNotesOff, "All Notes Off" },
                                                     { Cause::polyphonyMode, "Polyphony Mode" },
                                                     { Cause::arpeggiatorOff, "the arpeggiator switched off" } };
    juce::StringPairArray sound = shortSound(), returnsApart;
    for (int layer = 2; layer <= 8; ++layer)
        sound.set ("Layer " + juce::String (layer) + " Enabled", "false");
    // Still ringing when the reset cuts it.
    sound.set ("Layer 1 ENV2 Release", "0.6");
    sound.set ("Layer 1 ENV2 Attack", "0");
    sound.set ("Layer 1 VCF Resonance", "1.0");
    sound.set ("Layer 1 VCF Frequency", "0.2");
    for (const auto* fx : { "1", "2", "3" })
        returnsApart.set (juce::String ("FX ") + fx + " Audio Output Number", "2");

    juce::MidiBuffer next;
    next.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
    const auto play = [&] (Cause cause, bool chordFirst, int block) {
        Player p;
        p.blockSize = block;
        auto layerSound = sound;
        layerSound.set ("Layer 1 Arpe Mode", cause == Cause::arpeggiatorOff ? "Up" : "Off");
        auto state = makeState (layerSound, returnsApart);
        if (cause == Cause::polyphonyMode)
            assignModulationWheel (state, "Polyphony Mode");
        addHostMap (state, { "Layer 1 Arpe Mode" });
        restoreState (*p.plugin, state);
        p.plugin->prepare (rate, block);
        p.plugin->setPlaying (true);
        p.play (0.05);
        if (chordFirst)
        {
            p.play (0.3, chord (true));
            p.play (0.02, chord (false));
        }
        juce::MidiBuffer change;
        if (cause == Cause::allNotesOff)
            change = controller (123, 0, 0);
        if (cause == Cause::polyphonyMode)
            change = controller (1, 127, 0);
        if (cause == Cause::arpeggiatorOff)
            p.plugin->setParameter (0, 0.0f);
        // The fade and the reset at its end, then the note.
        p.play (0.02, change);
        const int from = p.now();
        p.play (0.05, next);
        return p.noteStartFrom (from);
    };
    for (const auto& [cause, name] : causes)
        for (const int block : { 32, 256, 4096 })
        {
            const auto what = juce::String (name) + ", blocks of " + juce::String (block);
            const auto fresh = play (cause, false, block);
            ASSERT_TRUE (fresh.sounded) << what << ": the note does not sound on a fresh instance";
            const auto after = play (cause, true, block);
            std::printf ("%s: the next note's first 0.1 ms at %.1f dB of its peak, its first ms at %.1f dB (on a fresh "
                         "instance %.1f and %.1f dB)\n",
                         what.toRawUTF8(), sm::dbOfFreshPeak (after.first, fresh), sm::dbOfFreshPeak (after.onset, fresh),
                         sm::dbOfFreshPeak (fresh.first, fresh), sm::dbOfFreshPeak (fresh.onset, fresh));
            ASSERT_TRUE (after.sounded) << what << ": the next note is lost";
            EXPECT_TRUE (sm::startsAsOnAFreshInstance (after, fresh))
                << what << ": the next note starts at the level of the notes the reset cut";
            EXPECT_TRUE (sm::ringsAsOnAFreshInstance (after, fresh))
                << what << ": the next note rings on with the filter of the notes the reset cut";
        }
}
} // namespace
