#include "effects/FractionalDelayKernel.h"

#include <cmath>
#include <vector>

const FractionalDelayKernel& FractionalDelayKernel::get()
{
    static const FractionalDelayKernel kernel;
    return kernel;
}

FractionalDelayKernel::FractionalDelayKernel()
{
    const double pi = 3.141592653589793;
    // Only the phase-major copy is read, so the sinc table is scratch.
    std::vector<float> interpolationKernel ((size_t) kernelSize);
    for (int32_t i = 0; i < kernelSize; ++i)
    {
        // The centre falls between two entries, so no entry is singular.
        const double u = (double) i - 8191.5;
        const auto sincValue = (float) (std::sin (u * pi / 512.0) / (u * pi) * 512.0);
        const auto window = (float) (0.42 - 0.5 * std::cos (2.0 * pi * i / 16383.0) + 0.08 * std::cos (4.0 * pi * i / 16383.0));
        interpolationKernel[(size_t) i] = sincValue * window;
    }

    for (int32_t r = 0; r < phases; ++r)
        for (int32_t m = 0; m < taps; ++m)
            phaseKernel[r][m] = interpolationKernel[(size_t) (phases * (taps - 1 - m) + r)];
}
