// The reverb, its delay element, and the return-strip EQ.
#include "EffectHarness.h"
#include "dsp/EngineUnits.h"

#include "effects/ReturnStripEq.h"
#include "effects/ReverbDelayElement.h"
#include "effects/ReverbEffect.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace effecttest;

namespace
{
std::unique_ptr<ReverbEffect> makeReverb (double rate = 44100.0)
{
    auto r = std::make_unique<ReverbEffect> (ReturnStripEqTables::from (tablesAt (rate)));
    r->setSampleRate ((float) rate);
    return r;
}

double energy (const std::vector<float>& v, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < to; ++i)
        e += (double) v[i] * v[i];
    return e;
}
} // namespace

TEST (ReverbDelayElement, LengthClampsAndAllPassDelay)
{
    ReverbDelayElement e (100.0f, 0.0f, 0.5f, 0.01, 12345u, 12346u);
    e.setLength (0.2f, 0.0f, 0.5f);
    EXPECT_EQ (1.0f, e.getCurrentLength());
    e.setLength (1e9f, 0.0f, 0.5f);
    EXPECT_EQ ((float) (e.getCapacity() - 1), e.getCurrentLength());

    // Depth 0: the all-pass's delayed part comes out length + 1 samples later.
    e.setLength (40.0f, 0.0f, 0.5f);
    std::vector<float> signal (128, 0.0f);
    signal[0] = 1.0f;
    for (int32_t b = 0; b < 4; ++b)
        e.processAllPass (signal.data() + 32 * b);
    EXPECT_FLOAT_EQ (-0.5f, signal[0]); // -g x, immediately
    for (size_t i = 1; i < 82; ++i) // 82: the first recirculation
    {
        if (i != 41)
        {
            ASSERT_NEAR (0.0f, signal[i], 1e-6f) << i;
        }
    }
    EXPECT_NEAR (-0.75f, signal[41], 1e-6f); // -(1 - g^2)
}

TEST (ReverbDelayElement, ModulatedReadStaysInsideTheLine)
{
    // Even a length still gliding from a longer line after a rate change.
    ReverbDelayElement e (1000.0f, 0.1f, 0.6f, 0.05, 12345u, 13000u);
    e.setSampleRate (192000.0f);
    e.setLength (9000.0f, 0.1f, 0.6f);
    e.setSampleRate (22050.0f);
    e.setTargetLength (100.0f);
    auto signal = noise (32 * 2000, 3);
    for (int32_t b = 0; b < 2000; ++b)
        e.processAllPass (signal.data() + 32 * b);
    for (float x : signal)
        ASSERT_TRUE (std::isfinite (x));
}

TEST (ReverbDelayElement, ClearEmptiesTheLineAfterAnyAmountWritten)
{
    // Read at the longest length, the first capacity - 1 samples after a clear
    // come from before it: all must be zero, however much the line had taken
    // since the clear before (less than a lap, across its end, several laps).
    for (const std::vector<int32_t>& runs :
         { std::vector<int32_t> { 1 }, { 10 }, { 10, 10 }, { 14, 3 }, { 2, 40 }, { 40, 40, 1 } })
    {
        ReverbDelayElement e (100.0f, 0.0f, 0.5f, 0.01, 12345u, 12346u);
        e.setLength (1e9f, 0.0f, 0.5f);
        const auto span = (size_t) e.getCapacity() - 1;
        for (const int32_t blocks : runs)
        {
            auto signal = noise (32 * (size_t) blocks, (uint32_t) blocks);
            for (int32_t b = 0; b < blocks; ++b)
                e.processDelay (signal.data() + 32 * b);
            e.clear();
        }
        std::vector<float> after ((span / 32 + 1) * 32, 0.0f);
        for (size_t b = 0; b < after.size() / 32; ++b)
            e.processDelay (after.data() + 32 * b);
        for (size_t i = 0; i < span; ++i)
            ASSERT_EQ (0.0f, after[i]) << "sample " << i << " after " << runs.size() << " runs";
    }
}

