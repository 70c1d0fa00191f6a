/*
 * Steps a Clock or ShuffledClock one sample at a time and checks on which sample its gate opens
 * and closes. The expected samples come from the beat grid, worked out by hand or in long double,
 * so an error that builds up in the clock's own position shows as a mismatch. Each test configures
 * a clock, starts it or sets its position, then passes it to a helper that records the edges. The
 * cases cover plain and shuffled steps, full gates, negative starts, jumps, unusable tempos and
 * restarts.
 */
#include "notes/Clock.h"
#include "notes/ShuffledClock.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Samples are counted from the beginning of each runClock call, not from the clock's start, so a
// second run on the same clock begins at 0 again.
struct Edges
{
    std::vector<int> on, off, firstEdgeSamples;
};

// Runs the clock for a number of samples and records on which sample each edge fell.
Edges runClock (Clock& clock, int samples)
{
    Edges edges;
    for (int s = 0; s < samples; ++s)
    {
        // A true result means an edge fell on this sample, and the gate state after it tells which
        // kind. One call yields at most one edge, so a close and the reopening after it need two
        // samples.
        if (! clock.process())
            continue;
        (clock.isGateOn() ? edges.on : edges.off).push_back (s);
        if (clock.isFirstEdge())
            edges.firstEdgeSamples.push_back (s);
    }
    return edges;
}

// Leaves position and shuffle alone. Taking the base class by reference lets the same settings go
// to a ShuffledClock.
void configure (Clock& clock, double sampleRate, double tempo, double stepsPerBeat, double gate)
{
    clock.setSampleRate (sampleRate);
    clock.setTempo (tempo);
    clock.setStepsPerBeat (stepsPerBeat);
    clock.setGate (gate);
}

// The first sample at or after a point in beats, computed in long double
// straight from the grid rather than from the clock's running sum.
int firstSampleAtOrAfter (long double beats, long double sampleRate, long double tempo)
{
    // For example, 0.25 beats at 44100 Hz and 120 bpm is 5512.5 samples, so the edge belongs on
    // sample 5513.
    const long double samples = beats * sampleRate * 60.0L / tempo;
    return (int) std::ceil (samples - 1.0e-6L); // the clock counts a millionth of a sample as on time
}
} // namespace

TEST (ClockTest, PlainGridAt44100And120Bpm)
{
    Clock clock;
    configure (clock, 44100.0, 120.0, 4.0, 0.5);
    clock.start (0.0);
    // Sample 22050 carries the fifth step, so the run has to be 22051 samples long to include it.
    const auto edges = runClock (clock, 22051);

    EXPECT_EQ (edges.on, (std::vector<int> { 0, 5513, 11025, 16538, 22050 }));
    EXPECT_EQ (edges.off, (std::vector<int> { 2757, 8269, 13782, 19294 }));
    EXPECT_EQ (edges.firstEdgeSamples, (std::vector<int> { 0 }));
}

TEST (ClockTest, FullGateClosesAndReopensOnConsecutiveSamples)
{
    Clock clock;
    configure (clock, 44100.0, 120.0, 4.0, 1.0);
    clock.start (0.0);
    const auto edges = runClock (clock, 22052);

    // With a full gate the close takes the grid sample and the next opening comes one sample
    // later. The delay does not add up: the third close is still at 16538, the rounded-up 16537.5.
    EXPECT_EQ (edges.on, (std::vector<int> { 0, 5514, 11026, 16539, 22051 }));
    EXPECT_EQ (edges.off, (std::vector<int> { 5513, 11025, 16538, 22050 }));
}

TEST (ClockTest, ShuffleDelaysTheSecondStepOfEveryPair)
{
    ShuffledClock clock;
    configure (clock, 44100.0, 120.0, 4.0, 0.5);
    clock.setShuffle (0.5);
    clock.start (0.0);
    const auto edges = runClock (clock, 22051);

    // Pairs of half a beat: the first step lasts 0.375 beats, the second 0.125.
    EXPECT_EQ (edges.on, (std::vector<int> { 0, 8269, 11025, 19294, 22050 }));
    // The gate is a share of each step's own length. Half of 0.375 beats ends at 4134.375 samples,
    // hence 4135; the short step closes at 0.4375 beats, 9646.875 samples, hence 9647.
    EXPECT_EQ (edges.off, (std::vector<int> { 4135, 9647, 15160, 20672 }));
}

