// The strip EQ keeps the classic shelf and peak responses when held, and
// stays within the louder of two settings when a setting jumps between them
// or is automated at random, at any speed.
#include "EffectHarness.h"

#include "effects/ReturnStripEq.h"
#include "dsp/EngineUnits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <random>

using namespace effecttest;

namespace
{
constexpr double rate = 44100.0;

struct Settings
{
    float high = 0.5f, mid = 0.5f, midFrequency = 0.5f, low = 0.5f;
};

void apply (ReturnStripEq& eq, const Settings& s)
{
    eq.setHigh (s.high);
    eq.setMid (s.mid);
    eq.setMidFrequency (s.midFrequency);
    eq.setLow (s.low);
}

ReturnStripEq makeEq (const Settings& s)
{
    ReturnStripEq eq (ReturnStripEqTables::from (tablesAt (rate)));
    eq.setSampleRate (rate);
    apply (eq, s);
    eq.setEnabled (true);
    return eq;
}

int index (float x) { return (int) (x * 32767.0f); }

// The magnitude of the three biquads of the shelf and peak design these
// tables were made for, in double precision: what the EQ must sound like.
double referenceGainDb (const Settings& s, double hz)
{
    const auto& t = tablesAt (rate);
    const std::complex<double> z = std::polar (1.0, 2.0 * M_PI * hz / rate);
    auto biquad = [&] (double b0, double b1, double b2, double a0, double a1, double a2) {
        return (b0 + b1 / z + b2 / (z * z)) / (a0 + a1 / z + a2 / (z * z));
    };
    auto shelf = [&] (double A, double f, bool highShelf) {
        const double w = 2.0 * M_PI * f / rate, c = std::cos (w), k = std::sqrt (2.0 * A) * std::sin (w);
        const double sg = highShelf ? 1.0 : -1.0;
        return biquad (A * ((A + 1) + sg * (A - 1) * c + k), -sg * 2 * A * ((A - 1) + sg * (A + 1) * c),
                       A * ((A + 1) + sg * (A - 1) * c - k), (A + 1) - sg * (A - 1) * c + k,
                       sg * 2 * ((A - 1) - sg * (A + 1) * c), (A + 1) - sg * (A - 1) * c - k);
    };
    const double A = t.eqGainTable[(size_t) index (s.mid)];
    const double alpha = t.eqAlphaTable()[(size_t) index (s.midFrequency)];
    const double q = t.eqCosineTable()[(size_t) index (s.midFrequency)];
    const auto h = shelf (t.eqGainTable[(size_t) index (s.high)], 8000.0, true)
                   * biquad (1 + alpha * A, q, 1 - alpha * A, 1 + alpha / A, q, 1 - alpha / A)
                   * shelf (t.eqGainTable[(size_t) index (s.low)], 100.0, false);
    return 20.0 * std::log10 (std::abs (h));
}

double measuredGainDb (const Settings& s, double hz)
{
    auto eq = makeEq (s);
    double in = 0.0, out = 0.0;
    for (int n = 0; n < 40000; ++n)
    {
        float l = (float) std::sin (2.0 * M_PI * hz * n / rate), r = l;
        const float x = l;
        eq.process (l, r);
        if (n >= 20000)
            in += (double) x * x, out += (double) l * l;
    }
    return 10.0 * std::log10 (out / in);
}

std::vector<float> saw (size_t length)
{
    std::vector<float> v (length);
    for (size_t i = 0; i < length; ++i)
        v[i] = 0.3f * (2.0f * (float) std::fmod ((double) i * 110.0 / rate, 1.0) - 1.0f);
    return v;
}

// Runs the input through the EQ; the settings may change before any sample.
float peakFrom (ReturnStripEq& eq, const std::vector<float>& input, size_t from,
                const std::function<void (size_t)>& beforeSample = {})
{
    float peak = 0.0f;
    for (size_t i = 0; i < input.size(); ++i)
    {
        if (beforeSample)
            beforeSample (i);
        float l = input[i], r = input[i];
        eq.process (l, r);
        EXPECT_TRUE (std::isfinite (l)) << i;
        if (i >= from)
            peak = std::max (peak, std::abs (l));
    }
    return peak;
}

// Whether two stereo samples differ in any bit, the sign of a zero included.
bool bitsDiffer (float l1, float r1, float l2, float r2)
{
    return std::bit_cast<uint32_t> (l1) != std::bit_cast<uint32_t> (l2)
           || std::bit_cast<uint32_t> (r1) != std::bit_cast<uint32_t> (r2);
}

// Every setting pushed to an end, the others at +24 dB.
std::vector<std::pair<Settings, Settings>> steps()
{
    std::vector<std::pair<Settings, Settings>> result;
    for (int setting = 0; setting < 4; ++setting)
    {
        for (float from : { 0.0f, 1.0f })
        {
            Settings a { 1.0f, 1.0f, 1.0f, 1.0f }, b = a;
            float* fields[2][4] = { { &a.high, &a.mid, &a.midFrequency, &a.low }, { &b.high, &b.mid, &b.midFrequency, &b.low } };
            *fields[0][setting] = from;
            *fields[1][setting] = 1.0f - from;
            result.push_back ({ a, b });
        }
    }
    return result;
}
} // namespace

