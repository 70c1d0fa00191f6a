#include "effects/DecimatorHoldStep.h"
#include "dsp/EngineUnits.h"
#include "dsp/MinimumPhase.h"

#include <complex>

namespace
{
using EngineUnits::pi;
using Complex = std::complex<double>;
constexpr int32_t stepSize = DecimatorTables::stepSize;
constexpr int32_t stepLastRising = DecimatorTables::stepLastRising;
constexpr int32_t stepFirstSettled = DecimatorTables::stepFirstSettled;

// Step response of a minimum-phase Blackman-windowed sinc low-pass at
// 0.38 of the host rate, 48 samples long, sampled at 128 points per sample.
std::vector<double> minimumPhaseStep (size_t points)
{
    constexpr double cutoff = 0.38;
    constexpr int32_t halfLength = 24;
    constexpr int32_t oversampling = DecimatorTables::stepPointsPerSample;
    const int32_t length = 2 * halfLength * oversampling + 1;
    const size_t n = 1u << 17;

    std::vector<Complex> a (n);
    for (int32_t i = 0; i < length; ++i)
    {
        const double t = (i - (length - 1) / 2.0) / oversampling;
        const double s = t == 0.0 ? 2.0 * cutoff : std::sin (2.0 * pi * cutoff * t) / (pi * t);
        const double w = 0.42 - 0.5 * std::cos (2.0 * pi * i / (length - 1)) + 0.08 * std::cos (4.0 * pi * i / (length - 1));
        a[(size_t) i] = s * w / oversampling;
    }

    MinimumPhase::makeMinimumPhase (a);

    std::vector<double> step (n);
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        sum += a[i].real();
        step[i] = sum;
    }
    const double final = step[n / 2];
    std::vector<double> result (points);
    for (size_t i = 0; i < points; ++i)
        result[i] = step[i] / final - 1.0;
    return result;
}
} // namespace

std::vector<double> DecimatorHoldStep::generate()
{
    // A minimum-phase band-limited step, placed so that it crosses -0.5 at
    // point 761, then bent smoothly through the reference points of the hold
    // step: its timing and ringing are what the decimator was voiced with.
    struct Anchor
    {
        int32_t position;
        double value;
    };
    static constexpr Anchor anchors[] = {
        { stepLastRising, -1.0 },     { 761, -0.5 },       { 874, 0.0 },
        { 976, 0.21258325725736515 }, { 1152, -0.104868 }, { 1536, -0.060847 },
        { 2048, 0.023677 },           { 3072, -0.003310 }, { 4096, 1.89e-5 },
        { stepFirstSettled, 0.0 },
    };
    constexpr int32_t peakAnchor = 3;
    constexpr int32_t anchorCount = (int32_t) (sizeof (anchors) / sizeof (anchors[0]));

    const auto raw = minimumPhaseStep (1u << 14);
    int32_t crossing = 0;
    while (raw[(size_t) crossing] < -0.5)
        ++crossing;
    const int32_t shift = crossing - 761;
    auto base = [&] (int32_t i) {
        const int32_t j = i + shift;
        return j < 0 ? -1.0 : raw[(size_t) j];
    };

    // Correction through the anchors: cubic Hermite pieces with centred
    // slopes, flat at both ends, and cancelling the base's slope at the peak
    // so the maximum stays on its point.
    double residual[anchorCount], slope[anchorCount];
    for (int32_t k = 0; k < anchorCount; ++k)
        residual[k] = anchors[k].value - base (anchors[k].position);
    for (int32_t k = 0; k < anchorCount; ++k)
    {
        if (k == 0 || k == anchorCount - 1)
            slope[k] = 0.0;
        else if (k == peakAnchor)
            slope[k] = -(base (anchors[k].position + 1) - base (anchors[k].position - 1)) * 0.5;
        else
            slope[k] = (residual[k + 1] - residual[k - 1]) / (double) (anchors[k + 1].position - anchors[k - 1].position);
    }

    std::vector<double> holdStep ((size_t) stepSize, 0.0);
    for (int32_t i = 0; i <= stepLastRising; ++i)
        holdStep[(size_t) i] = -1.0;
    for (int32_t k = 0; k + 1 < anchorCount; ++k)
    {
        const int32_t x0 = anchors[k].position, x1 = anchors[k + 1].position;
        const double h = (double) (x1 - x0);
        for (int32_t i = x0; i <= x1; ++i)
        {
            const double t = (double) (i - x0) / h;
            const double t2 = t * t, t3 = t2 * t;
            const double correction = (2 * t3 - 3 * t2 + 1) * residual[k] + (t3 - 2 * t2 + t) * h * slope[k]
                                      + (-2 * t3 + 3 * t2) * residual[k + 1] + (t3 - t2) * h * slope[k + 1];
            holdStep[(size_t) i] = base (i) + correction;
        }
    }
    for (const auto& a : anchors)
        holdStep[(size_t) a.position] = a.value;
    for (int32_t i = stepFirstSettled; i < stepSize; ++i)
        holdStep[(size_t) i] = 0.0;
    return holdStep;
}
