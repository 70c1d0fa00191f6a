#pragma once

#include "dsp/MixLaws.h"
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
        for (int32_t i = 0; i < b.n; ++i)
        {
            smoothed = Smoothing::approach (smoothed, target, k);
            mixSample (b, i, smoothed);
        }
    }

    // The block crossfaded by a share that does not move.
    static void applyFixed (const InsertBuffers& b, float share) noexcept
    {
        for (int32_t i = 0; i < b.n; ++i)
            mixSample (b, i, share);
    }

private:
    static void mixSample (const InsertBuffers& b, int32_t i, float share) noexcept
    {
        b.left[i] = MixLaws::crossfade (b.left[i], b.wetLeft[i], share);
        b.right[i] = MixLaws::crossfade (b.right[i], b.wetRight[i], share);
    }
};
