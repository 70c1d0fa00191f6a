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
