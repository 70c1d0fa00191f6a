#pragma once

#include "dsp/SampleRateContext.h"

#include <vector>

// Every shared lookup table of the synth engine. All allocation happens in
// the constructor; the rate-dependent tables are rewritten in place by
// prepare(). Layers, voices and send effects read them by reference.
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
    static constexpr int stepLastLivePosition = 76017;         // a slot beyond this is retired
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

    // Rewrites the rate-dependent tables for the context's rate and rate class.
    void prepare (const SampleRateContext& context);

    // Tables that do not depend on the rate are built once per process and
    // shared by every instance; nothing writes them after that.
    const std::vector<float>& pitchTable;          // Hz of key i - 36
    const std::vector<float>& finePitchTable;      // 2^(i / 12288)
    const std::vector<float>& softKneeCurve;       // VCA curve
    const std::vector<float>& exponentialCurve;    // high-quality resonance vs. cutoff pitch
    const std::vector<float>& cubicCurve;          // high-quality resonance amount
    const std::vector<float>& tanhCurve;           // tanh(10u - 5) / 3, the ladder's soft clip
    const std::vector<float>& decibelTable;
    const std::vector<float>& attenuationTable;    // 0 .. -40 dB
    const std::vector<float>& eqGainTable;         // -24 .. +24 dB as amplitude
    const std::vector<float>& eqInverseGainTable;
    const std::vector<float>& filterCurveC44k;     // resonance correction at 44.1 kHz
    const std::vector<float>& deepAttenuationTable; // 5 down to 5e-30, band/high-pass roll-off
    const std::vector<float>& stepTable;           // band-limited unit step minus 1
    const std::vector<float>& stepTableByPhase;    // the same points of every live position, by stepByPhaseIndex
    const float stepDcTerm;                        // -(sum of the residual) / 1024

    std::vector<float> eqCosineTable;       // prepare
    std::vector<float> eqAlphaTable;        // prepare
    std::vector<float> slowDecayCoarse;     // prepare; cutoff coefficient at 4x rate
    std::vector<float> slowDecayFine;       // prepare
    std::vector<float> fastDecayCoarse;     // prepare; cutoff coefficient at 1x rate
    std::vector<float> fastDecayFine;       // prepare
    std::vector<float> attackRateTable;     // prepare
    std::vector<float> decayRateTable;      // prepare
    std::vector<float> filterCurveA;        // prepare; normal-quality ladder gain correction
    std::vector<float> filterCurveB;        // prepare; feedback correction
    std::vector<float> filterCurveC;        // prepare; resonance correction (not at 44.1 kHz)

    // The band-limited unit step itself (before subtracting 1), generated once
    // per process: a minimum-phase windowed-sinc low-pass, integrated.
    static const std::vector<float>& bandLimitedStep();

private:
    struct FixedTables;
    EngineTables (const FixedTables& fixed);
    static const FixedTables& fixedTables();
    void buildFilterCurves (int rateClass);

    double preparedRate = 0.0;
    int preparedRateClass = -1;
};