TEST (ReturnStripEq, HeldSettingsKeepTheShelfAndPeakResponses)
{
    const Settings cases[] = {
        {}, { 1.0f, 1.0f, 1.0f, 1.0f }, { 0.0f, 0.0f, 0.0f, 0.0f }, { 0.9f, 0.2f, 0.3f, 0.7f }, { 0.3f, 1.0f, 0.05f, 0.5f },
    };
    for (const auto& s : cases)
        for (double hz : { 30.0, 100.0, 440.0, 1000.0, 3000.0, 8000.0, 15000.0 })
            EXPECT_NEAR (measuredGainDb (s, hz), referenceGainDb (s, hz), 0.05)
                << hz << " Hz at " << s.high << " " << s.mid << " " << s.midFrequency << " " << s.low;
}

TEST (ReturnStripEq, AStepPeaksNoHigherThanTheLouderOfTheTwoSettingsHeld)
{
    const size_t length = 44100, step = 22050;
    for (const auto& input : { noise (length, 7, 0.3f), saw (length) })
    {
        for (const auto& [a, b] : steps())
        {
            auto heldA = makeEq (a), heldB = makeEq (b), stepped = makeEq (a);
            const float louder = std::max (peakFrom (heldA, input, step / 2), peakFrom (heldB, input, step / 2));
            const float peak = peakFrom (stepped, input, step, [&] (size_t i) {
                if (i == step)
                    apply (stepped, b);
            });
            EXPECT_LE (peak, louder * 1.05f)
                << a.high << a.mid << a.midFrequency << a.low << " -> " << b.high << b.mid << b.midFrequency << b.low;
        }
    }
}

TEST (ReturnStripEq, RandomAutomationStaysWithinTheLoudestSettingHeld)
{
    const size_t length = 88200;
    const auto input = noise (length, 11, 0.3f);

    // The loudest of the held settings (all gains up, the peak anywhere).
    float loudest = 0.0f;
    for (float f : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        auto eq = makeEq ({ 1.0f, 1.0f, f, 1.0f });
        loudest = std::max (loudest, peakFrom (eq, input, length / 4));
    }

    // Values that jump every 1 to 64 samples, half of them to an end.
    std::mt19937 random (3);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    auto eq = makeEq ({});
    size_t nextChange = 0;
    const float peak = peakFrom (eq, input, 0, [&] (size_t i) {
        if (i < nextChange)
            return;
        auto value = [&] { return unit (random) < 0.5f ? (unit (random) < 0.5f ? 0.0f : 1.0f) : unit (random); };
        apply (eq, { value(), value(), value(), value() });
        nextChange = i + 1 + (size_t) (unit (random) * 63.0f);
    });
    EXPECT_LE (peak, loudest * 1.05f);
}

