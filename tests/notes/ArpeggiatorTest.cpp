#include "NoteInputRig.h"

#include <gtest/gtest.h>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

namespace
{
// 44.1 kHz, 120 bpm, sixteenths: 5512.5 samples per step.
constexpr double samplesPerStep = 5512.5;

int64_t stepStart (int k) { return (int64_t) std::ceil (k * samplesPerStep); }
int64_t gateEnd (int k, double gate) { return (int64_t) std::ceil ((k + gate) * samplesPerStep); }

struct ArpeggiatorTest : ::testing::Test
{
    NoteInputRig rig;
    Arpeggiator& arp = rig.arp();

    void press (int64_t sample, std::initializer_list<int> keys)
    {
        for (int key : keys)
            rig.noteOn (sample, key);
    }
    void release (int64_t sample, std::initializer_list<int> keys)
    {
        for (int key : keys)
            rig.noteOff (sample, key);
    }
    // Settings made before the first block.
    void settle() { rig.applyModes(); }

    std::vector<int> firstKeys (size_t count) const
    {
        auto keys = rig.onKeys();
        if (keys.size() > count)
            keys.resize (count);
        return keys;
    }
};
} // namespace

TEST_F (ArpeggiatorTest, OrdersPlayOnTheStepGrid)
{
    struct Case
    {
        const char* name;
        int mode, range, repeat;
        std::vector<int> pressed, expected;
    };
    const Case cases[] = {
        { "Up range 2", Arpeggiator::up, 2, 1, { 60, 64, 67 }, { 60, 64, 67, 72, 76, 79, 60 } },
        { "Down", Arpeggiator::down, 1, 1, { 60, 64, 67 }, { 67, 64, 60, 67 } },
        { "UpAndDown", Arpeggiator::upAndDown, 1, 1, { 60, 64, 67 }, { 60, 64, 67, 64, 60, 64 } },
        { "DownAndUp", Arpeggiator::downAndUp, 1, 1, { 60, 64, 67 }, { 67, 64, 60, 64, 67 } },
        { "Manual", Arpeggiator::manual, 3, 1, { 67, 60, 64 }, { 67, 60, 64, 67 } },
        { "Repeat 2", Arpeggiator::up, 2, 2, { 60, 64 }, { 60, 64, 60, 64, 72, 76, 72, 76, 60 } },
        { "Down range 2", Arpeggiator::down, 2, 1, { 60, 64 }, { 76, 72, 64, 60, 76 } },
        { "UpAndDown range 3", Arpeggiator::upAndDown, 3, 1, { 60 }, { 60, 72, 84, 72, 60, 72, 84 } },
        { "DownAndUp range 3", Arpeggiator::downAndUp, 3, 1, { 60 }, { 84, 72, 60, 72, 84, 72, 60 } },
        { "UpAndDown four notes", Arpeggiator::upAndDown, 1, 1, { 60, 62, 64, 65 }, { 60, 62, 64, 65, 64, 62, 60, 62 } },
    };

    for (const auto& c : cases)
    {
        NoteInputRig r;
        auto& a = r.arp();
        a.setMode (c.mode);
        a.setRange (c.range);
        a.setRepeat (c.repeat);
        r.applyModes();
        for (int key : c.pressed)
            r.noteOn (0, key);
        const int n = (int) c.expected.size();
        r.runUntil (stepStart (n - 1) + 1, 441);

        EXPECT_EQ (r.onKeys(), c.expected) << c.name;
        const auto ons = r.samplesOf (true), offs = r.samplesOf (false);
        ASSERT_EQ ((int) ons.size(), n) << c.name;
        ASSERT_GE ((int) offs.size(), n - 1) << c.name;
        for (int k = 0; k < n; ++k)
        {
            EXPECT_EQ (ons[(size_t) k], stepStart (k)) << c.name << " step " << k;
            if (k < n - 1)
            {
                EXPECT_EQ (offs[(size_t) k], gateEnd (k, 0.5)) << c.name << " step " << k;
            }
        }
    }
}

