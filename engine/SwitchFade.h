#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// A switch that changes a layer's signal path while it sounds lands inside a
// short dip rather than as a step: the path in use fades out along half a
// cosine, the change lands where its gain is 0, and the new path fades in
// along the same curve, at a speed of its own. Asked for again on the way
// down, the change only moves its target; taken back, or asked for on the way
// up, the fade turns round where it stands, so its gain never jumps however
// fast the switch moves.
class SwitchFade
{
public:
    // The way down lasts outSeconds, the way up inSeconds.
    void prepare (double sampleRate, double outSeconds, double inSeconds) noexcept
    {
        const auto samples = [sampleRate] (double seconds) {
            return std::max ((int32_t) 1, (int32_t) std::lround (seconds * sampleRate));
        };
        // The depth is counted in units that both ways take in whole steps:
        // down in outSamples steps of inSamples, up in inSamples of outSamples.
        const int32_t outSamples = samples (outSeconds), inSamples = samples (inSeconds);
        downStep = inSamples;
        upStep = outSamples;
        bottom = (int64_t) outSamples * inSamples;
        finish();
    }

    // A change is wanted: the gain heads down to its landing.
    void request() noexcept { pending = true; }
    // The path in use is the one wanted after all: the gain heads back up.
    void withdraw() noexcept { pending = false; }
    // The change has landed at the bottom: the new path fades in from silence.
    void landed() noexcept
    {
        pending = false;
        depth = bottom;
    }
    // Nothing of the path is heard: no dip, whatever was pending has landed.
    void finish() noexcept
    {
        pending = false;
        depth = 0;
    }

    // The one law of a switch's landing, which every switch that dips keeps:
    // once the gain has reached the landing with a change pending, land()
    // makes the change where nothing of the path is heard, and the new path
    // fades in from there. True when it landed.
    template <typename Land>
    bool landAtBottom (Land&& land)
    {
        if (! pending || depth < bottom)
            return false;
        landed();
        land();
        return true;
    }
    // Of the remaining samples, those to render before the landing: the
    // stretch of a block that ends where the change lands.
    int32_t stretch (int32_t remaining) const noexcept { return pending ? std::min (remaining, samplesToLanding()) : remaining; }

    // n samples of the path in stretches that end where the change lands, the
    // one loop of every switch that dips: render (start, count, dipping) makes
    // at least one and at most count samples from start, at the dip's gains
    // while dipping, and gives how many it made; land() makes the change.
    template <typename Render, typename Land>
    void renderInStretches (int32_t n, Render&& render, Land&& land)
    {
        for (int32_t done = 0; done < n;)
        {
            landAtBottom (land);
            const bool dipping = ! isIdle();
            done += render (done, dipping ? stretch (n - done) : n - done, dipping);
        }
        // Landed at the end, so what comes next starts from the new path.
        landAtBottom (land);
    }

    bool isPending() const noexcept { return pending; }
    bool isIdle() const noexcept { return ! pending && depth == 0; }
    // Samples, the next one first, until the landing: its last one is heard at gain 0.
    int32_t samplesToLanding() const noexcept { return (int32_t) ((bottom - depth + downStep - 1) / downStep); }

    // The next count samples of a stereo signal, in place, at the dip's gains.
    void apply (float* left, float* right, int32_t count) noexcept
    {
        for (int32_t i = 0; i < count; ++i)
        {
            const float g = next();
            left[i] *= g;
            right[i] *= g;
        }
    }

    // The gain of the next sample, 1 at rest and 0 at the landing.
    float next() noexcept
    {
        depth = pending ? std::min (depth + downStep, bottom) : std::max (depth - upStep, (int64_t) 0);
        constexpr double pi = 3.14159265358979323846;
        return (float) (0.5 + 0.5 * std::cos (pi * (double) depth / (double) bottom));
    }

private:
    int32_t downStep = 1, upStep = 1;
    int64_t bottom = 1;
    // How far down the gain stands: 0 at rest, bottom at the landing.
    int64_t depth = 0;
    bool pending = false;
};