TEST (Reverb, ImpulseArrivesAfterBlockLatencyPlusPreDelay)
{
    for (float preDelay : { 0.0f, 0.2f, 0.6f })
    {
        auto reverb = makeReverb();
        reverb->setPreDelay (preDelay);
        reverb->setSampleRate (44100.0f); // lengths are set at once
        std::vector<float> l (40000, 0.0f), r (40000, 0.0f);
        l[0] = r[0] = 1.0f;
        reverb->process (l.data(), r.data(), (int32_t) l.size());
        size_t first = 0;
        while (first < l.size() && std::abs (l[first]) < 1e-6f) // above the denormal guard
            ++first;
        const double expected = ReverbEffect::latency + std::ceil (reverb->getPreDelaySamples()) + 1.0;
        EXPECT_NEAR (expected, (double) first, 1.0) << "pre-delay " << preDelay;
    }
}

TEST (Reverb, QuietInputNeverWakesIt)
{
    auto reverb = makeReverb();
    std::vector<float> l (20000, EngineUnits::wakeThreshold), r (20000, -EngineUnits::wakeThreshold);
    reverb->process (l.data(), r.data(), (int32_t) l.size());
    for (size_t i = 0; i < l.size(); ++i)
        ASSERT_TRUE (l[i] == 0.0f && r[i] == 0.0f) << i;
}

TEST (Reverb, TailDecaysAndTheEffectFallsIdle)
{
    // The damping low-pass sits inside the late loop: with it the tail
    // decays steadily (and loses its highs first).
    for (float feedback : { 0.5f, 0.9f })
    {
        auto reverb = makeReverb();
        reverb->setLateFeedback (feedback);
        reverb->setCrossfade (1.0f);
        reverb->setSampleRate (44100.0f);
        auto l = noise (44100, 1), r = noise (44100, 2);
        reverb->process (l.data(), r.data(), (int32_t) l.size());
        std::vector<float> tl (44100 * 45, 0.0f), tr (44100 * 45, 0.0f);
        reverb->process (tl.data(), tr.data(), (int32_t) tl.size());
        // Each two seconds carry less energy than the two before.
        const size_t window = 2 * 44100;
        double previous = energy (tl, 0, window);
        EXPECT_GT (previous, 1e-3) << feedback;
        for (size_t s = 1; s < 10; ++s)
        {
            const double e = energy (tl, s * window, (s + 1) * window);
            if (previous == 0.0)
                break; // gone idle
            EXPECT_LT (e, previous) << "feedback " << feedback << ", window " << s;
            previous = e;
        }
        EXPECT_FALSE (reverb->isActive()) << feedback;
        EXPECT_EQ (0.0f, tl.back());
    }
}

// Cleared in the middle of a tail, the reverb still plays its queued block
// and a block of late feedback; emptied of those too, nothing of the tail
// comes back, whatever sample of its block the reset falls on.
TEST (Reverb, ClearedAndEmptiedNothingOfTheTailComesBack)
{
    for (const int32_t offset : { 0, 1, 17, 31 })
    {
        for (const bool emptied : { false, true })
        {
            auto reverb = makeReverb();
            reverb->setCrossfade (1.0f);
            auto l = noise ((size_t) (22050 + offset), 1), r = noise ((size_t) (22050 + offset), 2);
            reverb->process (l.data(), r.data(), (int32_t) l.size());
            reverb->clear();
            if (emptied)
                reverb->emptyQueue();
            std::vector<float> tl (4410, 0.0f), tr (4410, 0.0f);
            reverb->process (tl.data(), tr.data(), (int32_t) tl.size());
            const double left = energy (tl, 0, tl.size()) + energy (tr, 0, tr.size());
            // What is left is the guards against denormals, some 350 dB down.
            if (emptied)
                EXPECT_LT (left, 1.0e-30) << "offset " << offset;
            else
                EXPECT_GT (left, 1.0e-6) << "offset " << offset << ": the queued block no longer sounds after clear";
        }
    }
}

