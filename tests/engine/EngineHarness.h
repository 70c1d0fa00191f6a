#pragma once

// A headless stand-in for the processor around SynthEngine: it loads the
// parameter defaults from the PARAMETERS resource, pushes them the way the
// processor does, starts and releases notes, points the engine's 11 output
// pairs at 11 pairs of its own and renders blocks. Used by the engine tests
// and benchmarks.

#include "engine/LayerVoiceParams.h"
#include "parameters/ParameterIds.h"
#include "engine/SynthEngine.h"
#include "engine/SynthLayer.h"
#include "engine/SynthVoice.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace enginetest
{
// A file of the source tree's resources folder; the build passes the folder
// (MORVANTA_RESOURCES_DIR), so the tests run from any build folder.
inline juce::File findResource (const juce::String& name) { return juce::File (MORVANTA_RESOURCES_DIR).getChildFile (name); }

// The parameter table of the source tree's resource file.
inline const juce::XmlElement* parameterTable()
{
    static const auto xml = juce::parseXML (findResource ("parameters.xml"));
    return xml.get();
}

// A value text of a parameter of the table ("0.7", "Phaser", "on") as the
// normalised value 0..1 the engine takes; NaN for string parameters.
inline float normalisedFromText (const juce::XmlElement& p, const juce::String& value)
{
    const auto type = p.getStringAttribute ("type");
    if (type == "float" || type == "int")
    {
        const double lo = p.getDoubleAttribute ("min"), hi = p.getDoubleAttribute ("max");
        return hi > lo ? (float) ((value.getDoubleValue() - lo) / (hi - lo)) : 0.0f;
    }
    if (type == "enum")
    {
        const auto items = juce::StringArray::fromTokens (p.getStringAttribute ("enum"), ";", {});
        const int item = std::max (0, items.indexOf (value));
        return items.size() > 1 ? (float) item / (float) (items.size() - 1) : 0.0f;
    }
    if (type == "bool" || type == "state")
        return (value == "true" || value == "on") ? 1.0f : 0.0f;
    return NAN;
}

// The table entry of a parameter by its name, or nullptr.
inline const juce::XmlElement* findParameter (const juce::String& name)
{
    if (auto* xml = parameterTable())
        for (auto* p : xml->getChildWithTagNameIterator ("param"))
            if (p->getStringAttribute ("name") == name)
                return p;
    return nullptr;
}

// Default normalised values of the parameters 0..279, read from the source
// tree's resource file.
inline const std::map<int, float>& parameterDefaults()
{
    static const std::map<int, float> defaults = [] {
        std::map<int, float> result;
        const auto* xml = parameterTable();
        if (xml == nullptr)
            return result;
        for (auto* p : xml->getChildWithTagNameIterator ("param"))
        {
            const float normalised = normalisedFromText (*p, p->getStringAttribute ("value"));
            if (! std::isnan (normalised))
                result[p->getIntAttribute ("index")] = normalised;
        }
        return result;
    }();
    return defaults;
}

inline float defaultValue (int index)
{
    const auto& d = parameterDefaults();
    const auto it = d.find (index);
    return it == d.end() ? 0.0f : it->second;
}

class EngineHarness
{
public:
    static constexpr int numPairs = 11;

    explicit EngineHarness (double sampleRate = 44100.0, int blockSize = 512, bool applyDefaults = true)
        : engine (std::make_unique<SynthEngine>())
    {
        routing.fill (0);
        engine->prepare (sampleRate, blockSize);
        if (applyDefaults)
            loadDefaults();
    }

    SynthEngine& get() noexcept { return *engine; }
    SynthLayer& layer (int index) noexcept { return engine->getLayer (index); }
    SynthVoice& voice (int layerIndex, int voiceIndex) noexcept { return engine->getLayer (layerIndex).getVoice (voiceIndex); }

    // Every parameter's resource default, pushed the way the processor does.
    void loadDefaults()
    {
        for (int layerIndex = 0; layerIndex < SynthEngine::numLayers; ++layerIndex)
        {
            // The locals routed to the engine, in index order, and Unisono
            // Voices, which the processor passes on to it as well: the
            // unison spreads that follow take its count.
            for (int local = ParameterGroups::layerTemplate.first; local <= ParameterGroups::layerTemplate.last; ++local)
                if (ParameterDestinations::of (local).route == ParameterDestinations::Route::engine
                    || local == ParameterId::unisonoVoices)
                    engine->setLayerParameter (layerIndex, local, defaultValue (local), false);
            setPolyphony (layerIndex, intDefault (ParameterId::polyphonyVoices, 1, 32),
                          intDefault (ParameterId::unisonoVoices, 1, 16));
        }
        engine->setGlobalParameter (ParameterId::masterVolume, defaultValue (ParameterId::masterVolume));
        for (int index = ParameterId::fx1Paning; index <= ParameterId::fx3Stereo; ++index)
            engine->setGlobalParameter (index, defaultValue (index));
        engine->setSoundQuality ((int) defaultValue (ParameterId::soundQuality));
        engine->setRetriggerMode ((int) defaultValue (ParameterId::retriggerMode));
        engine->setGlobalParameter (ParameterId::selectedLayer, 0.0f);
    }

    static int intDefault (int index, int lo, int hi)
    {
        return lo + (int) std::lround (defaultValue (index) * (float) (hi - lo));
    }

    // Polyphony Voices and Unisono Voices as the processor applies them.
    void setPolyphony (int layerIndex, int polyphonyVoices, int unisonVoices = 1)
    {
        engine->setLayerParameter (layerIndex, ParameterId::polyphonyVoices, (float) (polyphonyVoices - 1) / 31.0f, false);
        engine->setLayerParameter (layerIndex, ParameterId::unisonoVoices, (float) (unisonVoices - 1) / 15.0f, false);
        auto& l = layer (layerIndex);
        l.allocator.setVoiceCount (polyphonyVoices * unisonVoices);
        l.allocator.updateUnisono();
    }

    void setLayer (int layerIndex, int local, float value, bool applyToVoices = false)
    {
        engine->setLayerParameter (layerIndex, local, value, applyToVoices);
    }

    void setGlobal (int index, float value) { engine->setGlobalParameter (index, value); }

    void noteOn (int layerIndex, int key, float velocity = 1.0f) { engine->noteOn (layerIndex, key, velocity); }
    void noteOff (int layerIndex, int key) { layer (layerIndex).allocator.releaseNote (key); }
    void allNotesOff()
    {
        for (int i = 0; i < SynthEngine::numLayers; ++i)
            layer (i).allocator.resetNotes();
    }

    // The harness's pair (0..10) that the engine's output pair enginePair is
    // written into; each is at first its own.
    void route (int enginePair, int pair) { routing[(size_t) enginePair] = pair; }

    // Renders n samples into freshly cleared pairs; returns nothing, read with pairLeft/pairRight.
    void render (int n)
    {
        for (auto& channel : pairs)
            channel.assign ((size_t) n, 0.0f);
        float* pointers[SynthEngine::numOutputChannels];
        for (int source = 0; source < SynthEngine::numSources; ++source)
        {
            const auto pair = (size_t) routing[(size_t) source];
            pointers[2 * source] = pairs[2 * pair].data();
            pointers[2 * source + 1] = pairs[2 * pair + 1].data();
        }
        engine->render (pointers, n);
    }

    // Renders n samples in blocks of the given size and returns pair 0 interleaved
    // as left block, right block appended to the running result.
    std::vector<float> renderPair (int pair, int n, int block)
    {
        std::vector<float> left, right;
        for (int done = 0; done < n; done += block)
        {
            const int count = std::min (block, n - done);
            render (count);
            left.insert (left.end(), pairs[(size_t) (2 * pair)].begin(), pairs[(size_t) (2 * pair)].end());
            right.insert (right.end(), pairs[(size_t) (2 * pair + 1)].begin(), pairs[(size_t) (2 * pair + 1)].end());
        }
        left.insert (left.end(), right.begin(), right.end());
        return left;
    }

    const std::vector<float>& pairLeft (int pair) const { return pairs[(size_t) (2 * pair)]; }
    const std::vector<float>& pairRight (int pair) const { return pairs[(size_t) (2 * pair + 1)]; }

    static float peak (const std::vector<float>& samples)
    {
        float p = 0.0f;
        for (float s : samples)
            p = std::max (p, std::abs (s));
        return p;
    }

    static bool allFinite (const std::vector<float>& samples)
    {
        return std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); });
    }

private:
    std::unique_ptr<SynthEngine> engine;
    std::array<int, SynthEngine::numSources> routing {};
    std::array<std::vector<float>, 2 * numPairs> pairs;
};
} // namespace enginetest
