#include "GoldenFile.h"
#include "engine/EngineHarness.h"
#include "engine/VoiceGroup.h"
#include "parameters/ParameterIds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

using enginetest::EngineHarness;

// Random voice patches, rates and block splits rendered through the engine,
// with the bits of every output sample hashed. The voice's render is tuned for
// speed (idle shortcuts, vector lanes); each of those must leave every bit as
// it was, so the hashes are stored with the golden renders (renders.golden)
// and compared exactly; an intended change rewrites them with the goldens:
// MORVANTA_GOLDEN_PRINT=1 build/tests/golden/test_golden
namespace
{
constexpr double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

// Every voice setting of the layer at a random value (the filter mode, the
// insert effect and the arpeggiator stay as they are).
void randomVoicePatch (EngineHarness& h, int layerIndex, std::mt19937& rng)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    using namespace ParameterId;
    for (int local : { portamentoTime, portamentoMode, unisonoTuneSpread, unisonoPanSpread, unisonoCutoffSpread })
        h.setLayer (layerIndex, local, unit (rng));
    for (int local = vcoModulation; local <= lfo2NoteRate; ++local)
        if (local != filterMode && local != hpfFrequency)
            h.setLayer (layerIndex, local, unit (rng));
    std::uniform_int_distribution<int> poly (1, 6), unison (1, 3);
    h.setPolyphony (layerIndex, poly (rng), unison (rng));
}

// Notes on, released, a rest, settings changed shortly before the notes come
// again (also on a layer silent until then), in blocks of random length.
uint64_t renderCase (uint32_t seed, float& peak)
{
    std::mt19937 rng (seed);
    const double rate = rates[seed % 5];
    EngineHarness h (rate, SynthEngine::maxBlockSize);
    h.get().setSoundQuality ((int32_t) ((seed / 5) % 2));
    for (int layerIndex = 0; layerIndex < 3; ++layerIndex)
        randomVoicePatch (h, layerIndex, rng);

    const int total = (int) (rate * 0.3);
    const int releaseAt = total / 5, againAt = total * 4 / 5;
    const int tweakAt = againAt - total / 40; // glides still running in silent voices at the next notes
    std::uniform_int_distribution<int> block (1, 700), key (36, 84);
    const int keys[3] = { key (rng), key (rng), key (rng) };

    uint64_t hash = 14695981039346656037ull;
    // Layers 1 and 2 play from the start; layer 3 is silent until the second notes.
    auto playKeys = [&] (bool on, int layers) {
        for (int layerIndex = 0; layerIndex < layers; ++layerIndex)
            for (int k : keys)
                on ? h.noteOn (layerIndex, k, 0.8f) : h.noteOff (layerIndex, k);
    };
    playKeys (true, 2);
    for (int done = 0; done < total;)
    {
        int n = std::min (block (rng), total - done);
        if (done < releaseAt && done + n > releaseAt)
            n = releaseAt - done;
        for (int at : { tweakAt, againAt })
            if (done < at && done + n > at)
                n = at - done;
        h.render (n);
        peak = std::max ({ peak, EngineHarness::peak (h.pairLeft (0)), EngineHarness::peak (h.pairRight (0)) });
        hash = golden::hashSamples (h.pairLeft (0), hash);
        hash = golden::hashSamples (h.pairRight (0), hash);
        done += n;
        if (done == releaseAt)
            playKeys (false, 2);
        using namespace ParameterId;
        if (done == tweakAt)
            for (int layerIndex = 0; layerIndex < 3; ++layerIndex)
                for (int local :
                     { vcoModulation, vcoFrequency, vcoSyncOffset, vcoPulseWidth, vcoPulseModulation, vcfFrequency, vcfEnv1,
                       vcfEnv2, vcfLfo1, vcfLfo2, vcfResonance, vcfResonanceEnv2, vcfResonanceLfo2, paning, volume })
                    h.setLayer (layerIndex, local, std::uniform_real_distribution<float> (0.0f, 1.0f) (rng));
        if (done == againAt)
            playKeys (true, 3);
    }
    return hash;
}

