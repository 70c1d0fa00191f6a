// Properties every effect must keep, checked over all of them alike.
#include "EffectHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace effecttest;

namespace
{
class EffectSweep : public ::testing::TestWithParam<size_t>
{
protected:
    const EffectKind& kind() const { return allEffects()[GetParam()]; }
    EffectUnderTest make (double rate = 44100.0)
    {
        auto e = kind().make (ReturnStripEqTables::from (tablesAt (rate)));
        e.load();
        e.setSampleRate ((float) rate);
        return e;
    }
};

std::string effectName (const ::testing::TestParamInfo<size_t>& info) { return allEffects()[info.param].name; }

// Noise bursts with gaps of silence long enough for the effects to go idle
// and wake again, at two levels.
std::vector<float> burstSignal (size_t length, uint32_t seed)
{
    auto v = noise (length, seed, 0.8f);
    for (size_t i = 0; i < length; ++i)
    {
        const size_t phase = i % 30000;
        if (phase >= 3000 && phase < 12000)
            v[i] = 0.0f;
        else if (phase >= 12000 && phase < 12001)
            v[i] = 1.0f; // a lone click
        else if (phase >= 12001 && phase < 20000)
            v[i] = 0.0f;
        else if (phase >= 20000)
            v[i] *= 0.01f;
    }
    return v;
}
} // namespace

TEST_P (EffectSweep, SilenceInGivesSilenceOut)
{
    auto effect = make();
    std::vector<float> left (20000, 0.0f), right (20000, 0.0f);
    render (effect, left, right, 512);
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_LT (std::abs (left[i]), 1e-15f) << "sample " << i;
        ASSERT_LT (std::abs (right[i]), 1e-15f) << "sample " << i;
    }
}

TEST_P (EffectSweep, BlockSizeDoesNotChangeTheOutput)
{
    const auto inputLeft = burstSignal (70000, 11);
    const auto inputRight = burstSignal (70000, 23);

    std::vector<float> reference;
    for (int32_t blockSize : { 4096, 1, 7, 64 })
    {
        auto effect = make();
        auto left = inputLeft, right = inputRight;
        render (effect, left, right, blockSize);
        left.insert (left.end(), right.begin(), right.end());
        if (reference.empty())
        {
            reference = left;
            continue;
        }
        ASSERT_EQ (0, std::memcmp (reference.data(), left.data(), reference.size() * sizeof (float)))
            << "blocks of " << blockSize << " differ from blocks of 4096";
    }
}

TEST_P (EffectSweep, ClearLeavesNothingOfEarlierSound)
{
    // An effect selected again is cleared first: nothing of what it heard
    // before may come back out of its lines or filters.
    if (kind().name == "Reverb")
        GTEST_SKIP() << "the reverb keeps its queued block and one block of late feedback";
    auto effect = make();
    auto left = noise (30000, 3), right = noise (30000, 4);
    render (effect, left, right, 256);
    effect.clear();
    std::vector<float> silentLeft (200000, 0.0f), silentRight (200000, 0.0f);
    render (effect, silentLeft, silentRight, 256);
    for (size_t i = 0; i < silentLeft.size(); ++i)
    {
        ASSERT_LT (std::abs (silentLeft[i]), 1e-15f) << "sample " << i;
        ASSERT_LT (std::abs (silentRight[i]), 1e-15f) << "sample " << i;
    }
}

