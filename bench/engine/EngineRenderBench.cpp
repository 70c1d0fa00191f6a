// Real-time factor of the whole engine (render time / audio time, one core):
// the "rtf" counter of each case.

#include "tests/engine/EngineHarness.h"
#include "parameters/ParameterIds.h"

#include <benchmark/benchmark.h>

using enginetest::EngineHarness;

namespace
{
enum Extras
{
    plain = 0,
    superSaw = 1,
    inserts = 2,
    sends = 4,
    hardSync = 8,
    cutoffLfo = 16,
    vibrato = 32,
    layerDefaults = 64 // the layer's own sound, only the polyphony raised to the notes played
};

struct Scenario
{
    double sampleRate;
    int layers;
    int voicesPerLayer;
    bool high;
    int extras;
};

void setUp (EngineHarness& h, const Scenario& s)
{
    h.get().setSoundQuality (s.high ? 1 : 0);
    if (s.extras & sends)
        for (int index : { ParameterId::fx1State, ParameterId::fx2State, ParameterId::fx3State })
            h.setGlobal (index, 1.0f);
    for (int l = 0; l < s.layers; ++l)
    {
        if (s.voicesPerLayer < 0)
            continue; // the resource defaults: one voice per layer
        if (s.extras & layerDefaults)
        {
            if (s.voicesPerLayer > 1)
                h.setPolyphony (l, s.voicesPerLayer, 1);
            for (int v = 0; v < s.voicesPerLayer; ++v)
                h.noteOn (l, 48 + v * 3, 0.8f);
            continue;
        }
        h.setPolyphony (l, 32, 1);
        h.setLayer (l, ParameterId::mixerSawVolume, 1.0f); // saw
        h.setLayer (l, ParameterId::mixerSqrVolume, 0.7f); // square
        h.setLayer (l, ParameterId::mixerSubVolume, 0.5f); // sub
        h.setLayer (l, ParameterId::vcfFrequency, 0.6f); // cutoff
        h.setLayer (l, ParameterId::vcfResonance, 0.5f); // resonance
        h.setLayer (l, ParameterId::vcaSource, 1.0f / 3.0f); // VCA from the gate
        h.setLayer (l, ParameterId::env1Sustain, 1.0f);
        if (s.extras & superSaw)
        {
            h.setLayer (l, ParameterId::superSaw, 1.0f);
            h.setLayer (l, ParameterId::superSawDetune, 0.3f);
            h.setLayer (l, ParameterId::superSawAmount, 0.8f);
        }
        if (s.extras & hardSync)
        {
            h.setLayer (l, ParameterId::vcoSyncMode, 1.0f);
            h.setLayer (l, ParameterId::vcoSyncOffset, 0.3f);
        }
        if (s.extras & cutoffLfo)
            h.setLayer (l, ParameterId::vcfLfo1, 0.7f); // the cutoff moves every sample
        if (s.extras & vibrato)
            h.setLayer (l, ParameterId::vcoModulation, 0.2f); // LFO 1 moves the pitch every sample
        if (s.extras & inserts)
            h.setLayer (l, ParameterId::insertEffect, (float) (1 + l % 8) / 8.0f); // every insert type in turn
        if (s.extras & sends)
            for (int local : { ParameterId::fx1Send, ParameterId::fx2Send, ParameterId::fx3Send })
                h.setLayer (l, local, 0.3f);
        for (int v = 0; v < s.voicesPerLayer; ++v)
            h.noteOn (l, 36 + v * 2, 0.8f);
    }
}

void renderEngine (benchmark::State& state, Scenario s)
{
    constexpr int block = 256;
    EngineHarness h (s.sampleRate, block);
    setUp (h, s);
    // Past the attacks; the plain sound's cases also past the strip's and the
    // meters' glides, which take a few seconds to settle.
    h.render ((s.extras & layerDefaults) != 0 ? (int) (3.0 * s.sampleRate) : block * 16);

    std::vector<std::vector<float>> buffers (SynthEngine::numOutputChannels, std::vector<float> (block));
    float* outputs[SynthEngine::numOutputChannels];
    for (int c = 0; c < SynthEngine::numOutputChannels; ++c)
        outputs[c] = buffers[(size_t) c].data();

    for (auto _ : state)
    {
        for (auto& b : buffers)
            std::fill (b.begin(), b.end(), 0.0f);
        h.get().render (outputs, block);
        benchmark::DoNotOptimize (outputs[0][block - 1]);
    }
    const double audioSeconds = (double) state.iterations() * block / s.sampleRate;
    state.counters["rtf"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (s.voicesPerLayer > 0) // seconds per voice-sample, e.g. "25n" is 25 ns
        state.counters["voice_sample"] = benchmark::Counter ((double) state.iterations() * block * s.layers * s.voicesPerLayer,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK_CAPTURE (renderEngine, idle_8_layers_defaults_44k, Scenario { 44100.0, 8, -1, false, plain })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderEngine, idle_8_layers_32_voices_44k, Scenario { 44100.0, 8, 0, false, plain })
    ->Unit (benchmark::kMicrosecond);
// A few notes of the plain sound, the everyday case: what one voice costs with
// its layer's fixed share, and eight voices of it in Normal and High quality.
BENCHMARK_CAPTURE (renderEngine, one_voice_defaults_44k, Scenario { 44100.0, 1, 1, false, layerDefaults })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderEngine, voices_8_defaults_44k, Scenario { 44100.0, 1, 8, false, layerDefaults })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderEngine, voices_8_defaults_high_44k, Scenario { 44100.0, 1, 8, true, layerDefaults })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderEngine, one_layer_8_voices_44k, Scenario { 44100.0, 1, 8, false, plain })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderEngine, one_layer_8_voices_44k_all, Scenario { 44100.0, 1, 8, false, superSaw | inserts | sends })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderEngine, voices_32_normal_44k, Scenario { 44100.0, 1, 32, false, plain })->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderEngine, voices_32_normal_cutoff_lfo_44k, Scenario { 44100.0, 1, 32, false, cutoffLfo })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderEngine, voices_32_normal_vibrato_44k, Scenario { 44100.0, 1, 32, false, vibrato })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderEngine, voices_32_high_44k, Scenario { 44100.0, 1, 32, true, plain })->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderEngine, voices_32_supersaw_44k, Scenario { 44100.0, 1, 32, false, superSaw })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderEngine, voices_32_sync_44k, Scenario { 44100.0, 1, 32, false, hardSync })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderEngine, voices_64_high_48k, Scenario { 48000.0, 2, 32, true, plain })->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderEngine, voices_64_high_48k_inserts_sends, Scenario { 48000.0, 2, 32, true, inserts | sends })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderEngine, voices_64_high_48k_supersaw, Scenario { 48000.0, 2, 32, true, superSaw })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderEngine, voices_256_normal_44k, Scenario { 44100.0, 8, 32, false, plain })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderEngine, voices_256_normal_44k_inserts_sends, Scenario { 44100.0, 8, 32, false, inserts | sends })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderEngine, voices_256_normal_44k_supersaw, Scenario { 44100.0, 8, 32, false, superSaw })
    ->Unit (benchmark::kMicrosecond);

// The bench_engine executable's main() comes from the voice benchmark of the same folder.