TEST (Reverb, CrossfaderSelectsEarlyOrLate)
{
    auto early = makeReverb(), late = makeReverb(), mixed = makeReverb();
    early->setCrossfade (0.0f);
    late->setCrossfade (1.0f);
    mixed->setCrossfade (0.5f);
    for (auto* r : { early.get(), late.get(), mixed.get() })
        r->setSampleRate (44100.0f);
    auto input = noise (20000, 4);
    std::vector<float> outs[3];
    int32_t k = 0;
    for (auto* r : { early.get(), late.get(), mixed.get() })
    {
        auto l = input, rr = input;
        r->process (l.data(), rr.data(), (int32_t) l.size());
        outs[k++] = l;
    }
    // Mixed is the average of the two ends.
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (0.5f * (outs[0][i] + outs[1][i]), outs[2][i], 1e-5f) << i;
    EXPECT_GT (energy (outs[0], 0, input.size()), 0.0);
    EXPECT_GT (std::abs (energy (outs[0], 0, 20000) - energy (outs[1], 0, 20000)), 1e-3);
}

TEST (Reverb, SizeLawIsTheSameAtSetUpAndWhenChanged)
{
    // A rate change keeps the room: the lengths follow the same size law.
    auto reverb = makeReverb();
    reverb->setEarlySize (0.4f);
    reverb->setLateSize (0.5f);
    reverb->setSampleRate (44100.0f);
    EXPECT_NEAR (953.5, reverb->getElement (4).getTargetLength(), 0.5); // E0
    EXPECT_NEAR (3649.0, reverb->getElement (2).getTargetLength(), 1.0); // left late delay
    EXPECT_NEAR (3422.0, reverb->getElement (3).getTargetLength(), 1.0); // right late delay
    reverb->setSampleRate (88200.0f);
    EXPECT_NEAR (2.0 * 953.5, reverb->getElement (4).getTargetLength(), 1.0);
    reverb->setPreDelay (0.2f);
    EXPECT_NEAR (0.0182 * 88200.0, reverb->getPreDelaySamples(), 5.0);
}

TEST (Reverb, LinesAreSizedFromTheirLongestLengths)
{
    auto reverb = makeReverb (192000.0);
    // Every element is long enough for its longest setting...
    reverb->setEarlySize (1.0f);
    reverb->setLateSize (1.0f);
    reverb->setPreDelay (1.0f);
    reverb->setSampleRate (192000.0f);
    for (int32_t i = 0; i < ReverbEffect::elementCount; ++i)
    {
        const auto& e = reverb->getElement (i);
        EXPECT_LT (e.getTargetLength() * 1.1f, (float) e.getCapacity()) << i;
    }
    // ...and all of them together take far less than a second each.
    EXPECT_LT (reverb->getMemoryBytes(), (size_t) (32 * 2 * 192000 * sizeof (float) / 4));
}

TEST (ReturnStripEq, MidSettingsAreFlatAndHighShelfLifts)
{
    const double rate = 44100.0;
    ReturnStripEq eq (ReturnStripEqTables::from (tablesAt (rate)));
    eq.setSampleRate (rate);
    eq.setEnabled (true);

    auto gainAt = [&] (double hz) {
        eq.clear();
        double in = 0.0, out = 0.0;
        for (int32_t n = 0; n < 20000; ++n)
        {
            float l = (float) std::sin (2.0 * M_PI * hz * n / rate), r = l;
            const float x = l;
            eq.process (l, r);
            if (n >= 10000)
            {
                in += (double) x * x;
                out += (double) l * l;
            }
        }
        return 10.0 * std::log10 (out / in);
    };
    for (double hz : { 50.0, 1000.0, 12000.0 })
        EXPECT_NEAR (0.0, gainAt (hz), 0.01) << hz;
    eq.setHigh (1.0f);
    EXPECT_NEAR (24.0, gainAt (18000.0), 1.5);
    eq.setHigh (0.5f);
    eq.setLow (0.0f);
    EXPECT_NEAR (-24.0, gainAt (20.0), 1.5);
}

TEST (ReturnStripEq, WithoutTablesItStaysOff)
{
    ReturnStripEq eq;
    eq.setEnabled (true);
    EXPECT_FALSE (eq.isEnabled());
}
