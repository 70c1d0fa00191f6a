#pragma once

#include <cstdint>

// The audio path's random generator: two 32-bit words, cheap enough to run per
// sample, and fully determined by its seed so renders repeat exactly.
struct AudioRandom
{
    static constexpr uint32_t initialA = 0x67452301u;
    static constexpr uint32_t initialB = 0xEFCDAB89u;

    uint32_t a = initialA;
    uint32_t b = initialB;

    AudioRandom() = default;
    AudioRandom (uint32_t seedA, uint32_t seedB) : a (seedA), b (seedB) {}

    void reset()
    {
        a = initialA;
        b = initialB;
    }
    void seed (uint32_t seedA, uint32_t seedB)
    {
        a = seedA;
        b = seedB;
    }

    // Returns the current b as a signed integer, then steps: a ^= b, b += a.
    // Always inlined, as it is also called from code built for a wider instruction set.
    inline __attribute__ ((always_inline)) int32_t next()
    {
        const int32_t value = (int32_t) b;
        a ^= b;
        b += a;
        return value;
    }

    // Steps four generators steps times each, side by side: each ends as its
    // own next() called that often would leave it (the draws are not kept).
    template <int steps>
    static void stepFour (AudioRandom* const (&generators)[4]) noexcept
    {
        using Words = uint32_t __attribute__ ((vector_size (16)));
        auto& [g0, g1, g2, g3] = generators;
        Words a = { g0->a, g1->a, g2->a, g3->a };
        Words b = { g0->b, g1->b, g2->b, g3->b };
#pragma GCC unroll 16
        for (int s = 0; s < steps; ++s)
        {
            a ^= b;
            b += a;
        }
        *g0 = { a[0], b[0] };
        *g1 = { a[1], b[1] };
        *g2 = { a[2], b[2] };
        *g3 = { a[3], b[3] };
    }

    // next() scaled by 2^scaleExponent, e.g. -30 gives -2 .. just below 2.
    float nextScaled (int scaleExponent);

    // A value 0 .. limit - 1 from a separate stream of the same kind, for set-up
    // randomness (detune, start phases, seeds) where a rand() % limit would do.
    // Inline: a reset draws it for every voice, and a known limit spares the
    // division.
    int32_t nextBelow (int32_t limit)
    {
        if (limit <= 1)
            return 0;
        // Mix both words so the low bits are not the raw additive sequence.
        next();
        uint32_t x = a * 0x9E3779B1u + b;
        x ^= x >> 16;
        x *= 0x85EBCA6Bu;
        x ^= x >> 13;
        return (int32_t) (x % (uint32_t) limit);
    }
};
