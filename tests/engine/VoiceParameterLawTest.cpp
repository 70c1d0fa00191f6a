#include "engine/EngineHarness.h"
#include "parameters/ParameterIds.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

using enginetest::EngineHarness;

namespace
{
// A voice in which every per-note offset is heard: both envelopes reach the
// filter and ENV1 the VCA, the oscillator is synced and pulse-modulated, and
// all four sources sound.
void audiblePatch (EngineHarness& h, int layer)
{
    using namespace ParameterId;
    h.setPolyphony (layer, 4, 1);
    const std::pair<int, float> settings[] = {
        { vcaSource, 1.0f },        { vcoSyncMode, 1.0f },      { lfo1Rate, 0.6f },
        { lfo2Rate, 0.6f },         { env1Attack, 0.05f },      { env1Decay, 0.1f },
        { env1Sustain, 0.6f },      { env1Release, 0.1f },      { env2Attack, 0.05f },
        { env2Decay, 0.1f },        { env2Sustain, 0.4f },      { env2Release, 0.1f },
        { mixerSawVolume, 0.6f },   { mixerSqrVolume, 0.5f },   { mixerSubVolume, 0.4f },
        { mixerNoiseVolume, 0.3f }, { vcoModulation, 0.3f },    { vcoSyncOffset, 0.3f },
        { vcoSyncMix, 0.5f },       { vcoPulseWidth, 0.4f },    { vcoPulseModulation, 0.3f },
        { vcfFrequency, 0.5f },     { vcfEnv1, 0.3f },          { vcfEnv2, 0.3f },
        { vcfLfo1, 0.3f },          { vcfLfo2, 0.3f },          { vcfResonance, 0.5f },
        { vcfResonanceEnv2, 0.3f }, { vcfResonanceLfo2, 0.3f },
    };
    for (const auto& [id, value] : settings)
        h.setLayer (layer, id, value, true);
}

using Outputs = std::array<std::vector<float>, SynthEngine::numLayers>;

// The same held and released note on all eight layers, each on its own output
// pair (voices and their noise are seeded alike in every layer, so the layers
// play in lockstep). change (engine, layer) runs for layers 1..7 right after
// the note-on, where the processor applies a note's Velocity and Pitch
// assignments; layer 0 is the untouched reference.
Outputs playOnEveryLayer (const std::function<void (SynthEngine&, int)>& change)
{
    EngineHarness h;
    for (int source = 0; source < SynthEngine::numSources; ++source)
        h.route (source, source);
    for (int layer = 0; layer < SynthEngine::numLayers; ++layer)
    {
        audiblePatch (h, layer);
        h.noteOn (layer, 57, 0.8f);
        if (layer > 0)
            change (h.get(), layer);
    }
    Outputs out;
    for (int block = 0; block < 4; ++block)
    {
        if (block == 2)
            for (int layer = 0; layer < SynthEngine::numLayers; ++layer)
                h.noteOff (layer, 57);
        h.render (512);
        for (int layer = 0; layer < SynthEngine::numLayers; ++layer)
            for (const auto* channel : { &h.pairLeft (layer), &h.pairRight (layer) })
                out[(size_t) layer].insert (out[(size_t) layer].end(), channel->begin(), channel->end());
    }
    return out;
}

using namespace ParameterId;
const std::vector<int> offsetParameters {
    vcoModulation,    vcoSyncOffset,    vcoSyncMix,     vcoPulseWidth,    vcoPulseModulation,
    mixerSqrVolume,   mixerSawVolume,   mixerSubVolume, mixerNoiseVolume, vcfFrequency,
    vcfEnv1,          vcfEnv2,          vcfLfo1,        vcfLfo2,          vcfResonance,
    vcfResonanceEnv2, vcfResonanceLfo2, env1Attack,     env1Decay,        env1Sustain,
    env1Release,      env2Attack,       env2Decay,      env2Sustain,      env2Release,
    voiceVolume
};
} // namespace

