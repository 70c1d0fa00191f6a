#pragma once

#include "dsp/ResetFade.h"

#include <algorithm>
#include <cstdint>

// A switch that changes a layer's signal path while it sounds lands inside a
// short dip rather than as a step: the path in use fades out along half a
// cosine, the change lands where its gain is 0, and the new path fades in
// along the same curve. Asked for again on the way down, the change only moves
// its target; taken back, or asked for on the way up, the fade turns round
// where it stands, so its gain never jumps however fast the switch moves.
class SwitchFade
{
public:
    // Each half of the dip, out and in.
    static constexpr double seconds = 0.003;

    void prepare (double sampleRate) noexcept
    {
        length = std::max ((int32_t) 2, (int32_t) std::lround (seconds * sampleRate));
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
        position = length - 1;
    }
    // Nothing of the path is heard: no dip, whatever was pending has landed.
    void finish() noexcept
    {
        pending = false;
        position = -1;
    }

    bool isPending() const noexcept { return pending; }
    bool isIdle() const noexcept { return ! pending && position < 0; }
    // Samples, the next one first, until the landing: its last one is heard at gain 0.
    int32_t samplesToLanding() const noexcept { return length - 1 - position; }

    // The gain of the next sample, 1 at rest and 0 at the landing.
    float next() noexcept
    {
        position = pending ? std::min (position + 1, length - 1) : std::max (position - 1, (int32_t) -1);
        return ResetFade::gainAt (position, length);
    }

private:
    int32_t length = 2;
    // Where the gain stands on the way down: -1 at rest, length - 1 at the bottom.
    int32_t position = -1;
    bool pending = false;
};
