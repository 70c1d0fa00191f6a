/*
 * Computes the distortion's curves and filter kernel into one array, at the offsets from which
 * DistortionEffect reads them.
 */
#include "effects/DistortionTables.h"
#include "dsp/EngineUnits.h"

#include <cmath>

std::vector<float> DistortionTables::generate()
{
    using EngineUnits::guard;
    std::vector<float> all (totalSize);
    float* tanhCurve = all.data() + tanhOffset;
    float* levelDb = all.data() + levelDbOffset;
    float* attenuation = all.data() + attenuationOffset;
    float* kernel = all.data() + kernelOffset;

    // Covers arguments -10 to 10 at 6400 entries per unit, with zero at entry 64000; clip() adds
    // 10 to match.
    for (int32_t i = 0; i < tanhSize; ++i)
        tanhCurve[(size_t) i] = (float) std::tanh ((double) (i - 64000) / 6400.0) + guard;
    // The logarithm of 0 is minus infinity, so silence gets a finite floor.
    levelDb[0] = -320.0f;
    for (int32_t i = 1; i < curveSize; ++i)
        levelDb[i] = (float) (20.0 * std::log10 ((double) i / 32767.0));
    for (int32_t i = 0; i < curveSize; ++i)
        attenuation[i] = (float) std::pow (10.0, -2.0 * i / 32767.0);

    using EngineUnits::pi;
    for (int32_t n = 0; n < kernelTaps; ++n)
    {
        // The centre lies between taps 31 and 32, so t is never 0 in the division below.
        const double t = n - 31.5;
        const double window = 0.42 - 0.5 * std::cos (2.0 * pi * n / 63.0) + 0.08 * std::cos (4.0 * pi * n / 63.0);
        kernel[n] = (float) (std::sin (0.225 * pi * t) / (pi * t) * window);
    }
    return all;
}
