#pragma once

// State chunks for a hosted Morvanta module, built as a host stores them.
#include "tools/vsthost/HostedVstPlugin.h"
#include <juce_audio_processors/juce_audio_processors.h>

// A host state chunk: the sound and other values by parameter name; callers
// may add further children (maps, matrices) before handing it over.
inline juce::XmlElement makeState (const juce::StringPairArray& sound, const juce::StringPairArray& other)
{
    juce::XmlElement state ("PluginState");
    state.setAttribute ("application", "Morvanta");
    auto addPreset = [&] (const juce::String& name, const juce::StringPairArray& values) {
        auto* preset = state.createNewChildElement ("Preset");
        preset->setAttribute ("name", name);
        for (auto& key : values.getAllKeys())
        {
            auto* param = preset->createNewChildElement ("param");
            param->setAttribute ("name", key);
            param->setAttribute ("value", values[key]);
        }
    };
    addPreset ("ParametersState", sound);
    addPreset ("OtherParameters", other);
    return state;
}

// Adds a host parameters map to a state: slot (1-based) -> parameter name.
inline void addHostMap (juce::XmlElement& state, const juce::StringArray& parameterNames)
{
    auto* map = state.createNewChildElement ("HostParametersMap");
    map->setAttribute ("name", "Morvanta");
    for (int i = 0; i < parameterNames.size(); ++i)
    {
        auto* assign = map->createNewChildElement ("assign");
        assign->setAttribute ("hostParam", i + 1);
        assign->setAttribute ("pluginParam", parameterNames[i]);
    }
}

// Layer 1's matrix turns the setting all the way with the modulation wheel.
inline void assignModulationWheel (juce::XmlElement& state, const juce::String& setting)
{
    auto* preset = state.getChildByAttribute ("name", "ParametersState");
    if (preset == nullptr)
        return;
    auto* assign = preset->createNewChildElement ("ExtraData")
                       ->createNewChildElement ("ModulationMatrixes")
                       ->createNewChildElement ("ModulationMatrix");
    assign->setAttribute ("layer", 0);
    assign = assign->createNewChildElement ("Assigns")->createNewChildElement ("assign");
    assign->setAttribute ("controller", "Modulation");
    assign->setAttribute ("parameter", setting);
    assign->setAttribute ("amount", "1.0");
}

inline void restoreState (HostedVstPlugin& p, const juce::XmlElement& state)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (state, chunk);
    p.dispatch (vst::opSetChunk, 0, (vst::IntPtr) chunk.getSize(), chunk.getData());
}

// The values and, optionally, a MIDI learn map with one controller.
inline void restoreState (HostedVstPlugin& p, const juce::StringPairArray& sound, const juce::StringPairArray& other,
                          const juce::String& learnedController = {}, const juce::String& learnedParameter = {})
{
    auto state = makeState (sound, other);
    if (learnedController.isNotEmpty())
    {
        auto* map = state.createNewChildElement ("MidiControlMap");
        map->setAttribute ("name", "Morvanta");
        auto* assign = map->createNewChildElement ("assign");
        assign->setAttribute ("CC", learnedController);
        assign->setAttribute ("param", learnedParameter);
    }
    restoreState (p, state);
}
