#include "dsp/AudioRandom.h"

#include <cmath>

float AudioRandom::nextScaled (int scaleExponent) { return std::ldexp ((float) next(), scaleExponent); }

int32_t AudioRandom::nextBelow (int32_t limit)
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