constexpr uint32_t numReferenceCases = 30;
} // namespace

TEST (VoiceReferenceRender, RandomPatchesRatesAndSplitsKeepEveryBit)
{
#if defined(MORVANTA_SANITIZED)
    constexpr uint32_t stride = 5; // a sample of the cases: sanitizers look for memory faults, not bits
#else
    constexpr uint32_t stride = 1;
#endif
    int sounding = 0, rendered = 0;
    for (uint32_t seed = 1; seed <= numReferenceCases; seed += stride)
    {
        SCOPED_TRACE (std::to_string ((int) rates[seed % 5]) + " Hz");
        ++rendered;
        float peak = 0.0f;
        const uint64_t hash = renderCase (seed, peak);
        sounding += peak > 1e-3f ? 1 : 0;
        char name[40];
        std::snprintf (name, sizeof (name), "voice/reference/seed-%02u", seed);
        golden::check (name, hash, {}, 0.0, 0.0);
    }
    // Most random patches must actually sound, or the hashes would guard little.
    EXPECT_GE (sounding * 3, rendered * 2);
}

namespace
{
// Many voices at once (so groups of eight and of four form, and voices end
// mid-block), rendered through the lanes at most `laneLimit` wide. The first
// layer plays without sync, whose controls and oscillators run in the lanes
// too; the second has a random sync setting.
uint64_t renderManyVoices (uint32_t seed, int laneLimit)
{
    VoiceGroup::setWidthLimit (laneLimit);
    std::mt19937 rng (seed);
    const double rate = rates[seed % 5];
    EngineHarness h (rate, SynthEngine::maxBlockSize);
    h.get().setSoundQuality ((int32_t) ((seed / 5) % 2));
    for (int layerIndex = 0; layerIndex < 2; ++layerIndex)
    {
        randomVoicePatch (h, layerIndex, rng);
        h.setPolyphony (layerIndex, 16, 2 + (int) (seed % 2));
    }
    h.setLayer (0, ParameterId::vcoSyncMode, 0.0f);
    std::uniform_int_distribution<int> block (1, 300), key (36, 84);
    int keys[7];
    for (int& k : keys)
        k = key (rng);
    const int total = (int) (rate * 0.08), releaseAt = total / 2;
    for (int layerIndex = 0; layerIndex < 2; ++layerIndex)
        for (int k : keys)
            h.noteOn (layerIndex, k, 0.8f);
    uint64_t hash = 14695981039346656037ull;
    for (int done = 0; done < total;)
    {
        const int n = std::min (block (rng), total - done);
        h.render (n);
        hash = golden::hashSamples (h.pairLeft (0), hash);
        hash = golden::hashSamples (h.pairRight (0), hash);
        const bool crossed = done < releaseAt && done + n >= releaseAt;
        done += n;
        if (crossed)
            for (int layerIndex = 0; layerIndex < 2; ++layerIndex)
                for (int i = 0; i < 4; ++i)
                    h.noteOff (layerIndex, keys[i]);
    }
    VoiceGroup::setWidthLimit (8);
    return hash;
}
} // namespace

TEST (VoiceReferenceRender, LaneGroupsRenderEveryVoiceAsAlone)
{
    // Eight lanes where the processor has AVX2, four everywhere; one lane is
    // every voice rendered alone. Sanitized builds take two cases at 44.1 kHz.
#if defined(MORVANTA_SANITIZED)
    const uint32_t seeds[] = { 5u, 10u };
#else
    const uint32_t seeds[] = { 3u, 8u, 14u, 21u, 27u, 30u };
#endif
    for (uint32_t seed : seeds)
    {
        const uint64_t alone = renderManyVoices (seed, 1);
        EXPECT_EQ (renderManyVoices (seed, 4), alone) << "seed " << seed << ", four lanes";
        EXPECT_EQ (renderManyVoices (seed, 8), alone) << "seed " << seed << ", widest lanes";
    }
}

