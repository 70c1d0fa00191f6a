#pragma once

// State chunks for a hosted Morvanta module, built as a host stores them.
#include "tools/vsthost/HostedVstPlugin.h"
#include <juce_audio_processors/juce_audio_processors.h>

// A host state chunk holding the given values (by parameter name) and,
// optionally, a MIDI learn map.
inline void restoreState (HostedVstPlugin& p, const juce::StringPairArray& sound, const juce::StringPairArray& other,
                          const juce::String& learnedController = {}, const juce::String& learnedParameter = {})
{
    juce::XmlElement state ("PluginState");
    state.setAttribute ("application", "Morvanta");
    auto addPreset = [&] (const juce::String& name, const juce::StringPairArray& values)
    {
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
    if (learnedController.isNotEmpty())
    {
        auto* map = state.createNewChildElement ("MidiControlMap");
        map->setAttribute ("name", "Morvanta");
        auto* assign = map->createNewChildElement ("assign");
        assign->setAttribute ("CC", learnedController);
        assign->setAttribute ("param", learnedParameter);
    }

    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (state, chunk);
    p.dispatch (vst::opSetChunk, 0, (vst::IntPtr) chunk.getSize(), chunk.getData());
}

