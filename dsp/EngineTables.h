#pragma once

#include "dsp/SampleRateContext.h"

#include <span>
#include <vector>

// Every shared lookup table of the synth engine. None is built per instance:
// the fixed ones once per process, the rate-dependent ones once per rate.
// Layers, voices and send effects read them through this object, by reference.
class EngineTables
{
public:
    static constexpr int curveSize = 32768;
    static constexpr int pitchSize = 736;
    static constexpr int finePitchSize = 1024;
    static constexpr int decayCoarseSize = 4000;
    static constexpr int decayFineSize = 4096;
    static constexpr int envelopeRateSize = 4096;

    // The band-limited step residual: 1024 points per output sample.
    static constexpr int stepPointsPerSample = 1024;
    static constexpr int stepTableSize = 77048;
    static constexpr int stepIdlePosition = stepTableSize - 1; // parked slots read 0 here
    static constexpr int stepLastLivePosition = 76017; // a slot beyond this is retired
    // A slot reads one point per sample, 1024 points apart; the residual is also
    // kept with those readings side by side (row = position % 1024, column =
    // position / 1024), so a running slot reads along a row, not across pages.
    static constexpr int stepReadingsPerPhase = stepLastLivePosition / stepPointsPerSample + 1;
    static constexpr int stepByPhaseIndex (int32_t position)
    {
        const auto p = (uint32_t) position; // never negative here
        return (int) (p % (uint32_t) stepPointsPerSample * (uint32_t) stepReadingsPerPhase + p / (uint32_t) stepPointsPerSample);
    }

    EngineTables();

    // Points the rate-dependent tables at the set for the context's rate and
    // rate class, building that set if no instance of the process has yet.
    void prepare (const SampleRateContext& context);

    // Tables that do not depend on the rate: worked out by the build, compiled
    // in and read in place by every instance.
    const std::span<const float> pitchTable; // Hz of key i - 36
    const std::span<const float> finePitchTable; // 2^(i / 12288)
    const std::span<const float> softKneeCurve; // VCA curve
    const std::span<const float> exponentialCurve; // high-quality resonance vs. cutoff pitch
    const std::span<const float> cubicCurve; // high-quality resonance amount
    const std::span<const float> tanhCurve; // tanh(10u - 5) / 3, the ladder's soft clip
    const std::span<const float> decibelTable;
    const std::span<const float> attenuationTable; // 0 .. -40 dB
    const std::span<const float> eqGainTable; // -24 .. +24 dB as amplitude
    const std::span<const float> eqInverseGainTable;
    const std::span<const float> filterCurveC44k; // resonance correction at 44.1 kHz
    const std::span<const float> deepAttenuationTable; // 5 down to 5e-30, band/high-pass roll-off
    const std::span<const float> stepTable; // band-limited unit step minus 1
    const std::span<const float> stepTableByPhase; // the same points of every live position, by stepByPhaseIndex
    const float stepDcTerm; // -(sum of the residual) / 1024

    // The tables that follow from the rate: made once per rate (and rate
    // class) for the whole process and shared; prepare() picks the set.
    std::span<const float> eqCosineTable() const noexcept { return rate->eqCosine; }
    std::span<const float> eqAlphaTable() const noexcept { return rate->eqAlpha; }
    // The peaking band's state-variable terms worked out from those two, so
    // a strip gliding its mid band reads them instead of three trig calls per
    // sample: tan (w / 2) and the damping before the gain's share.
    std::span<const float> eqPeakTanTable() const noexcept { return rate->eqPeakTan; }
    std::span<const float> eqPeakDampingTable() const noexcept { return rate->eqPeakDamping; }
    std::span<const float> slowDecayCoarse() const noexcept { return rate->slowDecayCoarse; } // cutoff coefficient at 4x rate
    std::span<const float> slowDecayFine() const noexcept { return rate->slowDecayFine; }
    std::span<const float> fastDecayCoarse() const noexcept { return rate->fastDecayCoarse; } // cutoff coefficient at 1x rate
    std::span<const float> fastDecayFine() const noexcept { return rate->fastDecayFine; }
    std::span<const float> attackRateTable() const noexcept { return rate->attackRate; }
    std::span<const float> decayRateTable() const noexcept { return rate->decayRate; }
    std::span<const float> filterCurveA() const noexcept { return rate->filterCurveA; } // normal-quality ladder gain correction
    std::span<const float> filterCurveB() const noexcept { return rate->filterCurveB; } // feedback correction
    // Resonance correction; at 44.1 kHz that is filterCurveC44k.
    std::span<const float> filterCurveC() const noexcept
    {
        return rate->filterCurveC.empty() ? filterCurveC44k : rate->filterCurveC;
    }

    // The band-limited unit step itself (before subtracting 1), generated once
    // per process: a minimum-phase windowed-sinc low-pass, integrated.
    static const std::vector<float>& bandLimitedStep();

private:
    struct RateTables
    {
        std::vector<float> eqCosine, eqAlpha, eqPeakTan, eqPeakDamping, slowDecayCoarse, slowDecayFine, fastDecayCoarse,
            fastDecayFine, attackRate, decayRate, filterCurveA, filterCurveB, filterCurveC;
    };
    static void buildRateTables (RateTables& made, const SampleRateContext& context);
    static void buildFilterCurves (RateTables& made, int rateClass);

    const RateTables* rate = nullptr;
};