TEST_F (ArpeggiatorTest, TimingDoesNotDependOnBlockSize)
{
    std::vector<NoteInputRig::Note> reference;
    for (const int blockSize : { 4096, 1, 7, 64, 333 })
    {
        NoteInputRig r;
        r.arp().setMode (Arpeggiator::upAndDown);
        r.arp().setRange (2);
        r.arp().setShuffle (0.3);
        r.arp().setGateLength (0.8);
        r.noteOn (1000, 60);
        r.noteOn (1200, 63);
        r.noteOn (9000, 67);
        r.noteOff (60000, 60);
        r.noteOff (60000, 63);
        r.noteOff (60000, 67);
        r.runUntil (70000, blockSize);
        if (reference.empty())
        {
            reference = r.notes;
            ASSERT_GT (reference.size(), 10u);
            continue;
        }
        ASSERT_EQ (r.notes.size(), reference.size()) << blockSize;
        for (size_t i = 0; i < reference.size(); ++i)
        {
            EXPECT_EQ (r.notes[i].sample, reference[i].sample) << blockSize << " event " << i;
            EXPECT_EQ (r.notes[i].key, reference[i].key) << blockSize << " event " << i;
        }
    }
}

TEST_F (ArpeggiatorTest, ChordModeMovesTheWholeChordByOctavePerPass)
{
    arp.setMode (Arpeggiator::up);
    arp.setChordMode (true);
    arp.setRange (2);
    arp.setLength (4);
    settle();
    press (0, { 64, 60 });
    rig.runUntil (stepStart (8) + 1);

    std::vector<int> expected;
    for (int k = 0; k < 9; ++k)
    {
        const int shift = (k / 4) % 2 == 0 ? 0 : 12;
        expected.push_back (64 + shift); // chords keep the latching order
        expected.push_back (60 + shift);
    }
    EXPECT_EQ (rig.onKeys(), expected);
}

TEST_F (ArpeggiatorTest, SilentStepsStillAdvanceTheWalk)
{
    arp.setMode (Arpeggiator::up);
    arp.setLength (4);
    arp.setStepGate (1, false);
    settle();
    press (0, { 60, 64, 67, 71 });
    rig.runUntil (stepStart (4) + 1);

    EXPECT_EQ (rig.onKeys(), (std::vector<int> { 60, 67, 71, 60 }));
    const auto ons = rig.samplesOf (true);
    EXPECT_EQ (ons[1], stepStart (2));
}

TEST_F (ArpeggiatorTest, TiedStepSoundsThroughTheNextStep)
{
    arp.setMode (Arpeggiator::up);
    arp.setStepTie (0, true);
    settle();
    press (0, { 60, 64, 67 });
    rig.runUntil (stepStart (3) + 1);

    EXPECT_EQ (rig.onKeys(), (std::vector<int> { 60, 64, 67 }));
    const auto ons = rig.samplesOf (true), offs = rig.samplesOf (false);
    EXPECT_EQ (ons[1], stepStart (2));
    EXPECT_EQ (offs[0], gateEnd (1, 0.5)); // the first note ends with the second step's gate

    ASSERT_GE (rig.steps.size(), 2u);
    EXPECT_TRUE (rig.steps[0].tie);
    EXPECT_FALSE (rig.steps[1].tie);
}

TEST_F (ArpeggiatorTest, FullGatePlaysLegatoExceptOnRepeatedKeys)
{
    arp.setMode (Arpeggiator::up);
    arp.setGateLength (1.0);
    settle();
    press (0, { 60, 64 });
    rig.runUntil (stepStart (1) + 5);

    // 60 and 64 alternate: 64 starts before 60 ends, on the step's sample.
    ASSERT_GE (rig.notes.size(), 3u);
    EXPECT_TRUE (rig.notes[1].on && rig.notes[1].key == 64);
    EXPECT_TRUE (! rig.notes[2].on && rig.notes[2].key == 60);
    EXPECT_EQ (rig.notes[1].sample, rig.notes[2].sample);

    // A single held key repeats: off first, then on.
    NoteInputRig single;
    single.arp().setMode (Arpeggiator::up);
    single.arp().setGateLength (1.0);
    single.applyModes();
    single.noteOn (0, 60);
    single.runUntil (stepStart (1) + 5);
    ASSERT_EQ (single.notes.size(), 3u);
    EXPECT_FALSE (single.notes[1].on);
    EXPECT_TRUE (single.notes[2].on);
    EXPECT_EQ (single.notes[1].sample, single.notes[2].sample);
}