TEST (ClockTest, UnshuffledPairsMatchThePlainGrid)
{
    // The gate of 1.0 also compares the close and reopen on neighbouring samples.
    for (const double gate : { 0.25, 0.5, 1.0 })
    {
        Clock plain;
        ShuffledClock shuffled;
        configure (plain, 48000.0, 133.0, 4.0, gate);
        configure (shuffled, 48000.0, 133.0, 4.0, gate);
        plain.start (0.0);
        shuffled.start (0.0);
        const auto a = runClock (plain, 200000);
        const auto b = runClock (shuffled, 200000);
        EXPECT_EQ (a.on, b.on) << "gate " << gate;
        EXPECT_EQ (a.off, b.off) << "gate " << gate;
    }
}

TEST (ClockTest, EdgesLandOnTheFirstSampleAtOrAfterTheGridAtAnyRateAndTempo)
{
    struct Case
    {
        double sampleRate, tempo, stepsPerBeat, gate;
    };
    const Case cases[] = {
        { 44100.0, 120.0, 4.0, 0.5 },
        { 48000.0, 137.0, 4.0, 0.3 },
        { 96000.0, 90.0, 2.0, 0.75 },
        { 22050.0, 175.5, 8.0, 0.5 },
        { 44100.0, 60.0, 6.0, 0.5 },
        { 192000.0, 200.0, 16.0, 0.1 },
        { 44100.0, 120.0, 2.666666666664, 0.5 },
    };

    for (const auto& c : cases)
    {
        Clock clock;
        configure (clock, c.sampleRate, c.tempo, c.stepsPerBeat, c.gate);
        clock.start (0.0);
        const int samples = (int) (c.sampleRate * 4);
        const auto edges = runClock (clock, samples);

        const long double L = 1.0L / c.stepsPerBeat;
        // Each expected edge is multiplied out from its step number, so rounding cannot pile up in
        // the reference.
        for (size_t k = 1; k < edges.on.size(); ++k)
            ASSERT_EQ (edges.on[k], firstSampleAtOrAfter (k * L, c.sampleRate, c.tempo))
                << "step " << k << " at " << c.sampleRate << " Hz, " << c.tempo << " bpm";
        for (size_t k = 0; k < edges.off.size(); ++k)
            ASSERT_EQ (edges.off[k], firstSampleAtOrAfter (k * L + L * c.gate, c.sampleRate, c.tempo))
                << "gate end " << k << " at " << c.sampleRate << " Hz, " << c.tempo << " bpm";

        const long double totalBeats = samples * c.tempo / (60.0L * c.sampleRate);
        // The loops above check only the edges that were recorded, so a clock that stopped early
        // would pass them. The count catches that: four seconds at 120 bpm and 4 steps per beat
        // must give about 32 openings.
        EXPECT_NEAR ((double) edges.on.size(), std::ceil ((double) (totalBeats / L)), 1.0);
    }
}

TEST (ClockTest, NegativeStartWaitsForPositionZero)
{
    Clock clock;
    configure (clock, 44100.0, 120.0, 4.0, 0.5);
    clock.start (-0.3);
    const auto edges = runClock (clock, 10000);

    // 0.3 beats at 22050 samples per beat.
    ASSERT_FALSE (edges.on.empty());
    ASSERT_FALSE (edges.off.empty());
    EXPECT_EQ (edges.on.front(), 6615);
    // The first-edge mark belongs to the first opening, not to the call to start.
    EXPECT_EQ (edges.firstEdgeSamples, (std::vector<int> { 6615 }));
    EXPECT_EQ (edges.off.front(), 6615 + 2757);
}

