#pragma once

#include "dsp/EngineUnits.h"

#include <cmath>

// Tells a stereo delay when its tail has died away, so it can skip the work on
// silence. Input above the wake level starts a channel with a full envelope; a
// slowly decaying peak follower on the channel's output lets it go idle again
// once the echoes are inaudible.
class DelayTailActivity
{
public:
    // The follower decays at the same speed in time at any sample rate.
    void setRateScale (double rateScale) noexcept { decay = 1.0 - 0.0001 * rateScale; }

    bool isActive() const noexcept { return left.active || right.active; }

    void wake (float inputLeft, float inputRight) noexcept
    {
        left.wake (inputLeft);
        right.wake (inputRight);
    }

    void follow (float outputLeft, float outputRight) noexcept
    {
        left.follow (outputLeft, decay);
        right.follow (outputRight, decay);
    }

private:
    struct Channel
    {
        bool active = false;
        double envelope = 0.0;

        void wake (float input) noexcept
        {
            if (std::abs (input) > EngineUnits::wakeThreshold)
            {
                active = true;
                envelope = 1.0;
            }
        }

        void follow (float output, double decay) noexcept
        {
            envelope *= decay + EngineUnits::guardDouble;
            if ((double) output > envelope)
                envelope = output;
            if (envelope < EngineUnits::wakeThresholdDouble)
                active = false;
        }
    };

    Channel left, right;
    double decay = 0.9999;
};