TEST_F (ArpeggiatorTest, StopReleasesAndReportsOnce)
{
    arp.setMode (Arpeggiator::up);
    settle();
    press (0, { 60, 64 });
    release (1000, { 60, 64 });
    rig.runUntil (20000);

    EXPECT_EQ (rig.onKeys(), (std::vector<int> { 60 }));
    ASSERT_EQ (rig.samplesOf (false), (std::vector<int64_t> { 1000 })); // still inside the gate
    ASSERT_EQ (rig.steps.size(), 2u);
    EXPECT_TRUE (rig.steps[0].first);
    EXPECT_TRUE (rig.steps[1].stopped);
    EXPECT_EQ (rig.steps[1].sample, 1000);
    EXPECT_EQ (arp.getCurrentStep(), -1);
}

// The clock runs in mode Off while a key is held, but no step plays: the
// editor's step lamps, which follow the current step, stay dark.
TEST_F (ArpeggiatorTest, OnlyASteppingArpeggiatorShowsACurrentStep)
{
    settle();
    press (0, { 60 });
    rig.runUntil (stepStart (2) + 1);
    ASSERT_TRUE (arp.isRunning());
    EXPECT_EQ (arp.getCurrentStep(), -1) << "mode Off";

    arp.setMode (Arpeggiator::up);
    rig.runUntil (stepStart (4) + 1);
    EXPECT_GE (arp.getCurrentStep(), 0) << "mode Up";

    arp.setMode (Arpeggiator::off);
    rig.runUntil (stepStart (4) + 2);
    EXPECT_EQ (arp.getCurrentStep(), -1) << "back to Off, the key still held";
}

TEST_F (ArpeggiatorTest, HoldModes)
{
    // Normal: the arpeggio outlives the keys until the hold is cleared.
    {
        NoteInputRig r;
        r.arp().setMode (Arpeggiator::up);
        r.arp().setHoldMode (Arpeggiator::holdNormal);
        r.applyModes();
        r.noteOn (0, 60);
        r.noteOn (0, 64);
        r.noteOff (100, 60);
        r.noteOff (100, 64);
        r.runUntil (stepStart (3) + 1);
        EXPECT_EQ (r.onKeys(), (std::vector<int> { 60, 64, 60, 64 }));
        r.arp().requestLatchedRelease();
        r.runUntil (r.now + 1);
        EXPECT_FALSE (r.arp().isRunning());
        EXPECT_TRUE (r.steps.back().stopped);
    }
    // Trigger: a new chord after all keys were up replaces the latched one;
    // keys added while others are held extend it.
    {
        NoteInputRig r;
        r.arp().setMode (Arpeggiator::up);
        r.arp().setHoldMode (Arpeggiator::holdTrigger);
        r.applyModes();
        r.noteOn (0, 60);
        r.noteOff (100, 60);
        r.noteOn (stepStart (2) + 100, 67);
        r.noteOn (stepStart (2) + 200, 72);
        r.runUntil (stepStart (6) + 1);
        EXPECT_EQ (r.onKeys(), (std::vector<int> { 60, 60, 60, 67, 72, 67, 72 }));
    }
    // Toggle: pressing a latched key removes it.
    {
        NoteInputRig r;
        r.arp().setMode (Arpeggiator::up);
        r.arp().setHoldMode (Arpeggiator::holdToggle);
        r.applyModes();
        r.noteOn (0, 60);
        r.noteOn (0, 64);
        r.noteOff (100, 60);
        r.noteOff (100, 64);
        r.noteOn (stepStart (2) + 100, 64);
        r.runUntil (stepStart (4) + 1);
        EXPECT_EQ (r.onKeys(), (std::vector<int> { 60, 64, 60, 60, 60 }));
        EXPECT_EQ (r.arp().getNumNotes(), 1);
    }
    // Off with the pedal down: released keys stay until the pedal goes up.
    {
        NoteInputRig r;
        r.arp().setMode (Arpeggiator::up);
        r.runUntil (1); // the mode takes effect at the next sample
        r.arp().setSustain (true);
        r.noteOn (10, 60);
        r.noteOn (10, 64);
        r.noteOff (100, 60);
        r.noteOff (100, 64);
        r.runUntil (stepStart (3));
        EXPECT_EQ (r.onKeys(), (std::vector<int> { 60, 64, 60 }));
        r.arp().setSustain (false);
        r.runUntil (r.now + 1);
        EXPECT_FALSE (r.arp().isRunning());
    }
}

