// Every factory preset of the repository, handed to the shipped Morvanta.so
// as host state and played: it must sound, stay finite and not clip. Effect
// presets must be heard in the tail after the dry note has gone.
#include "PluginRig.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace
{
using namespace pluginrig;

std::vector<juce::File> factoryPresets (const juce::String& folder)
{
    auto files = juce::File (MORVANTA_FACTORY_PRESETS).getChildFile (folder).findChildFiles (juce::File::findFiles, true);
    files.sort();
    return { files.begin(), files.end() };
}

// A timbre or arpeggiator preset names template parameters: as layer 1's.
void addAsLayerOne (const juce::XmlElement& preset, juce::XmlElement& state)
{
    for (auto* param : preset.getChildWithTagNameIterator ("param"))
    {
        auto* copy = state.createNewChildElement ("param");
        copy->setAttribute ("name", "Layer 1 " + param->getStringAttribute ("name"));
        copy->setAttribute ("value", param->getStringAttribute ("value"));
    }
    if (auto* extra = preset.getChildByName ("ExtraData"))
        if (auto* matrix = extra->getChildByName ("ModulationMatrix"))
        {
            auto* matrices = state.createNewChildElement ("ExtraData")->createNewChildElement ("ModulationMatrixes");
            auto* copy = new juce::XmlElement (*matrix);
            copy->setAttribute ("layer", 1);
            matrices->addChildElement (copy);
        }
}

void addValue (juce::XmlElement& state, const juce::String& name, const juce::String& value)
{
    auto* param = state.createNewChildElement ("param");
    param->setAttribute ("name", name);
    param->setAttribute ("value", value);
}

// The host state that plays a preset file of its kind on layer 1; effect
// presets get a short pluck that feeds their effect (switched on or not).
juce::XmlElement stateFor (const juce::File& file, bool effectOn = true)
{
    juce::XmlElement state ("PluginState");
    state.setAttribute ("application", "Morvanta");
    auto preset = juce::parseXML (file);
    EXPECT_NE (preset, nullptr) << file.getFullPathName();
    if (preset == nullptr)
        return state;

    const auto ext = file.getFileExtension();
    if (ext == ".vkprst")
    {
        auto* sound = new juce::XmlElement (*preset);
        sound->setAttribute ("name", "ParametersState");
        state.addChildElement (sound);
        return state;
    }

    auto* sound = state.createNewChildElement ("Preset");
    sound->setAttribute ("name", "ParametersState");
    if (ext == ".vktmbr" || ext == ".vkarpe")
    {
        addAsLayerOne (*preset, *sound);
    }
    else
    {
        for (auto* param : preset->getChildWithTagNameIterator ("param"))
            addValue (*sound, param->getStringAttribute ("name"), param->getStringAttribute ("value"));
        const auto fx = ext == ".vkfx1" ? juce::String ("1") : juce::String ("2");
        addValue (*sound, "FX " + fx + " State", effectOn ? "on" : "off");
        addValue (*sound, "Layer 1 FX" + fx + " Send", "1.0");
        addValue (*sound, "Layer 1 Volume", "0.8");
        addValue (*sound, "Layer 1 Polyphony Voices", "4");
        addValue (*sound, "Layer 1 VCA Source", "ENV2");
        addValue (*sound, "Layer 1 ENV2 Attack", "0.0");
        addValue (*sound, "Layer 1 ENV2 Decay", "0.2");
        addValue (*sound, "Layer 1 ENV2 Sustain", "0.0");
        addValue (*sound, "Layer 1 ENV2 Release", "0.1");
    }
    return state;
}

struct Render
{
    juce::AudioBuffer<float> audio;
    bool finite = true;
    float peak = 0.0f;
};

double rms (const juce::AudioBuffer<float>& b, int start, int end)
{
    double sum = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = start; i < end; ++i)
            sum += (double) b.getSample (ch, i) * b.getSample (ch, i);
    return std::sqrt (sum / (2.0 * (end - start)));
}