namespace
{
// Super saw voices from the middle of the keyboard to beyond its top (2'
// range, widest detune): near 22 kHz its oscillators wrap every sample or
// two, so several edges meet in a few samples and more than the ring's twenty
// fall within a step's length, cutting the oldest short.
uint64_t renderSuperSawToTheTop (uint32_t seed, int laneLimit)
{
    VoiceGroup::setWidthLimit (laneLimit);
    std::mt19937 rng (seed);
    const double rate = rates[seed % 2];
    EngineHarness h (rate, SynthEngine::maxBlockSize);
    h.setPolyphony (0, 16, 1);
    h.setLayer (0, ParameterId::superSaw, 1.0f);
    h.setLayer (0, ParameterId::superSawDetune, 1.0f);
    h.setLayer (0, ParameterId::superSawAmount, 0.5f + 0.5f * std::uniform_real_distribution<float> (0.0f, 1.0f) (rng));
    h.setLayer (0, ParameterId::vcoRange, 1.0f);
    std::uniform_int_distribution<int> block (1, 200), key (60, 120);
    for (int v = 0; v < 16; ++v)
        h.noteOn (0, key (rng), 0.8f);
    uint64_t hash = 14695981039346656037ull;
    const int total = (int) (rate * 0.04);
    for (int done = 0; done < total;)
    {
        const int n = std::min (block (rng), total - done);
        h.render (n);
        hash = golden::hashSamples (h.pairLeft (0), hash);
        hash = golden::hashSamples (h.pairRight (0), hash);
        done += n;
    }
    VoiceGroup::setWidthLimit (8);
    return hash;
}
} // namespace

TEST (VoiceReferenceRender, SuperSawToTheTopRendersEveryLaneAsAlone)
{
#if defined(MORVANTA_SANITIZED)
    const uint32_t seeds[] = { 1u }; // sanitizers look for memory faults; one case reaches every path
#else
    const uint32_t seeds[] = { 1u, 2u, 3u };
#endif
    for (uint32_t seed : seeds)
    {
        const uint64_t alone = renderSuperSawToTheTop (seed, 1);
        EXPECT_EQ (renderSuperSawToTheTop (seed, 4), alone) << "seed " << seed << ", four lanes";
        EXPECT_EQ (renderSuperSawToTheTop (seed, 8), alone) << "seed " << seed << ", widest lanes";
    }
}

