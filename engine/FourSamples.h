#pragma once

// Four samples of a channel in one SSE vector, for the engine's mixing and
// gain loops: each lane gets the same float operations as its sample alone.
// Only for code built for the baseline instruction set (not the AVX2 lanes).

#include <cstdint>
#include <cstring>

namespace FourSamples
{
typedef float Four __attribute__ ((vector_size (16)));
typedef int32_t FourBits __attribute__ ((vector_size (16)));

inline Four load (const float* p) noexcept
{
    Four x;
    std::memcpy (&x, p, sizeof (x));
    return x;
}

inline void store (float* p, Four x) noexcept { std::memcpy (p, &x, sizeof (x)); }
} // namespace FourSamples
