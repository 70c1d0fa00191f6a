#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// How a sound is taken out before a reset clears it: its gain falls from 1 to
// 0 along half a cosine over a fixed few milliseconds, so the sound ends
// without a step and the reset that follows finds silence.
namespace ResetFade
{
constexpr double seconds = 0.008;

inline int32_t lengthAt (double sampleRate) noexcept
{
    return std::max ((int32_t) 1, (int32_t) std::lround (seconds * sampleRate));
}

// The gain at sample s of a fade of length samples: 1 before it starts, 0 at
// its last sample and after.
inline float gainAt (int32_t s, int32_t length) noexcept
{
    if (s < 0)
        return 1.0f;
    if (s >= length - 1)
        return 0.0f;
    constexpr double pi = 3.14159265358979323846;
    return (float) (0.5 + 0.5 * std::cos (pi * (double) (s + 1) / (double) length));
}

// Scales n samples of a stereo pair whose first sample is sample `position` of the fade.
inline void apply (float* left, float* right, int32_t n, int32_t position, int32_t length) noexcept
{
    for (int32_t s = 0; s < n; ++s)
    {
        const float g = gainAt (position + s, length);
        left[s] *= g;
        right[s] *= g;
    }
}
} // namespace ResetFade
