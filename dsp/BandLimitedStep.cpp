#include "dsp/BandLimitedStep.h"
#include "dsp/EngineUnits.h"
#include "dsp/MinimumPhase.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
using EngineUnits::pi;
using EngineUnits::twoPi;

// Band-limited step generation. Done in double, deterministically, so every
// build and every run produces the same table.

// Zeroth-order modified Bessel function, for the Kaiser window.
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 64; ++k)
    {
        const double f = x / (2.0 * k);
        term *= f * f;
        sum += term;
        if (term < sum * 1e-18)
            break;
    }
    return sum;
}

} // namespace

std::vector<float> BandLimitedStep::generate()
{
    constexpr int oversampling = EngineTables::stepPointsPerSample;
    constexpr int silentPoints = oversampling + 1; // one silent output sample, then the rise
    constexpr int settledPoint = 73730; // exactly 1 from here on
    constexpr int kernelLength = settledPoint - silentPoints;
    constexpr double cutoff = 0.42; // cycles per output sample
    constexpr double kaiserBeta = 12.0;
    constexpr size_t fftSize = size_t (1) << 19;

    // Linear-phase windowed sinc at the oversampled rate.
    std::vector<std::complex<double>> spectrum (fftSize);
    const double centre = 0.5 * (kernelLength - 1);
    const double fc = cutoff / oversampling;
    const double windowNorm = besselI0 (kaiserBeta);
    for (int i = 0; i < kernelLength; ++i)
    {
        const double t = i - centre;
        const double sinc = t == 0.0 ? 2.0 * fc : std::sin (twoPi * fc * t) / (pi * t);
        const double r = t / centre;
        const double window = besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - r * r))) / windowNorm;
        spectrum[(size_t) i] = sinc * window;
    }

    // Minimum phase, so the step rises without pre-ringing.
    MinimumPhase::makeMinimumPhase (spectrum);

    // Integrate the impulse into a step and scale it to end at exactly 1.
    std::vector<double> step ((size_t) kernelLength);
    double sum = 0.0;
    for (int i = 0; i < kernelLength; ++i)
    {
        sum += spectrum[(size_t) i].real();
        step[(size_t) i] = sum;
    }

    std::vector<float> table ((size_t) EngineTables::stepTableSize, 1.0f);
    for (int i = 0; i < silentPoints; ++i)
        table[(size_t) i] = 0.0f;
    for (int i = 0; i < kernelLength; ++i)
        table[(size_t) (silentPoints + i)] = (float) std::clamp (step[(size_t) i] / sum, 0.0, 2.0);
    return table;
}
