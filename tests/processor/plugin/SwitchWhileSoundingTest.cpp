// A layer's Insert Effect switched while a chord sounds, through the shipped
// Morvanta.so as a host reaches it: every factory timbre on layer 1, its
// Insert Effect moved by controller 11 through the modulation matrix from
// each insert to each other one, at a different sample of a block each time.
// A switch must not click: no step in the 30 ms from it (the whole dip, and
// the new insert's delay lines filling) more than 12 dB over the larger of
// the old sound's own steps and the new one's once settled.
#include "FactorySoundState.h"
#include "PluginRig.h"
#include "support/SoundMeasures.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using namespace pluginrig;
namespace sm = soundmeasures;

constexpr int blockSize = 256;
constexpr double clickDb = 12.0, span = 0.03, settledAfter = 0.05, held = 0.15;
const std::vector<int> chord { 60, 64, 67 };
// The chord is struck again past each switch's span, so that a fading sound
// is heard at the next.
const int restrike = (int) (0.04 * rate);

struct Switch
{
    juce::String what;
    sm::ChangeMeasure measure;
};

const juce::StringArray inserts { "None",         "Chorus",     "Flanger",   "String Ensemble", "Phaser",
                                  "Vowel Filter", "Distortion", "Decimator", "Tremolo" };

// The timbre on layer 1 with its Insert Effect at None, moved by Expression
// through the matrix by the whole range.
juce::XmlElement switchableState (const juce::File& timbre)
{
    auto state = stateFor (timbre);
    auto* sound = state.getChildByAttribute ("name", "ParametersState");
    if (sound == nullptr)
        return state;
    if (auto* value = sound->getChildByAttribute ("name", "Layer 1 Insert Effect"))
        value->setAttribute ("value", "None");
    else
        addValue (*sound, "Layer 1 Insert Effect", "None");
    const auto child = [] (juce::XmlElement& parent, const juce::String& tag) {
        auto* c = parent.getChildByName (tag);
        return c != nullptr ? c : parent.createNewChildElement (tag);
    };
    auto& matrices = *child (*child (*sound, "ExtraData"), "ModulationMatrixes");
    auto* matrix = matrices.getChildByName ("ModulationMatrix");
    if (matrix == nullptr)
    {
        matrix = matrices.createNewChildElement ("ModulationMatrix");
        matrix->setAttribute ("layer", 0);
    }
    auto* assign = child (*matrix, "Assigns")->createNewChildElement ("assign");
    assign->setAttribute ("controller", "Expression");
    assign->setAttribute ("parameter", "Insert Effect");
    assign->setAttribute ("amount", 1.0);
    return state;
}

// Controller 11 at the value that selects an insert through the matrix.
juce::MidiMessage expressionFor (int choice)
{
    return juce::MidiMessage::controllerEvent (1, 11, (int) std::lround (choice * 127.0 / (inserts.size() - 1)));
}

// One timbre: the chord struck, then each insert to each other one, each
// held long enough for its sound to settle.
void switchOver (const juce::File& timbre, std::vector<Switch>& switches)
{
    auto plugin = loadMorvanta();
    if (plugin == nullptr)
        return;
    restoreState (*plugin, switchableState (timbre));
    plugin->prepare (rate, blockSize);
    std::vector<float> left, right;
    const auto play = [&] (double seconds, const juce::MidiBuffer& midi) {
        const auto out = runBlocks (*plugin, (int) (seconds * rate), blockSize, midi);
        left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + out.getNumSamples());
        right.insert (right.end(), out.getReadPointer (1), out.getReadPointer (1) + out.getNumSamples());
    };
    juce::MidiBuffer start;
    for (int key : chord)
        start.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
    play (0.3, start);

    const auto order = sm::eachMoveOnce (inserts.size());
    std::vector<std::pair<juce::String, int>> moves;
    for (size_t k = 1; k < order.size(); ++k)
    {
        // Each switch at another sample of its block.
        const int offset = (int) (k * 37) % blockSize;
        juce::MidiBuffer midi;
        midi.addEvent (expressionFor (order[k]), offset);
        for (int key : chord)
        {
            midi.addEvent (juce::MidiMessage::noteOff (1, key), offset + restrike);
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), offset + restrike);
        }
        moves.push_back ({ timbre.getFileNameWithoutExtension() + ": " + inserts[order[k - 1]] + " -> " + inserts[order[k]],
                           (int) left.size() + offset });
        play (held, midi);
    }
    for (const auto& [what, at] : moves)
        switches.push_back (
            { what, sm::measureChange (left.data(), right.data(), (int) left.size(), at, rate, span, settledAfter) });
}

void expectNoClick (const juce::String& kind, const std::vector<Switch>& switches)
{
    int sounding = 0, over = 0;
    double worstDb = -1.0e9, worstJump = 0.0, largestClick = 0.0;
    for (const auto& s : switches)
    {
        if (! s.measure.sounded)
            continue;
        ++sounding;
        const bool click = s.measure.stepOverUsualDb > clickDb && s.measure.largestStep > sm::inaudibleStep;
        EXPECT_FALSE (click) << s.what << ": a click at the switch, " << s.measure.stepOverUsualDb << " dB";
        if (click)
        {
            ++over;
            largestClick = std::max (largestClick, s.measure.largestStep);
        }
        if (s.measure.stepOverUsualDb > worstDb)
        {
            worstDb = s.measure.stepOverUsualDb;
            worstJump = s.measure.largestStep;
        }
        if (std::getenv ("MORVANTA_CHANGE_TABLE") != nullptr)
            std::printf ("%-60s step %+6.1f dB  jump %.3f\n", s.what.toRawUTF8(), s.measure.stepOverUsualDb,
                         s.measure.largestStep);
    }
    // The table is about sounds that were playing when they were switched.
    EXPECT_GE (sounding, (int) switches.size() / 2) << kind;
    std::printf ("%s: %d of %d switches over %.0f dB, worst %+.1f dB (a step of %.3f), largest click %.3f\n", kind.toRawUTF8(),
                 over, sounding, clickDb, worstDb, worstJump, largestClick);
}

// Every eighth timbre each, so the shares run side by side.
constexpr int numShares = 8;
class SwitchWhileSounding : public ::testing::TestWithParam<int>
{};

TEST_P (SwitchWhileSounding, InsertEffectWithoutClick)
{
    const auto timbres = factoryPresets ("Timbres", "*.vktmbr");
    ASSERT_GE (timbres.size(), (size_t) numShares);
    std::vector<Switch> switches;
    for (size_t i = (size_t) GetParam(); i < timbres.size(); i += numShares)
        switchOver (timbres[i], switches);
    expectNoClick ("Insert Effect", switches);
}

INSTANTIATE_TEST_SUITE_P (Timbres, SwitchWhileSounding, ::testing::Range (0, numShares));
} // namespace
