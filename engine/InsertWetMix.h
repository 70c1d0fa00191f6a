#pragma once

#include "dsp/EngineUnits.h"
#include "dsp/Smoothing.h"
#include "engine/InsertEffect.h"

// The wet share of a delay-based insert: it glides to its target per sample,
// so turning Dry/Wet does not click, and crossfades the dry sum with the wet copy.
struct InsertWetMix
{
    float target = 0.0f;
    float smoothed = 0.0f;

    void settle() noexcept { smoothed = target; }

    void apply (const InsertBuffers& b, float k) noexcept
    {
        using EngineUnits::guard;
        for (int32_t i = 0; i < b.n; ++i)
        {
            smoothed = Smoothing::approach (smoothed, target, k);
            b.left[i] = b.left[i] + (b.wetLeft[i] - b.left[i]) * smoothed + guard;
            b.right[i] = b.right[i] + (b.wetRight[i] - b.right[i]) * smoothed + guard;
        }
    }
};