namespace
{
// total samples of layer 1's output pair in blocks of random length (from
// seed), one of them ending at eventAt, where event() runs; hashed bit by bit.
template <typename Event>
uint64_t renderHashed (EngineHarness& h, uint32_t seed, int total, int eventAt, Event&& event)
{
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> block (1, 900);
    uint64_t hash = 14695981039346656037ull;
    for (int done = 0; done < total;)
    {
        int n = std::min (block (rng), total - done);
        if (done < eventAt && done + n > eventAt)
            n = eventAt - done;
        h.render (n);
        hash = golden::hashSamples (h.pairLeft (0), hash);
        hash = golden::hashSamples (h.pairRight (0), hash);
        done += n;
        if (done == eventAt)
            event();
    }
    return hash;
}

// Held notes long enough for their envelopes and the cutoff to settle, with
// the resonance still moving (LFO 2 on the first layer, on the second only the
// glides' resting values), then released: the voice's shortcuts for stages at
// rest must leave every bit as it was. Or the first layer's resonance follows
// ENV2 down to a sustain of 0, so k passes from audible to vanishing values.
uint64_t renderSettlingNotes (double rate, int quality, int laneLimit, bool resonanceDecays = false)
{
    VoiceGroup::setWidthLimit (laneLimit);
    EngineHarness h (rate, SynthEngine::maxBlockSize);
    h.get().setSoundQuality (quality);
    if (resonanceDecays)
    {
        h.setLayer (0, ParameterId::vcfResonanceEnv2, 0.8f);
        h.setLayer (0, ParameterId::env2Attack, 0.0f);
        h.setLayer (0, ParameterId::env2Decay, 0.1f);
        h.setLayer (0, ParameterId::env2Sustain, 0.0f);
    }
    else
    {
        h.setLayer (0, ParameterId::vcfResonanceLfo2, 0.6f);
        h.setLayer (0, ParameterId::lfo2Rate, 0.7f);
    }
    for (int layerIndex = 0; layerIndex < 2; ++layerIndex)
    {
        h.setPolyphony (layerIndex, 8, 1);
        for (int k : { 48, 55, 60, 64, 67 })
            h.noteOn (layerIndex, k + layerIndex, 0.8f);
    }
    const uint64_t hash = renderHashed (h, 17, (int) (rate * 0.7), (int) (rate * 0.5), [&] {
        for (int layerIndex = 0; layerIndex < 2; ++layerIndex)
            for (int k : { 48, 55, 60, 64, 67 })
                h.noteOff (layerIndex, k + layerIndex);
    });
    VoiceGroup::setWidthLimit (8);
    return hash;
}
} // namespace

TEST (VoiceReferenceRender, SettledEnvelopesAndCutoffUnderMovingResonanceKeepEveryBit)
{
    struct Case
    {
        double rate;
        int quality;
    };
    for (const auto& c : { Case { 44100.0, 0 }, Case { 44100.0, 1 }, Case { 48000.0, 0 }, Case { 88200.0, 0 },
                           Case { 96000.0, 1 }, Case { 192000.0, 0 } })
    {
        const uint64_t alone = renderSettlingNotes (c.rate, c.quality, 1);
        golden::check ("voice/settling/" + std::to_string ((int) c.rate) + "-quality-" + std::to_string (c.quality), alone, {},
                       0.0, 0.0);
        EXPECT_EQ (renderSettlingNotes (c.rate, c.quality, 8), alone) << c.rate << " Hz, quality " << c.quality << ", lanes";
    }
}

TEST (VoiceReferenceRender, ResonanceDecayingToNothingKeepsEveryBit)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const uint64_t alone = renderSettlingNotes (rate, 0, 1, true);
        golden::check ("voice/resonance-decay/" + std::to_string ((int) rate), alone, {}, 0.0, 0.0);
        EXPECT_EQ (renderSettlingNotes (rate, 0, 8, true), alone) << rate << " Hz, lanes";
    }
}

namespace
{
// Sixteen voices of one layer, so two groups of eight that render side by side,
// whose ENV2 restarts with each cycle of LFO 2 and lifts the resonance from
// nothing in the middle of a block; the second eight start later than the
// first, so one group's resonance rises while the other's rests at nothing.
uint64_t renderResonanceRisingFromNothing (double rate, int quality, int laneLimit)
{
    VoiceGroup::setWidthLimit (laneLimit);
    EngineHarness h (rate, SynthEngine::maxBlockSize);
    h.get().setSoundQuality (quality);
    h.setLayer (0, ParameterId::vcfResonanceEnv2, 0.8f);
    h.setLayer (0, ParameterId::env2TriggerSource, 0.0f); // ENV2 from LFO2
    h.setLayer (0, ParameterId::env2Attack, 0.02f);
    h.setLayer (0, ParameterId::env2Decay, 0.0f);
    h.setLayer (0, ParameterId::env2Sustain, 0.0f);
    h.setLayer (0, ParameterId::lfo2Rate, 0.65f);
    h.setPolyphony (0, 16, 1);
    for (int k = 0; k < 8; ++k)
        h.noteOn (0, 40 + 3 * k, 0.8f);
    const uint64_t hash = renderHashed (h, 29, (int) (rate * 0.6), (int) (rate * 0.13), [&] {
        for (int k = 0; k < 8; ++k)
            h.noteOn (0, 41 + 3 * k, 0.8f);
    });
    VoiceGroup::setWidthLimit (8);
    return hash;
}
} // namespace

