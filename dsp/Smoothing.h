#pragma once

#include "dsp/EngineUnits.h"

#include <type_traits>

// The one-pole steps by which smoothed values follow their targets, each law
// written once for one value, a double, or a vector of lanes alike. Where the
// guard enters changes the rounding, so a value keeps the form it was made with.
namespace Smoothing
{
// A double sum takes the double guard, anything of floats the float one.
template <typename Value>
constexpr auto guardFor() noexcept
{
    if constexpr (std::is_same_v<Value, double>)
        return EngineUnits::guardDouble;
    else
        return EngineUnits::guard;
}

// value - (value - target) * rate + guard: the step is taken, then guarded.
template <typename Value, typename Rate>
inline __attribute__ ((always_inline)) Value glide (Value value, Value target, Rate rate) noexcept
{
    return value - (value - target) * rate + guardFor<Value>();
}

// value - ((value - target) * rate + guard): the step is guarded before it is
// taken, which rounds apart from glide.
template <typename Value, typename Rate>
inline __attribute__ ((always_inline)) Value approach (Value value, Value target, Rate rate) noexcept
{
    return value - ((value - target) * rate + guardFor<Value>());
}

// peak - peak * rate + guard: a meter's held peak falling toward silence.
template <typename Value, typename Rate>
inline __attribute__ ((always_inline)) Value decayPeak (Value peak, Rate rate) noexcept
{
    return peak - peak * rate + guardFor<Value>();
}
} // namespace Smoothing