TEST_F (ArpeggiatorTest, ModeOffPassesNotesThroughOnTheirSample)
{
    press (123, { 60, 64 });
    release (456, { 64 });
    rig.runUntil (1000);
    ASSERT_EQ (rig.notes.size(), 3u);
    EXPECT_EQ (rig.notes[0].sample, 123);
    EXPECT_EQ (rig.notes[1].sample, 123);
    EXPECT_EQ (rig.notes[2].sample, 456);
    EXPECT_FLOAT_EQ (rig.notes[0].velocity, 100 / 127.0f);
}

TEST_F (ArpeggiatorTest, SwitchingOffToActiveRestartsWithTheHeldKeys)
{
    settle();
    press (0, { 60 });
    rig.runUntil (100);
    arp.setMode (Arpeggiator::up);
    press (stepStart (1) + 10, { 64 });
    rig.runUntil (stepStart (4) + 1);

    ASSERT_EQ (rig.layerResets.size(), 1u);
    EXPECT_EQ (rig.layerResets[0].sample, 100);
    // 60 sounded through mode Off; still held, it joins the pattern when the
    // mode turns on, and 64 pressed afterwards follows it.
    EXPECT_EQ (rig.onKeys(), (std::vector<int> { 60, 60, 64, 60, 64 }));
}

TEST_F (ArpeggiatorTest, FollowsTheHostGrid)
{
    struct Case
    {
        double offsetInSteps;
        bool startsAtOnce;
    };
    for (const Case c : { Case { 1.0 / 30.0, true }, Case { 0.5, false }, Case { 0.0, true } })
    {
        NoteInputRig r;
        r.arp().setMode (Arpeggiator::up);
        r.hasPlayHead = true;
        r.playing = true;
        r.songPosition = 8.0; // beats
        const int64_t pressAt = (int64_t) std::llround ((4.0 + c.offsetInSteps) * samplesPerStep);
        r.noteOn (pressAt, 60);
        r.runUntil (pressAt + 12000, 256);

        const auto ons = r.samplesOf (true);
        ASSERT_FALSE (ons.empty());
        EXPECT_EQ (ons[0], c.startsAtOnce ? pressAt : stepStart (5)) << c.offsetInSteps;
        if (c.startsAtOnce && c.offsetInSteps > 0.0)
        {
            EXPECT_EQ (ons[1], stepStart (5)); // the grid, not the key, sets the next step
        }
    }

    // With the host stopped the first note starts at once.
    NoteInputRig r;
    r.arp().setMode (Arpeggiator::up);
    r.hasPlayHead = true;
    r.noteOn (3000, 60);
    r.runUntil (12000);
    EXPECT_EQ (r.samplesOf (true).front(), 3000);
    EXPECT_EQ (r.samplesOf (true)[1], 3000 + stepStart (1));
}

TEST_F (ArpeggiatorTest, WithoutUsableTempoNothingSteps)
{
    for (const double tempo : { 0.0, -10.0, std::numeric_limits<double>::quiet_NaN() })
    {
        NoteInputRig r;
        r.hasPlayHead = true;
        r.tempo = tempo;
        r.arp().setMode (Arpeggiator::up);
        r.noteOn (10, 60);
        r.runUntil (20000);
        EXPECT_TRUE (r.notes.empty()) << tempo;
        EXPECT_EQ (r.arp().getPosition(), 0.0);

        // Mode Off still plays.
        r.arp().setMode (Arpeggiator::off);
        r.noteOff (20010, 60);
        r.noteOn (20020, 62);
        r.runUntil (20100);
        EXPECT_EQ (r.onKeys(), (std::vector<int> { 62 }));
    }
}