TEST (VoiceReferenceRender, ResonanceRisingFromNothingWithinABlockKeepsEveryBit)
{
    for (const int quality : { 0, 1 })
    {
        const uint64_t alone = renderResonanceRisingFromNothing (44100.0, quality, 1);
        golden::check ("voice/resonance-rise/quality-" + std::to_string (quality), alone, {}, 0.0, 0.0);
        EXPECT_EQ (renderResonanceRisingFromNothing (44100.0, quality, 8), alone) << "quality " << quality << ", lanes";
    }
}

namespace
{
// Held notes while the pitch bend and the modulation wheel rest, then both
// moved (vibrato, and the cutoff by bend and wheel), so their glides run again
// after a long rest.
uint64_t renderWheelsMovingAfterRest (double rate, int laneLimit)
{
    VoiceGroup::setWidthLimit (laneLimit);
    EngineHarness h (rate, SynthEngine::maxBlockSize);
    h.setLayer (0, ParameterId::benderVcf, 0.5f);
    h.setPolyphony (0, 8, 1);
    for (int k : { 48, 55, 60, 64, 67 })
        h.noteOn (0, k, 0.8f);
    const uint64_t hash = renderHashed (h, 31, (int) (rate * 0.7), (int) (rate * 0.4), [&] {
        h.get().getLayer (0).setPitchBend (0.7f);
        h.get().getLayer (0).setModulationWheel (0.9f);
    });
    VoiceGroup::setWidthLimit (8);
    return hash;
}
} // namespace

TEST (VoiceReferenceRender, WheelsMovingAfterARestKeepEveryBit)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        const uint64_t alone = renderWheelsMovingAfterRest (rate, 1);
        golden::check ("voice/wheels/" + std::to_string ((int) rate), alone, {}, 0.0, 0.0);
        EXPECT_EQ (renderWheelsMovingAfterRest (rate, 8), alone) << rate << " Hz, lanes";
    }
}

namespace
{
// Held notes until their envelopes rest under one of the VCA's sources (LFO 2
// times ENV2 still moving it at rest), then released: the VCA's glide may rest
// only while its control does.
uint64_t renderVcaSource (float source, int laneLimit)
{
    VoiceGroup::setWidthLimit (laneLimit);
    EngineHarness h (44100.0, SynthEngine::maxBlockSize);
    h.setLayer (0, ParameterId::vcaSource, source);
    h.setLayer (0, ParameterId::lfo2Rate, 0.7f);
    h.setLayer (0, ParameterId::env2Sustain, 0.6f);
    h.setPolyphony (0, 8, 1);
    for (int k : { 48, 55, 60, 64, 67 })
        h.noteOn (0, k, 0.8f);
    const uint64_t hash = renderHashed (h, 37, 44100 * 7 / 10, 44100 / 2, [&] {
        for (int k : { 48, 55, 60, 64, 67 })
            h.noteOff (0, k);
    });
    VoiceGroup::setWidthLimit (8);
    return hash;
}
} // namespace

TEST (VoiceReferenceRender, VcaSourcesUnderRestingEnvelopesKeepEveryBit)
{
    // LFO2 x ENV2, the gate, ENV2, ENV1
    for (const int source : { 0, 1, 2, 3 })
    {
        const uint64_t alone = renderVcaSource ((float) source / 3.0f, 1);
        golden::check ("voice/vca-source/" + std::to_string (source), alone, {}, 0.0, 0.0);
        EXPECT_EQ (renderVcaSource ((float) source / 3.0f, 8), alone) << "source " << source << ", lanes";
    }
}
