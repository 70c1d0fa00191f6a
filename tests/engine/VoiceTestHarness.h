/*
 * Runs a single synth voice offline and measures what it puts out. A caller edits the shared
 * settings record or the voice's own fields, copies them into the smoothed lanes, starts a note
 * and collects samples block by block. The free functions then judge such a buffer: one turns it
 * into a spectrum, from which another finds the loudest inharmonic component, while a third works
 * on the samples directly to find the pitch. Voice state carries over from one render to the next,
 * so successive calls continue the same note.
 */
#pragma once

#include "dsp/MinimumPhase.h"

#include "dsp/EngineTables.h"
#include "engine/LayerVoiceParams.h"
#include "engine/SynthVoice.h"

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

// Drives one voice without a layer: the tables, a settings record and the note
// start/release a layer would perform.
struct VoiceTestHarness
{
    explicit VoiceTestHarness (double sampleRate = 44100.0, uint32_t seed = 1)
    {
        // The order matters: the tables are prepared from a context that already has its rate, and
        // the plain patch comes last because it writes through the voice and reads the rate
        // tables.
        context.setSampleRate (sampleRate);
        tables.prepare (context);
        voice = std::make_unique<SynthVoice> (tables, params, seed);
        voice->setSampleRate ((float) sampleRate);
        setPlainSaw();
    }

    // Saw only, filter wide open, no resonance, fast envelopes, VCA on the gate.
    void setPlainSaw()
    {
        params.normalQuality = 1;
        params.vcoTracking = 1;
        params.vcfFrequency = 130.549f;
        params.vcfResonance = 0.0f;
        params.vcaSource = 2;
        params.env1Polarity = 1;
        params.env2Polarity = 1;
        params.filterType = 0;
        params.superSawNorm = 1.0f;
        auto& v = *voice;
        v.sawLevel = 1.0f;
        v.squareLevel = 0.0f;
        v.subLevel = 0.0f;
        v.noiseLevel = 0.0f;
        v.randomDetune = 0.0f;
        v.env1AttackRate = v.env2AttackRate = tables.attackRateTable()[0];
        v.env1DecayRate = v.env2DecayRate = tables.decayRateTable()[2000];
        v.env1ReleaseRate = v.env2ReleaseRate = tables.decayRateTable()[2000];
        v.env1SustainLevel = v.env2SustainLevel = 1.0f;
        v.portamentoCoefficient = 0.5f;
        // Must stay last, since it copies values set above. Settings not assigned here, such as
        // modulation depths and sync mode, keep whatever the caller gave them.
        jumpLanes();
    }

    // What the layer does when settings are applied with the jump flag.
    void jumpLanes()
    {
        // Call this after editing settings that should apply in full from the first sample. Pulse
        // width and fine tune come from the voice itself, the rest from the settings record.
        auto& v = *voice;
        v.smoothedVco[SynthVoice::vcoModulationLane] = params.vcoModulation;
        v.smoothedVco[SynthVoice::pulseWidthLane] = v.pulseWidth;
        v.smoothedVco[SynthVoice::pulseModulationLane] = params.vcoPulseModulation;
        v.smoothedVco[SynthVoice::resonanceEnv2Lane] = params.vcfResonanceEnv2;
        v.smoothedVcfDepths[SynthVoice::vcfEnv1Lane] = params.vcfEnv1;
        v.smoothedVcfDepths[SynthVoice::vcfLfo1Lane] = params.vcfLfo1;
        v.smoothedVcfDepths[SynthVoice::vcfEnv2Lane] = params.vcfEnv2;
        v.smoothedVcfDepths[SynthVoice::vcfLfo2Lane] = params.vcfLfo2;
        v.smoothedTuning[SynthVoice::vcfFrequencyLane] = params.vcfFrequency;
        v.smoothedTuning[SynthVoice::vcfResonanceLane] = params.vcfResonance;
        v.smoothedTuning[SynthVoice::fineTuneLane] = v.fineTune;
        v.smoothedTuning[SynthVoice::vcoFrequencyLane] = params.vcoFrequency;
        v.smoothedSyncOffset = params.vcoSyncOffset;
        v.resonanceLfo2Depth = params.vcfResonanceLfo2;
    }

