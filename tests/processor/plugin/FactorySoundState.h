/*
 * Finds preset files and wraps one of them in the XML tree the plug-in takes as its state. A path
 * from factoryPresets goes to stateFor, which parses it and builds the sound, then adds the
 * caller's extra values as a second preset. The functions share no state, and the tree is returned
 * by value, still to be turned into text.
 */
#pragma once

// Factory sounds as a host hands them to the shipped Morvanta.so: the files of
// a factory folder, and the state chunk that plays one of them.
#include "support/PluginState.h"
#include <juce_core/juce_core.h>
#include <gtest/gtest.h>
#include <vector>

namespace pluginrig
{
inline std::vector<juce::File> factoryPresets (const juce::String& folder, const juce::String& pattern)
{
    auto files =
        juce::File (MORVANTA_FACTORY_PRESETS).getChildFile (folder).findChildFiles (juce::File::findFiles, true, pattern);
    // The directory scan promises no order; sorting keeps runs comparable.
    files.sort();
    return { files.begin(), files.end() };
}

inline void addValue (juce::XmlElement& preset, const juce::String& name, const juce::String& value)
{
    auto* param = preset.createNewChildElement ("param");
    param->setAttribute ("name", name);
    param->setAttribute ("value", value);
}

// The host state that plays a global preset, or a timbre on layer 1 at full master.
inline juce::XmlElement stateFor (const juce::File& file, const juce::StringPairArray& other = {})
{
    juce::XmlElement state ("PluginState");
    state.setAttribute ("application", "Morvanta");
    auto preset = juce::parseXML (file);
    if (preset == nullptr)
    {
        // This failure does not stop the test: the caller gets a state without any preset, and the
        // values in other are dropped.
        ADD_FAILURE() << file.getFullPathName();
        return state;
    }
    // The match is case-sensitive, and any other extension is treated as a timbre.
    if (file.getFileExtension() == ".vkprst")
    {
        // The state takes ownership of this heap copy, as the parsed document dies on return.
        auto* sound = new juce::XmlElement (*preset);
        sound->setAttribute ("name", "ParametersState");
        state.addChildElement (sound);
    }
    else
    {
        auto* sound = state.createNewChildElement ("Preset");
        sound->setAttribute ("name", "ParametersState");
        addValue (*sound, "Master Volume", "1.0");
        for (auto* param : preset->getChildWithTagNameIterator ("param"))
            addValue (*sound, "Layer 1 " + param->getStringAttribute ("name"), param->getStringAttribute ("value"));
        if (auto* extra = preset->getChildByName ("ExtraData"))
            if (auto* matrix = extra->getChildByName ("ModulationMatrix"))
            {
                auto* copy = new juce::XmlElement (*matrix);
                // Layers count from 0 here, so 0 goes with the "Layer 1" names above.
                copy->setAttribute ("layer", 0);
                sound->createNewChildElement ("ExtraData")->createNewChildElement ("ModulationMatrixes")->addChildElement (copy);
            }
    }
    if (other.size() > 0)
    {
        auto* values = state.createNewChildElement ("Preset");
        values->setAttribute ("name", "OtherParameters");
        for (auto& key : other.getAllKeys())
            addValue (*values, key, other[key]);
    }
    return state;
}

} // namespace pluginrig