TEST_F (ArpeggiatorTest, StepKeysAbove127AreNotPlayed)
{
    arp.setMode (Arpeggiator::up);
    arp.setRange (4);
    settle();
    press (0, { 110 });
    rig.runUntil (stepStart (4) + 1);
    EXPECT_EQ (rig.onKeys(), (std::vector<int> { 110, 122, 110 }));
    for (const auto& n : rig.notes)
        EXPECT_LE (n.key, 127);
}

TEST_F (ArpeggiatorTest, ShrinkingRangeOrLengthMidWalkWrapsBack)
{
    arp.setMode (Arpeggiator::up);
    arp.setRange (4);
    settle();
    press (0, { 60 });
    rig.runUntil (stepStart (3) + 1); // octave 3 now
    arp.setRange (2);
    arp.setLength (2);
    rig.runUntil (stepStart (8) + 1);

    const auto keys = rig.onKeys();
    EXPECT_EQ (keys, (std::vector<int> { 60, 72, 84, 96, 60, 72, 60, 72, 60 }));
    for (const auto& s : rig.steps)
        EXPECT_FALSE (s.stopped);
    EXPECT_GE (arp.getCurrentStep(), 0);
    EXPECT_LT (arp.getCurrentStep(), 2);
}

TEST_F (ArpeggiatorTest, ReleasingNotesMidWalkKeepsTheWalkInsideTheList)
{
    // Up over four notes; the current and higher notes go away mid-walk.
    arp.setMode (Arpeggiator::up);
    settle();
    press (0, { 60, 62, 64, 65 });
    release (stepStart (3) + 10, { 64, 65 });
    rig.runUntil (stepStart (6) + 1);
    EXPECT_EQ (rig.onKeys(), (std::vector<int> { 60, 62, 64, 65, 60, 62, 60 }));

    // Manual: removing the current note keeps the played order going.
    NoteInputRig r;
    r.arp().setMode (Arpeggiator::manual);
    r.applyModes();
    for (int key : { 67, 60, 64 })
        r.noteOn (0, key);
    r.noteOff (stepStart (1) + 10, 60);
    r.runUntil (stepStart (4) + 1);
    EXPECT_EQ (r.onKeys(), (std::vector<int> { 67, 60, 64, 67, 64 }));
}

TEST_F (ArpeggiatorTest, ResetDropsHeldBackNoteOffs)
{
    arp.setMode (Arpeggiator::up);
    arp.setGateLength (1.0);
    settle();
    press (0, { 60 });
    // Process the sample of the first gate-off: 60's note-off is now held back
    // for the next step, which begins on the following sample.
    rig.runUntil (gateEnd (0, 1.0) + 1);
    ASSERT_EQ (rig.notes.size(), 1u);

    {
        const juce::ScopedLock sl (arp.getLock());
        arp.reset();
        rig.filter().reset();
    }
    rig.notes.clear();

    // The next step must carry only what was played after the reset.
    press (rig.now, { 64 });
    rig.runUntil (rig.now + 4000);
    ASSERT_EQ (rig.notes.size(), 1u);
    EXPECT_TRUE (rig.notes[0].on);
    EXPECT_EQ (rig.notes[0].key, 64);
}

TEST_F (ArpeggiatorTest, RandomOrderStaysWithinTheLatchedNotesAndRange)
{
    arp.setMode (Arpeggiator::random);
    arp.setRange (2);
    settle();
    press (0, { 60, 64, 67 });
    rig.runUntil (stepStart (60));

    std::set<int> seen;
    for (const int key : rig.onKeys())
        seen.insert (key);
    EXPECT_EQ (seen, (std::set<int> { 60, 64, 67, 72, 76, 79 }));
}

TEST_F (ArpeggiatorTest, StepLengthFollowsRateAndScale)
{
    struct Case
    {
        int rate, scale;
        double stepsPerBeat;
    };
    const Case cases[] = {
        { 0, Arpeggiator::full, 16.0 },
        { 2, Arpeggiator::full, 4.0 },
        { 6, Arpeggiator::full, 0.25 },
        { 2, Arpeggiator::triplet, 6.0 },
        { 3, Arpeggiator::dotted, 2.0 * 0.666666666666 },
        { 99, Arpeggiator::full, 0.25 },
    };
    for (const auto& c : cases)
    {
        Arpeggiator a;
        a.setRate (c.rate);
        a.setRateScale (c.scale);
        EXPECT_DOUBLE_EQ (a.getClock().getStepsPerBeat(), c.stepsPerBeat) << c.rate << " " << c.scale;
    }
}