TEST (ReturnStripEq, NaNSettingsReadAsZeroAndKeepTheOutputFinite)
{
    auto eq = makeEq ({ 1.0f, 1.0f, 1.0f, 1.0f });
    const auto input = noise (4410, 5, 0.3f);
    peakFrom (eq, input, 0, [&] (size_t i) {
        if (i == 100)
            apply (eq, { NAN, NAN, NAN, NAN });
    });
    auto zero = makeEq ({ 0.0f, 0.0f, 0.0f, 0.0f }), fromNaN = makeEq ({ NAN, NAN, NAN, NAN });
    EXPECT_EQ (peakFrom (zero, input, 0), peakFrom (fromNaN, input, 0));
}

// The strip worked out plainly, one band and one channel at a time in single
// precision, every band again every sample: the formulas the strip must
// follow to the bit, however it groups the work.
namespace
{
class ReferenceEq
{
public:
    explicit ReferenceEq (const Settings& s)
        : tables (tablesAt (rate)),
          highTan ((float) EngineUnits::halfTan (2.0 * EngineUnits::pi * 8000.0 / rate)),
          lowTan ((float) EngineUnits::halfTan (2.0 * EngineUnits::pi * 100.0 / rate)),
          glideCoefficient ((float) std::exp (-1.0 / (0.005 * rate)))
    {
        apply (s);
        std::copy (std::begin (target), std::end (target), std::begin (current));
    }

    void apply (const Settings& s)
    {
        const float values[4] = { s.high, s.mid, s.midFrequency, s.low };
        for (int i = 0; i < 4; ++i)
            target[i] = values[i] > 0.0f ? std::min (values[i], 1.0f) : 0.0f;
    }

    void process (float& left, float& right)
    {
        int at[4];
        for (int i = 0; i < 4; ++i)
        {
            const float value = target[i] + (current[i] - target[i]) * glideCoefficient;
            const float distance = value - target[i];
            current[i] = distance < 0.25f / 32767.0f && distance > -0.25f / 32767.0f ? target[i] : value;
            at[i] = current[i] > 0.0f ? (int) (std::min (current[i], 1.0f) * 32767.0f) : 0;
        }
        const float k = 1.4142135f;
        const float high = tables.eqGainTable[(size_t) at[0]], mid = tables.eqGainTable[(size_t) at[1]],
                    low = tables.eqGainTable[(size_t) at[3]];
        const float peakK = tables.eqPeakDampingTable()[(size_t) at[2]] * tables.eqInverseGainTable[(size_t) at[1]];
        const Band bands[3] = {
            Band::of (highTan * std::sqrt (high), k, high * high, k * (1.0f - high) * high, 1.0f - high * high),
            Band::of (tables.eqPeakTanTable()[(size_t) at[2]], peakK, 1.0f, peakK * (mid * mid - 1.0f), 0.0f),
            Band::of (lowTan / std::sqrt (low), k, 1.0f, k * (low - 1.0f), low * low - 1.0f),
        };
        for (int b = 0; b < 3; ++b)
        {
            left = bands[b].run (states[b][0], left);
            right = bands[b].run (states[b][1], right);
        }
    }

private:
    struct Band
    {
        float a1, a2, a3, m0, m1, m2;

        static Band of (float g, float k, float m0, float m1, float m2)
        {
            const float a1 = 1.0f / (1.0f + g * (g + k)), a2 = g * a1;
            return { a1, a2, g * a2, m0, m1, m2 };
        }

        float run (float (&ic)[2], float x) const
        {
            const float v3 = x - ic[1];
            const float v1 = a1 * ic[0] + a2 * v3;
            const float v2 = ic[1] + a2 * ic[0] + a3 * v3;
            ic[0] = 2.0f * v1 - ic[0];
            ic[1] = 2.0f * v2 - ic[1];
            return m0 * x + m1 * v1 + m2 * v2;
        }
    };

    const EngineTables& tables;
    float highTan, lowTan, glideCoefficient;
    float target[4] {}, current[4] {};
    float states[3][2][2] {};
};
} // namespace

