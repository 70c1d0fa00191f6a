/*
 * Times a single synthesizer voice outside the engine, for four patches at two sample rates.
 * BenchVoice prepares the tables, fills the layer parameters and writes the voice's state
 * directly, so that it is already playing a note. runVoice then renders 256-sample blocks from
 * that one voice, with the setup kept out of the timed loop.
 */
#include "dsp/EngineTables.h"
#include "engine/LayerVoiceParams.h"
#include "engine/SynthVoice.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
enum class Patch
{
    sawNormal,
    sawHigh,
    superSaw,
    sync
};

// A playing voice with a typical patch: saw into the low-pass with some
// resonance, both envelopes running, the VCA on ENV1.
struct BenchVoice
{
    BenchVoice (double rate, Patch patch)
    {
        // The context needs its rate before the tables are prepared from it, and the tables are
        // prepared before the voice is built on them.
        context.setSampleRate (rate);
        tables.prepare (context);
        voice = std::make_unique<SynthVoice> (tables, params, 3);
        voice->setSampleRate ((float) rate);

        // The flag means normal quality, so high quality is 0.
        params.normalQuality = patch == Patch::sawHigh ? 0 : 1;
        params.vcfFrequency = 90.0f;
        params.vcfResonance = 0.6f;
        params.vcfEnv1 = 30.0f;
        params.vcaSource = 0;
        params.env1Polarity = 1;
        params.env2Polarity = 1;
        params.superSaw = patch == Patch::superSaw ? 1 : 0;
        params.superSawAmount = 0.5f;
        params.superSawNorm = patch == Patch::superSaw ? 0.4f : 1.0f;
        for (int k = 0; k < 8; ++k)
        {
            // Gives -4..-1 and 1..4, leaving out 0, so no ratio is exactly 1. At k = 0 the ratio
            // is 2^(-2/48), half a semitone down; at k = 7 it is half a semitone up.
            const float m = (float) (k < 4 ? k - 4 : k - 3);
            params.superSawRatios[k] = std::pow (2.0f, m * 0.5f / 48.0f);
            params.superSawGains[k] = 0.8f;
        }
        params.vcoSyncMode = patch == Patch::sync ? 1 : 0;
        params.vcoSyncOffset = 9.0f;

        auto& v = *voice;
        v.sawLevel = 1.0f;
        v.env1AttackRate = v.env2AttackRate = tables.attackRateTable()[100];
        v.env1DecayRate = v.env2DecayRate = tables.decayRateTable()[2500];
        v.env1ReleaseRate = v.env2ReleaseRate = tables.decayRateTable()[2500];
        v.env1SustainLevel = v.env2SustainLevel = 0.7f;
        // Radians per sample: 5 Hz at 44100 Hz gives about 0.000712.
        v.lfo1Increment = (float) (2 * 3.141592653589793 * 5.0 / rate);
        v.lfo2Increment = (float) (2 * 3.141592653589793 * 0.3 / rate);
        // The smoothed values start equal to their parameters, so the run does not begin with a
        // glide towards them.
        v.smoothedTuning[SynthVoice::vcfFrequencyLane] = params.vcfFrequency;
        v.smoothedTuning[SynthVoice::vcfResonanceLane] = params.vcfResonance;
        v.smoothedVcfDepths[SynthVoice::vcfEnv1Lane] = params.vcfEnv1;
        v.smoothedSyncOffset = params.vcoSyncOffset;

        // Starts the note by hand. Glide and target pitch are equal, so the pitch does not slide,
        // and nothing here clears held, so the key stays down throughout.
        v.key = 48;
        v.targetPitch = v.glidePitch = 48.0f;
        v.active = v.held = 1;
        v.activityLevel = 1.0f;
        v.gateTarget = 1.0f;
        v.gateRate = v.gateAttackRate;
        v.env1TriggerRequest = v.env2TriggerRequest = 1;
    }

    void render (float* out, int n)
    {
        // The caller has to choose the sync path; the test is made once per block.
        if (params.vcoSyncMode)
            voice->renderWithSync (out, n);
        else
            voice->render (out, n);
    }

    SampleRateContext context;
    EngineTables tables;
    LayerVoiceParams params;
    // Declared last and so destroyed first, while the tables and parameters it was built with
    // still exist.
    std::unique_ptr<SynthVoice> voice;
};

// Reports the time per voice-sample.
void runVoice (benchmark::State& state, Patch patch)
{
    BenchVoice bench ((double) state.range (0), patch);
    constexpr int block = 256;
    std::vector<float> out (block);
    for (auto _ : state)
    {
        bench.render (out.data(), block);
        benchmark::DoNotOptimize (out.data());
    }
    // Seconds per sample, shown with an SI prefix (e.g. "45n" is 45 ns).
    state.counters["per_sample"] =
        benchmark::Counter ((double) state.iterations() * block, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void sawNormal (benchmark::State& s) { runVoice (s, Patch::sawNormal); }
void sawHigh (benchmark::State& s) { runVoice (s, Patch::sawHigh); }
void superSaw (benchmark::State& s) { runVoice (s, Patch::superSaw); }
void sync (benchmark::State& s) { runVoice (s, Patch::sync); }
} // namespace

BENCHMARK (sawNormal)->Arg (44100)->Arg (96000);
BENCHMARK (sawHigh)->Arg (44100)->Arg (96000);
BENCHMARK (superSaw)->Arg (44100)->Arg (96000);
BENCHMARK (sync)->Arg (44100)->Arg (96000);

// Also serves the engine render benchmarks, which are linked into the same executable; a second
// main() there would break the link.
BENCHMARK_MAIN();