    void noteOn (int key, float pitch = NAN)
    {
        auto& v = *voice;
        v.key = key;
        v.velocity = 1.0f;
        // NaN stands for "no pitch given", which leaves zero and negative pitches usable. Setting
        // both pitches alike starts the note without a glide: key 57 alone gives 57.0.
        v.glidePitch = v.targetPitch = std::isnan (pitch) ? (float) key : pitch;
        v.active = 1;
        v.held = 1;
        v.activityLevel = 1.0f;
        v.gateTarget = 1.0f;
        v.gateRate = v.gateAttackRate;
        // Clears a release left pending by a note-off that no render has followed.
        v.env1ReleaseRequest = v.env2ReleaseRequest = 0;
        v.env1TriggerRequest = v.env2TriggerRequest = 1;
    }

    void noteOff()
    {
        // The voice stays active, so later renders still produce the release tail.
        auto& v = *voice;
        v.key = -1;
        v.gateRate = v.gateReleaseRate;
        v.gateTarget = 0.0f;
        v.held = 0;
        v.env1ReleaseRequest = v.env2ReleaseRequest = 1;
    }

    std::vector<float> render (int count, int blockSize = 64)
    {
        std::vector<float> out ((size_t) count);
        for (int done = 0; done < count; done += blockSize)
        {
            // The last block may be short: 150 samples in blocks of 64 render as 64, 64 and 22.
            // The block size must be positive or the loop never advances.
            const int n = std::min (blockSize, count - done);
            if (params.vcoSyncMode)
                voice->renderWithSync (out.data() + done, n);
            else
                voice->render (out.data() + done, n);
        }
        return out;
    }

    // Members are destroyed in reverse order, so the voice goes before the tables and settings it
    // was built on.
    SampleRateContext context;
    EngineTables tables;
    LayerVoiceParams params;
    std::unique_ptr<SynthVoice> voice;
};

namespace voicetest
{
// Magnitude spectrum of a Blackman-Harris windowed block (sidelobes below -92 dB).
inline std::vector<double> spectrum (const float* x, size_t n)
{
    std::vector<std::complex<double>> a (n);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * 3.141592653589793 * (double) i / (double) (n - 1);
        const double w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
        a[i] = x[i] * w;
    }
    MinimumPhase::fft (a, false);
    // For real input the upper half mirrors the lower, so only n / 2 bins are kept.
    std::vector<double> mag (n / 2);
    for (size_t i = 0; i < n / 2; ++i)
        mag[i] = std::abs (a[i]);
    return mag;
}

// Loudest component below maxHz that is not within a few bins of a harmonic of
// any of the given fundamentals, in dB relative to the strongest bin.
inline double worstAliasDb (const std::vector<double>& mag, double sampleRate, const std::vector<double>& fundamentals,
                            double maxHz)
{
    const double binHz = sampleRate / (2.0 * (double) mag.size());
    double strongest = 0.0;
    for (double m : mag)
        strongest = std::max (strongest, m);
    std::vector<bool> harmonic (mag.size(), false);
    for (double f0 : fundamentals)
        for (double f = f0; f < sampleRate / 2; f += f0)
        {
            // With 8192 input samples at 44100 Hz a bin is about 5.38 Hz wide, so a 440 Hz
            // harmonic centres on bin 82 and masks bins 70 to 94. Fundamentals must be above zero
            // for the loop to end.
            const long centre = std::lround (f / binHz);
            for (long b = centre - 12; b <= centre + 12; ++b)
                if (b >= 0 && b < (long) mag.size())
                    harmonic[(size_t) b] = true;
        }
    double worst = 0.0;
    // Skips the lowest twelve bins, where the window spreads any DC offset.
    for (size_t b = 12; b < mag.size() && (double) b * binHz < maxHz; ++b)
        if (! harmonic[b])
            worst = std::max (worst, mag[b]);
    return 20.0 * std::log10 (worst / strongest);
}

// Frequency from the upward zero crossings of a waveform with one per cycle.
inline double crossingFrequency (const std::vector<float>& x, size_t start, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (size_t i = start + 1; i < x.size(); ++i)
    {
        // The step limit ignores steep upward jumps, such as a saw's reset edge, and counts just
        // the gradual crossings.
        if (x[i - 1] < 0.0f && x[i] >= 0.0f && x[i] - x[i - 1] < 0.3f)
        {
            // Interpolates between samples: -0.1 at index 100 and 0.1 at 101 cross at 100.5.
            const double t = (double) (i - 1) + (double) (-x[i - 1]) / (double) (x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            last = t;
            ++count;
        }
    }
    // Eleven crossings span ten cycles, so 1000 samples between first and last at 44100 Hz give
    // 441 Hz. Fewer than two crossings give 0.
    return count > 1 ? (count - 1) * sampleRate / (last - first) : 0.0;
}
} // namespace voicetest