// While settings glide, the strip works bands out only when a setting's table
// position moves; the reference works every band out each sample. Both must
// give the same samples, bit for bit, through a change and a second change
// that lands while the first still glides.
TEST (ReturnStripEq, GlidingBandsMatchBandsWorkedOutEverySample)
{
    struct Case
    {
        const char* name;
        Settings from, to;
    };
    const float hair = 1.0f / 32767.0f;
    const Case cases[] = {
        { "high only", {}, { 0.9f, 0.5f, 0.5f, 0.5f } },
        { "mid gain only", {}, { 0.5f, 0.1f, 0.5f, 0.5f } },
        { "mid frequency only", {}, { 0.5f, 0.5f, 0.8f, 0.5f } },
        { "low only", {}, { 0.5f, 0.5f, 0.5f, 0.0f } },
        { "all four", { 0.0f, 1.0f, 0.0f, 1.0f }, { 1.0f, 0.0f, 1.0f, 0.0f } },
        { "ends apart", { 0.0f, 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 1.0f, 1.0f } },
        { "ends crossed", { 1.0f, 0.0f, 1.0f, 0.0f }, { 0.0f, 1.0f, 0.0f, 1.0f } },
        { "middles", { 0.25f, 0.75f, 0.4f, 0.6f }, { 0.75f, 0.25f, 0.6f, 0.4f } },
        { "a hair", {}, { 0.5f + 2.0f * hair, 0.5f, 0.5f - hair, 0.5f } },
        { "a hair off the ends", { hair, 1.0f - hair, hair, 1.0f - hair }, { 0.0f, 1.0f, 0.0f, 1.0f } },
        { "to NaN", { 0.7f, 0.7f, 0.7f, 0.7f }, { NAN, 0.7f, NAN, 0.7f } },
        { "from NaN", { NAN, NAN, NAN, NAN }, { 0.3f, 0.9f, 0.2f, 0.8f } },
        { "beyond the ends", { -1.0f, 2.0f, -0.0f, 2.0f }, { 2.0f, -1.0f, 2.0f, -0.0f } },
    };
    // Silence first: zeros in, -0 on the right, where a zero's sign in a
    // coefficient shows in the output's.
    auto input = noise (6000, 13, 0.3f);
    std::fill (input.begin(), input.begin() + 50, 0.0f);
    for (const auto& c : cases)
    {
        auto eq = makeEq (c.from);
        ReferenceEq reference (c.from);
        int mismatches = 0;
        for (size_t i = 0; i < input.size(); ++i)
        {
            if (i == 100 || i == 400)
            {
                const Settings s = i == 100 ? c.to : c.from;
                apply (eq, s);
                reference.apply (s);
            }
            float l1 = input[i], r1 = -input[i], l2 = l1, r2 = r1;
            eq.process (l1, r1);
            reference.process (l2, r2);
            mismatches += bitsDiffer (l1, r1, l2, r2) ? 1 : 0;
        }
        EXPECT_EQ (mismatches, 0) << c.name;
    }
}

// A strip told a new rate after it has played, and emptied, must sound as one
// set up at that rate from the start: every band worked out again, the
// shelves too, whose table positions have not moved.
TEST (ReturnStripEq, ANewRateAfterPlayingSoundsAsAStripSetUpAtThatRate)
{
    const Settings settings { 0.9f, 0.3f, 0.6f, 0.2f };
    const auto input = noise (4000, 17, 0.3f);
    auto replayed = makeEq (settings);
    for (float x : input)
    {
        float l = x, r = -x;
        replayed.process (l, r);
    }

    constexpr double newRate = 96000.0;
    ReturnStripEq fresh (ReturnStripEqTables::from (tablesAt (newRate)));
    fresh.setSampleRate (newRate);
    apply (fresh, settings);
    fresh.setEnabled (true);
    replayed.setSampleRate (newRate);
    replayed.clear();

    int mismatches = 0;
    for (float x : input)
    {
        float l1 = x, r1 = -x, l2 = l1, r2 = r1;
        replayed.process (l1, r1);
        fresh.process (l2, r2);
        mismatches += bitsDiffer (l1, r1, l2, r2) ? 1 : 0;
    }
    EXPECT_EQ (mismatches, 0);
}