// Each voice parameter's law reaches the voices by three paths: the plain
// value, a per-note offset and the refresh when the offset's assignment goes
// away. Every offset must be heard on its own.
TEST (VoiceParameterLaw, EveryNoteOffsetIsHeard)
{
    for (size_t first = 0; first < offsetParameters.size(); first += 7)
    {
        const auto out = playOnEveryLayer ([first] (SynthEngine& e, int layer) {
            const size_t index = first + (size_t) layer - 1;
            if (index < offsetParameters.size())
                e.applyNoteModulation (layer, offsetParameters[index], 0.3f);
        });
        ASSERT_GT (EngineHarness::peak (out[0]), 0.01f);
        for (size_t index = first; index < std::min (first + 7, offsetParameters.size()); ++index)
            EXPECT_NE (out[index - first + 1], out[0])
                << "parameter " << offsetParameters[index] << ": the note offset is not heard";
    }
}

// ... and a refresh takes it back without a trace. Seven layers each clear a
// share of the parameters; the pulse width is left out, as its refresh puts the
// width on a line of its own (0.92 x + 0.006368, not 0.926368 x).
TEST (VoiceParameterLaw, RefreshLeavesNoTraceOfTheNoteOffsets)
{
    std::vector<int> cleared;
    for (const int id : offsetParameters)
        if (id != vcoPulseWidth)
            cleared.push_back (id);
    const auto inShare = [&cleared] (int layer, size_t index) { return (int) (index % 7) == layer - 1; };
    const auto out = playOnEveryLayer ([&] (SynthEngine& e, int layer) {
        for (size_t i = 0; i < cleared.size(); ++i)
            if (inShare (layer, i))
                e.applyNoteModulation (layer, cleared[i], 0.3f);
        for (size_t i = 0; i < cleared.size(); ++i)
            if (inShare (layer, i))
                e.refreshVoiceParameter (layer, cleared[i]);
    });
    for (int layer = 1; layer < SynthEngine::numLayers; ++layer)
    {
        std::string share;
        for (size_t i = 0; i < cleared.size(); ++i)
            if (inShare (layer, i))
                share += std::to_string (cleared[i]) + " ";
        EXPECT_EQ (out[(size_t) layer], out[0]) << "a refresh of one of " << share << "leaves the voice off its plain value";
    }
}

// A layer change works each voice's effective value out from that voice's own
// note offset, whatever the offsets of the voices walked before it. Pairs of
// layers play three notes, the first two with offsets of their own: one layer
// of a pair takes the change before its notes (each offset then lands on the
// new value), the other after them.
TEST (VoiceParameterLaw, ALayerChangeKeepsEveryVoicesOwnNoteOffset)
{
    const std::vector<int> pushed { vcoSyncMix, mixerSqrVolume, mixerSawVolume, mixerSubVolume, mixerNoiseVolume,
                                    env1Attack, env1Decay,      env1Sustain,    env1Release,    env2Attack,
                                    env2Decay,  env2Sustain,    env2Release };
    for (size_t first = 0; first < pushed.size(); first += SynthEngine::numLayers / 2)
    {
        EngineHarness h;
        for (int source = 0; source < SynthEngine::numSources; ++source)
            h.route (source, source);
        for (int layer = 0; layer < SynthEngine::numLayers; ++layer)
        {
            const size_t index = std::min (first + (size_t) layer / 2, pushed.size() - 1);
            const bool before = layer % 2 == 0;
            audiblePatch (h, layer);
            if (before)
                h.setLayer (layer, pushed[index], 0.45f);
            for (const auto& [key, offset] : { std::pair { 57, 0.3f }, { 64, -0.2f }, { 60, 0.0f } })
            {
                h.noteOn (layer, key, 0.8f);
                if (offset != 0.0f)
                    h.get().applyNoteModulation (layer, pushed[index], offset);
            }
            if (! before)
                h.setLayer (layer, pushed[index], 0.45f);
        }
        Outputs out;
        for (int block = 0; block < 3; ++block)
        {
            h.render (512);
            for (int layer = 0; layer < SynthEngine::numLayers; ++layer)
                for (const auto* channel : { &h.pairLeft (layer), &h.pairRight (layer) })
                    out[(size_t) layer].insert (out[(size_t) layer].end(), channel->begin(), channel->end());
        }
        for (int layer = 0; layer < SynthEngine::numLayers; layer += 2)
        {
            const int id = pushed[std::min (first + (size_t) layer / 2, pushed.size() - 1)];
            ASSERT_GT (EngineHarness::peak (out[(size_t) layer]), 0.01f) << "parameter " << id;
            EXPECT_EQ (out[(size_t) layer + 1], out[(size_t) layer]) << "parameter " << id;
        }
    }
}
