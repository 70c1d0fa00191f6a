#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Conversions from normalised parameter values (0..1) into the units the engine
// and its layers work in. Each law is declared once here and used by the
// engine's parameter entry points, the layer setters and the tests.
namespace EngineUnits
{
// The denormal guard added to every recursive state and accumulation, in both
// spellings: a float sum rounds the float guard, a double sum the double one, and
// trading one for the other would change the sound.
inline constexpr float guard = 1e-20f;
inline constexpr double guardDouble = 1e-20;
// A table entry worked out in double: rounded to float, then guarded.
inline float withGuard (double value) noexcept { return (float) value + guard; }

// Input magnitude that wakes an idle effect; a tail whose envelope falls below it
// lets the effect go idle. Followers kept in double compare with the double spelling.
inline constexpr float wakeThreshold = 0.00002f;
inline constexpr double wakeThresholdDouble = 0.00002;

inline constexpr double pi = 3.141592653589793;
inline constexpr double twoPi = 6.283185307179586;

// tan (w / 2) of a filter band at angle w, kept finite where the band's
// frequency reaches half the rate.
inline double halfTan (double w) noexcept { return std::tan (std::min (w, 0.98 * pi) * 0.5); }

// round(z) = floor(z + 0.5), computed in single precision.
inline int32_t roundIndex (float z) noexcept { return (int32_t) std::floor (z + 0.5f); }

// A switch parameter is on from half way up.
inline bool isOn (float y) noexcept { return y >= 0.5f; }

// A parameter taken as it is.
inline float same (float y) noexcept { return y; }

// One of N + 1 choices spread evenly over a parameter's range, and the same
// choices listed the other way round.
template <int N>
inline int32_t choiceOf (float y) noexcept
{
    return roundIndex ((float) N * y);
}
template <int N>
inline int32_t reversedChoiceOf (float y) noexcept
{
    return N - roundIndex ((float) N * y);
}

// Master Volume: 2 y^2 (0.5 at the default 0.5, 2.0 at full).
inline float masterGain (float y) noexcept { return 2.0f * y * y; }

// The mixer fader curve: 0 at 0, unity at 0.8 and +12 dB (4.0) at 1.
inline float faderGain (float y) noexcept
{
    const float t = (y - 1.2283115f) * -11.495892f;
    return 31.555044f * y / (t * t + 1.0f);
}

// Warps an EQ Mid Frq value so the table index moves slowly at the bottom.
inline float midFrequency (float y) noexcept { return y / (10.0f - 9.0f * y); }

// The meter display law applied to a decaying peak: 0.0510847 for silence,
// about 0.879 for a full-scale channel.
inline float meterDisplay (float peak) noexcept { return (peak + 0.007472404278814793f) / (peak + 0.14627471566200256f) + guard; }

// The shared exponential rate map of every LFO-style effect setting:
// 0.01 Hz at 0, 0.5 Hz at 0.5, 20 Hz at 1.
inline double effectRate (double s) noexcept
{
    return std::exp (7.367528706904771 * s) * 0.01263019463426548 - 0.00263019462995602;
}

// Phase increment per sample of a rate in Hz, in single precision.
inline float phaseIncrement (double rateHz, double sampleRate) noexcept { return (float) (twoPi * rateHz / sampleRate) + guard; }

// A layer LFO's free-running rate from its Rate knob: 0.1 Hz at 0, about
// 6.64 Hz at 0.5, 40 Hz at 1.
inline float layerLfoRate (float x) noexcept
{
    return (float) (std::exp (3.258840824040285 * x) * 1.5947651006752834 - 1.494765100692059);
}

// A layer LFO's Keyboard Track ratio to the note frequency: 1/116 .. 1/16 on
// the lower half of the knob, then 1/16 .. 1/2 in whole-number steps.
inline float layerLfoKeyRatio (float x) noexcept
{
    if (x < 0.5f)
        return 1.0f / ((1.0f - 2.0f * x) * 100.0f + 16.0f);
    const auto n = (int32_t) ((1.0f - (x - 0.5f) * 2.0f) * 14.0f + 2.0f);
    return (float) (1.0 / (double) n);
}

// LFO Note Rate index ("32 bar" .. "1/32 bar") as LFO cycles per beat.
inline double noteRateCyclesPerBeat (int32_t index) noexcept
{
    if (index < 0 || index > 10)
        return 1.0;
    return std::ldexp (1.0, index - 7);
}

// Portamento Time as a per-sample glide coefficient at the given rate scale.
inline float portamentoCoefficient (float x, double rateScale) noexcept
{
    const double c = ((double) x - 1.1288258284812773) / (-2572.2627344727616 * (double) x - 2.2576516569625547);
    return (float) (c * rateScale);
}

// Decibel gain 10^(dB / 20) of a normalised value spanning 0..range dB.
inline float decibelGain (float y, float rangeDb) noexcept { return (float) std::pow (10.0, (double) (y * rangeDb) * 0.05); }
} // namespace EngineUnits