// Keys over five octaves, held for heldSeconds, then released.
Render play (const juce::XmlElement& state, const juce::Array<int>& keys, double heldSeconds, double totalSeconds)
{
    Render r;
    auto p = loadMorvanta();
    if (p == nullptr)
        return r;
    restoreState (*p, state);
    p->setTempo (120.0);
    p->setPlaying (true);
    p->prepare (rate, 512);

    juce::MidiBuffer midi;
    const int release = (int) (heldSeconds * rate);
    for (const int key : keys)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, key), release);
    }
    r.audio = runBlocks (*p, (int) (totalSeconds * rate), 512, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < r.audio.getNumSamples(); ++i)
        {
            const float x = r.audio.getSample (ch, i);
            r.finite = r.finite && std::isfinite (x);
            r.peak = juce::jmax (r.peak, std::abs (x));
        }
    return r;
}

class FactoryPresetSound : public ::testing::TestWithParam<juce::File>
{
};

std::string testName (const ::testing::TestParamInfo<juce::File>& info)
{
    auto name = info.param.getFileNameWithoutExtension().retainCharacters (
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    return (info.param.getParentDirectory().getFileName().retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
            + "_" + name).toStdString();
}
} // namespace

TEST_P (FactoryPresetSound, SoundsWithoutClipping)
{
    const auto& file = GetParam();
    const auto ext = file.getFileExtension();
    const bool effect = ext == ".vkfx1" || ext == ".vkfx2";
    // A bass note, a chord in the middle and a high note: splits and
    // stacks sound on every side.
    const juce::Array<int> keys = effect ? juce::Array<int> { 48, 55, 60, 64 } : juce::Array<int> { 36, 55, 60, 64, 67, 79 };
    const double held = effect ? 0.2 : 0.8;
    const auto r = play (stateFor (file), keys, held, effect ? 1.2 : 1.1);
    ASSERT_GT (r.audio.getNumSamples(), 0);

    EXPECT_TRUE (r.finite);
    EXPECT_LT (r.peak, 0.98f) << "clips";
    EXPECT_GT (rms (r.audio, 0, (int) (held * rate)), 0.01) << "too quiet";

    if (effect)
    {
        // From 0.4 s on the pluck itself has gone: what sounds is the effect,
        // no more than 26 dB below the pluck.
        const auto dry = play (stateFor (file, false), keys, 0.2, 1.2);
        const int from = (int) (0.4 * rate), to = (int) (1.0 * rate);
        EXPECT_LT (rms (dry.audio, from, to), 1.0e-4);
        EXPECT_GT (rms (r.audio, from, to), 0.05 * rms (r.audio, 0, (int) (held * rate))) << "the effect is not heard";
        std::printf ("tail %.5f dry %.6f\n", rms (r.audio, from, to), rms (dry.audio, from, to));
    }
    std::printf ("%-40s peak %.3f  rms %.4f\n", file.getFileName().toRawUTF8(), r.peak, rms (r.audio, 0, (int) (held * rate)));
}

INSTANTIATE_TEST_SUITE_P (Global, FactoryPresetSound, ::testing::ValuesIn (factoryPresets ("Presets")), testName);
INSTANTIATE_TEST_SUITE_P (Timbre, FactoryPresetSound, ::testing::ValuesIn (factoryPresets ("Timbres")), testName);
INSTANTIATE_TEST_SUITE_P (Arpeggio, FactoryPresetSound, ::testing::ValuesIn (factoryPresets ("Arpe")), testName);
INSTANTIATE_TEST_SUITE_P (Reverb, FactoryPresetSound, ::testing::ValuesIn (factoryPresets ("Reverb")), testName);
INSTANTIATE_TEST_SUITE_P (Delay, FactoryPresetSound, ::testing::ValuesIn (factoryPresets ("Delay")), testName);
