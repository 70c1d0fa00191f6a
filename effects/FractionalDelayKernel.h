#pragma once

#include <cstdint>

// The 32-tap windowed-sinc kernel that reads a delay line at a fractional
// position. Immutable once built, so every delay effect shares one copy.
// Lines are rings stored twice (each sample at i and at i + ring length), so
// the 32-sample read window never wraps.
class FractionalDelayKernel
{
public:
    static constexpr int32_t taps = 32;
    static constexpr int32_t phases = 512;
    static constexpr int32_t kernelSize = taps * phases;
    // A sound leaves the line this many samples later than the requested delay.
    static constexpr int32_t latency = 16;

    static const FractionalDelayKernel& get();

    // The sum of the 32 samples line[index - 31 .. index] weighted by the
    // kernel of the given phase (0..511).
    float read (const float* line, int32_t index, int32_t phase) const noexcept
    {
        const float* k = phaseKernel[phase];
        const float* x = line + index - (taps - 1);
        float lanes[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        for (int32_t m = 0; m < taps; m += 4)
        {
            lanes[0] += k[m] * x[m];
            lanes[1] += k[m + 1] * x[m + 1];
            lanes[2] += k[m + 2] * x[m + 2];
            lanes[3] += k[m + 3] * x[m + 3];
        }
        return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    }

    // Reads at the fractional ring position pos (write position + ring length - delay).
    float readAt (const float* line, double pos) const noexcept
    {
        const auto index = (int32_t) pos;
        return read (line, index, phaseAt (pos, index));
    }
    // The same through at (i), which gives the line's value at i: for a line
    // some of whose values read differently from what it stores.
    template <typename At>
    float readThrough (const At& at, double pos) const noexcept
    {
        const auto index = (int32_t) pos;
        float window[taps];
        for (int32_t m = 0; m < taps; ++m)
            window[m] = at (index - (taps - 1) + m);
        return read (window, taps - 1, phaseAt (pos, index));
    }

    float phaseKernel[phases][taps];

private:
    FractionalDelayKernel();

    static int32_t phaseAt (double pos, int32_t index) noexcept
    {
        const auto phase = (int32_t) ((pos - (double) index) * (double) phases);
        return phase < phases ? phase : phases - 1;
    }
};