TEST_F (ArpeggiatorTest, SwitchingToOffDropsHeldBackNoteOffs)
{
    arp.setMode (Arpeggiator::up);
    arp.setGateLength (1.0);
    settle();
    press (0, { 60 });
    // Process the sample of the first gate-off: 60's note-off is now held back
    // for the next step, which would begin on the following sample.
    rig.runUntil (gateEnd (0, 1.0) + 1);
    ASSERT_EQ (rig.notes.size(), 1u);

    arp.setMode (Arpeggiator::off);
    rig.runUntil (rig.now + 20000);

    // The layer was reset on the switch; nothing reaches it for notes it no longer has.
    ASSERT_EQ (rig.layerResets.size(), 1u);
    EXPECT_EQ (rig.notes.size(), 1u);
}

TEST_F (ArpeggiatorTest, HostJumpingBackRealignsTheGrid)
{
    arp.setMode (Arpeggiator::up);
    rig.hasPlayHead = true;
    rig.playing = true;
    rig.songPosition = 8.0;
    settle();
    press (0, { 60 });
    rig.runUntil (10240, 512);
    ASSERT_DOUBLE_EQ (arp.getOrigin(), 8.0);

    // The loop goes back to 2.1 beats. The clock was in the second step of a
    // pair and lands inside the first step of the next one, so it waits for
    // the next pair: 2.5 beats, then on the grid from there.
    rig.songPosition = 2.1;
    const int64_t jumpAt = rig.now;
    rig.processBlock (512);
    EXPECT_DOUBLE_EQ (arp.getOrigin(), 2.0);
    rig.runUntil (jumpAt + 20000, 512);

    std::vector<int64_t> after;
    for (const auto s : rig.samplesOf (true))
        if (s >= jumpAt)
            after.push_back (s);
    ASSERT_GE (after.size(), 2u);
    EXPECT_EQ (after[0], jumpAt + (int64_t) std::ceil (0.40 * 22050.0));
    EXPECT_EQ (after[1], jumpAt + (int64_t) std::ceil (0.65 * 22050.0));
}

// The callback moves idle arpeggiators on in one call per stretch; each
// position must end where single samples take it, bit for bit, whatever its
// tempo (none, slow, fast) and however many run side by side.
TEST (ArpeggiatorIdle, SkippedSamplesMoveEachPositionAsSingleSamplesDo)
{
    const double tempos[] = { 120.0, 0.0, 97.3, 1000.0, 33.333, 120.0, 61.0, 240.0, 5.5, 0.0, 187.25 };
    constexpr size_t count = std::size (tempos);
    std::array<Arpeggiator, count> skipped, stepped;
    for (size_t k = 0; k < count; ++k)
        for (auto* a : { &skipped[k], &stepped[k] })
        {
            a->setSampleRate (k % 2 == 0 ? 44100.0 : 48000.0);
            a->setTempo (tempos[k]);
        }
    for (const int n : { 1, 512, 4097, 37 })
    {
        for (auto& a : skipped)
            ASSERT_EQ (a.getQuietSamples (n), n);
        Arpeggiator::skipQuietSamples (skipped, n);
        for (auto& a : stepped)
        {
            const juce::ScopedLock sl (a.getLock());
            for (int i = 0; i < n; ++i)
            {
                a.processSample();
                a.clearSampleFlags();
            }
        }
        for (size_t k = 0; k < count; ++k)
            EXPECT_EQ (std::bit_cast<uint64_t> (skipped[k].getPosition()), std::bit_cast<uint64_t> (stepped[k].getPosition()))
                << "tempo " << tempos[k] << " after " << n;
    }
    EXPECT_GT (skipped[0].getPosition(), 0.0);
    EXPECT_EQ (skipped[1].getPosition(), 0.0);
}