TEST (ClockTest, MovingThePositionWaitsOrOpensAtOnce)
{
    Clock clock;
    configure (clock, 44100.0, 120.0, 4.0, 0.5);
    clock.start (0.0);
    runClock (clock, 3000); // gate opened at 0, closed at 2757

    // Into the middle of the next step's gate: nothing until the step after.
    clock.setPosition (0.3);
    auto edges = runClock (clock, 6000);
    ASSERT_FALSE (edges.on.empty());
    EXPECT_EQ (edges.on.front(), firstSampleAtOrAfter (0.5L - 0.3L, 44100.0, 120.0));

    // Just after a boundary (within 0.5 % of a step): the gate opens at once.
    Clock other;
    configure (other, 44100.0, 120.0, 4.0, 0.5);
    other.start (0.0);
    runClock (other, 3000);
    // 0.001 beats is 0.4 % of a 0.25-beat step, just inside the limit.
    other.setPosition (0.25 + 0.001);
    edges = runClock (other, 10);
    EXPECT_EQ (edges.on, (std::vector<int> { 0 }));
}

TEST (ClockTest, UnusableTempoStallsTheClock)
{
    for (const double tempo : { 0.0, -120.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        Clock clock;
        configure (clock, 44100.0, tempo, 4.0, 0.5);
        clock.start (0.0);
        const auto edges = runClock (clock, 10000);
        EXPECT_TRUE (edges.on.empty() && edges.off.empty()) << "tempo " << tempo;
        // Exact equality also catches a NaN tempo leaking into the position, since NaN equals
        // nothing.
        EXPECT_EQ (clock.getPosition(), 0.0);

        // It picks up as soon as the tempo is usable.
        clock.setTempo (120.0);
        // The clock is not started again here; the opening at position 0 was still pending.
        EXPECT_EQ (runClock (clock, 5514).on, (std::vector<int> { 0, 5513 }));
    }
}

TEST (ClockTest, OwnersTempoIsSetFromConstruction)
{
    Clock clock ("Layer Clock1");
    EXPECT_EQ (clock.getName(), "Layer Clock1");
    EXPECT_EQ (clock.getTempo(), 120.0);
    clock.start (0.0);
    // Only the name was given, so these edges also pin the default sample rate and step length to
    // 5512.5 samples per step.
    EXPECT_EQ (runClock (clock, 5514).on, (std::vector<int> { 0, 5513 }));
}

TEST (ClockTest, StopReturnsToIdleAndIgnoresProcessing)
{
    Clock clock;
    clock.start (0.0);
    runClock (clock, 100);
    clock.stop();
    EXPECT_FALSE (clock.isRunning());
    EXPECT_EQ (clock.getState(), Clock::idle);
    EXPECT_TRUE (runClock (clock, 10000).on.empty());

    clock.start (0.0);
    const auto edges = runClock (clock, 1);
    // Stopping must rearm the first-edge mark, or a restarted clock would not report its first
    // step.
    EXPECT_EQ (edges.firstEdgeSamples, (std::vector<int> { 0 }));
}

// Both ends are excluded: a step's exact start and its exact middle count as outside the first
// half. At 0.4 the shuffled clock is in its short step, whose middle is 0.4375, while the plain
// clock is already past 0.375.
TEST (ClockTest, FirstHalfOfStep)
{
    struct Case
    {
        double position;
        bool plain;
        bool shuffled;
    };
    // 4 steps per beat: steps of 0.25 beats. With shuffle 0.5 a pair of 0.5
    // beats splits into 0.375 and 0.125.
    const Case cases[] = {
        { 0.0, false, false }, { 0.01, true, true },    { 0.125, false, true }, { 0.2, false, false },  { 0.25, false, false },
        { 0.3, true, false },  { 0.375, false, false }, { 0.4, false, true },   { 0.45, false, false }, { 0.5, false, false },
    };

    for (const auto& c : cases)
    {
        Clock plain;
        ShuffledClock shuffled;
        shuffled.setShuffle (0.5);
        plain.setPosition (c.position);
        shuffled.setPosition (c.position);
        EXPECT_EQ (plain.isInFirstHalfOfStep(), c.plain) << c.position;
        EXPECT_EQ (shuffled.isInFirstHalfOfStep(), c.shuffled) << c.position;
    }
}