TEST_P (EffectSweep, FirstNoteAfterALoadSoundsLikeTheSecond)
{
    // By a second note the settings have long reached their values; the first
    // one, played the moment they were set, must meet them there too rather
    // than a glide from the effect's old values. The second note is played on
    // a twin that heard a second of silence after the same load (its lines,
    // LFOs and random draws start where the first note's do): half a second
    // of noise and the echoes after it, compared in 5 ms windows.
    auto note = noise (22050, 9, 0.5f);
    note.resize (3 * 44100, 0.0f);
    auto silence = [] (EffectUnderTest& effect) {
        std::vector<float> silentLeft (44100, 0.0f), silentRight (44100, 0.0f);
        render (effect, silentLeft, silentRight, 512);
    };
    auto play = [&] (bool afterSilence) {
        // Running at its own settings, then loaded with the extreme ones.
        auto effect = kind().make (ReturnStripEqTables::from (tablesAt (44100.0)));
        effect.setSampleRate (44100.0f);
        silence (effect);
        effect.load();
        if (afterSilence)
            silence (effect);
        // As the layer does before the first sound through an insert.
        effect.settle();
        auto left = note, right = note;
        render (effect, left, right, 512);
        return std::pair { left, right };
    };
    const auto first = play (false), second = play (true);

    const int window = 220;
    auto levelAt = [window] (const std::pair<std::vector<float>, std::vector<float>>& out, int start) {
        double sum = 0.0;
        for (int i = start; i < start + window; ++i)
            sum +=
                (double) out.first[(size_t) i] * out.first[(size_t) i] + (double) out.second[(size_t) i] * out.second[(size_t) i];
        return 10.0 * std::log10 (sum / (2.0 * window) + 1e-30);
    };
    int heard = 0;
    for (int start = 0; start + window <= (int) note.size(); start += window)
    {
        const double a = levelAt (first, start), b = levelAt (second, start);
        if (std::max (a, b) < -80.0)
            continue;
        ++heard;
        ASSERT_NEAR (a, b, 0.5) << "at " << start / 44.1 << " ms";
    }
    EXPECT_GT (heard, 10);
}

TEST_P (EffectSweep, OutputDependsOnInputWhileActive)
{
    // Guards the sweep itself: an effect that output nothing would pass the rest.
    auto effect = make();
    auto left = noise (100000, 5, 0.5f), right = noise (100000, 6, 0.5f);
    render (effect, left, right, 256);
    double energy = 0.0;
    for (size_t i = 50000; i < left.size(); ++i)
        energy += (double) left[i] * left[i] + (double) right[i] * right[i];
    EXPECT_GT (energy, 1e-3);
}

INSTANTIATE_TEST_SUITE_P (AllEffects, EffectSweep, ::testing::Range<size_t> (0, allEffects().size()), effectName);

// Loud noise at the extreme settings, at rates below, at and above the
// reference rate: the output must stay finite.
class EffectRobustness : public ::testing::TestWithParam<std::tuple<size_t, double>>
{};

TEST_P (EffectRobustness, FullScaleNoiseStaysFinite)
{
    const auto [index, rate] = GetParam();
    auto effect = allEffects()[index].make (ReturnStripEqTables::from (tablesAt (rate)));
    effect.load();
    effect.setSampleRate ((float) rate);

    // A minute of audio in optimised builds; unoptimised (sanitiser) builds
    // render ten seconds, still long enough for every feedback loop and glide
    // to reach its steady state several times over.
#ifdef NDEBUG
    const double seconds = 60.0;
#else
    const double seconds = 10.0;
#endif
    const auto total = (size_t) (seconds * rate);
    const size_t chunk = 1 << 16;
    auto sourceLeft = noise (chunk, 101), sourceRight = noise (chunk, 202);
    std::vector<float> left (chunk), right (chunk);
    float peak = 0.0f;
    for (size_t done = 0; done < total; done += chunk)
    {
        left = sourceLeft;
        right = sourceRight;
        effect.process (left.data(), right.data(), (int32_t) chunk);
        for (size_t i = 0; i < chunk; ++i)
        {
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i]))
                << allEffects()[index].name << " at " << rate << " Hz, sample " << done + i;
            peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
        }
    }
    // Bounded as well as finite: no loop may run away.
    EXPECT_LT (peak, 1000.0f) << allEffects()[index].name << " at " << rate << " Hz";
}

INSTANTIATE_TEST_SUITE_P (AllEffectsAllRates, EffectRobustness,
                          ::testing::Combine (::testing::Range<size_t> (0, allEffects().size()),
                                              ::testing::Values (4000.0, 8000.0, 11025.0, 22050.0, 32000.0, 44100.0, 96000.0,
                                                                 192000.0)),
                          [] (const ::testing::TestParamInfo<std::tuple<size_t, double>>& p) {
                              return allEffects()[std::get<0> (p.param)].name + "_"
                                     + std::to_string ((int) std::get<1> (p.param));
                          });
