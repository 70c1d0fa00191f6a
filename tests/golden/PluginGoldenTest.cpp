// Golden renders through the shipped module's VST entry: the state arrives as
// a host's chunk, the note as a MIDI event, the sound through processReplacing.
#include "GoldenFile.h"
#include "GoldenRig.h"
#include "support/PluginState.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct PluginCase
{
    // Stored under "vst/" plus this name, so it must hold no space.
    const char* name;
    goldenrig::Settings settings;
    // Keep it a multiple of 256: the loop renders and appends whole blocks only.
    int length = 8192;
};

void PrintTo (const PluginCase& c, std::ostream* os) { *os << c.name; }

class PluginGolden : public ::testing::TestWithParam<PluginCase>
{};

TEST_P (PluginGolden, MatchesStoredRender)
{
    const auto& c = GetParam();
    juce::String error;
    auto plugin = HostedVstPlugin::load (MORVANTA_PLUGIN, error);
    ASSERT_NE (plugin, nullptr) << error;

    // Layer parameters carry the layer's prefix in a state; the others do not.
    // Outputs, quality and retrigger mode travel outside the sound.
    juce::StringPairArray sound, other;
    for (const auto& [name, text] : c.settings)
    {
        const auto* p = enginetest::findParameter (name);
        ASSERT_NE (p, nullptr) << name;
        const int index = p->getIntAttribute ("index");
        // Both range tests rest on the order of the ParameterId values, so a parameter moved
        // across one of these bounds would be sent under another name or in the other set.
        const bool outsideSound = index >= ParameterId::fx1AudioOutputNumber && index <= ParameterId::retriggerMode;
        const bool layer = index >= ParameterId::audioOutputNumber && index <= ParameterId::fx3Send;
        (outsideSound ? other : sound).set (layer ? "Layer 1 " + juce::String (name) : juce::String (name), text);
    }
    restoreState (*plugin, sound, other);
    constexpr int block = 256;
    plugin->prepare (44100.0, block);

    std::vector<float> left, right;
    for (int done = 0; done < c.length; done += block)
    {
        juce::MidiBuffer midi;
        if (done == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 10);
        // Works only because done reaches 5120 exactly, after 20 blocks of 256. A block size that
        // does not divide 5120 would never send the note off.
        if (done == 5120)
            midi.addEvent (juce::MidiMessage::noteOff (1, 48), 0);
        juce::AudioBuffer<float> out (22, block);
        // The samples of a new AudioBuffer are not initialised, so clearing makes any channel the
        // plugin leaves alone silent.
        out.clear();
        plugin->processBlock (midi, out, block);
        left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + block);
        right.insert (right.end(), out.getReadPointer (1), out.getReadPointer (1) + block);
    }
    left.insert (left.end(), right.begin(), right.end());
    // Checked before golden::check, so print mode cannot store a silent render, for instance when
    // the note does not reach the plugin.
    ASSERT_GT (enginetest::EngineHarness::peak (left), 1.0e-3f) << "no sound";
    golden::check (std::string ("vst/") + c.name, golden::hashSamples (left), golden::segmentRms (left, 32), 1.0e-4, 1.0e-7);
}

// The default row sets nothing, so when it fails along with the others the cause is likely in what
// they share and not in a setting.
const PluginCase cases[] = {
    { "default", {} },
    { "resonant-high", { { "VCF Frequency", "0.4" }, { "VCF Resonance", "0.8" }, { "Sound Quality", "High" } } },
    { "unison-phaser", { { "Unisono Voices", "3" }, { "Unisono Pan Spread", "0.7" }, { "Insert Effect", "Phaser" } } },
    { "reverb-delay-chorus",
      { { "FX 1 State", "on" },
        { "FX1 Send", "0.6" },
        { "FX 2 State", "on" },
        { "FX2 Send", "0.6" },
        { "FX 2 Delay Time", "0.07" },
        { "FX 3 State", "on" },
        { "FX3 Send", "0.6" },
        { "FX 2 Paning", "0.3" } },
      16384 },
};

// Turns "resonant-high" into "resonant_high", as GoogleTest allows no hyphen; names must still
// differ afterwards.
std::string caseName (const ::testing::TestParamInfo<PluginCase>& info)
{
    std::string s = info.param.name;
    for (auto& ch : s)
        if (! std::isalnum ((unsigned char) ch))
            ch = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P (Table, PluginGolden, ::testing::ValuesIn (cases), caseName);
} // namespace
