#include "dsp/EngineUnits.h"
#include "dsp/Smoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace
{
// Steps a value until a step leaves its bits as they are; returns where it rests.
template <typename Value, typename Step>
Value restingValue (Value v, Step step)
{
    for (int i = 0; i < 10000000; ++i)
    {
        const Value next = step (v);
        if (std::memcmp (&next, &v, sizeof (v)) == 0)
            return v;
        v = next;
    }
    ADD_FAILURE() << "never came to rest";
    return v;
}

// Where the guard enters decides which side of a zero target a smoothed value
// rests on, and so the sign of every zero it scales: the two glides must never
// be one law.
TEST (Smoothing, GlidesToZeroRestOnTheSideTheirGuardGivesThem)
{
    for (const float rate : { 0.001f, 0.01f, 0.5f })
    {
        SCOPED_TRACE (rate);
        const float glided = restingValue (1.0f, [rate] (float v) { return Smoothing::glide (v, 0.0f, rate); });
        const float approached = restingValue (1.0f, [rate] (float v) { return Smoothing::approach (v, 0.0f, rate); });
        const float peak = restingValue (1.0f, [rate] (float p) { return Smoothing::decayPeak (p, rate); });
        EXPECT_GT (glided, 0.0f);
        EXPECT_LT (approached, 0.0f);
        // Both rest about a guard's worth of step away from the target.
        EXPECT_NEAR (glided * rate / EngineUnits::guard, 1.0f, 0.01f);
        EXPECT_NEAR (approached * rate / EngineUnits::guard, -1.0f, 0.01f);
        // A meter's peak falls to where a glide to silence rests.
        EXPECT_EQ (peak, glided);
    }
}

// A double takes the double guard: the float one, widened, is a different number,
// and a double value resting on it would rest elsewhere.
TEST (Smoothing, DoublesRestByTheDoubleGuard)
{
    const double rate = 0.5;
    const double rest = restingValue (1.0, [rate] (double v) { return Smoothing::approach (v, 0.0, rate); });
    EXPECT_NEAR (rest * rate / -EngineUnits::guardDouble, 1.0, 1e-12);
    EXPECT_GT (std::abs (rest * rate / -(double) EngineUnits::guard - 1.0), 1e-9);
}
} // namespace
