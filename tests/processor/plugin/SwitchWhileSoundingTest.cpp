// A layer's signal path switched while a chord sounds, through the shipped
// Morvanta.so as a host reaches it: every factory timbre on layer 1 with its
// Insert Effect moved by controller 11 through the modulation matrix from
// each insert to each other one, at a different sample of a block each time,
// and its Filter Mode automated from each mode to the other. A switch must
// not click: no step in the 30 ms from it (the whole dip, and the new
// insert's delay lines filling) more than 12 dB over the larger of the old
// sound's own steps and the new one's once settled.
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
constexpr int numInsertChoices = 9;
const int restrike = (int) (0.04 * rate);
const std::vector<int> chord { 60, 64, 67 };

const juce::StringArray insertNames { "None",    "Chorus",       "Flanger",    "String Ensemble", "Phaser",
                                      "Vowel Filter", "Distortion", "Decimator", "Tremolo" };

// Controller 11 at the value that selects an insert when Expression adds its
// whole range to an Insert Effect of None.
int expressionFor (int choice) { return (int) std::lround (choice * 127.0 / (numInsertChoices - 1)); }

// The timbre on layer 1, its Insert Effect at None and moved by Expression,
// and its Filter Mode in host slot 1.
juce::XmlElement switchableState (const juce::File& timbre)
{
    auto state = stateFor (timbre);
    auto* sound = state.getChildByAttribute ("name", "ParametersState");
    if (sound == nullptr)
        return state;
    if (auto* insert = sound->getChildByAttribute ("name", "Layer 1 Insert Effect"))
        insert->setAttribute ("value", "None");
    else
        addValue (*sound, "Layer 1 Insert Effect", "None");
    auto* extra = sound->getChildByName ("ExtraData");
    if (extra == nullptr)
        extra = sound->createNewChildElement ("ExtraData");
    auto* matrices = extra->getChildByName ("ModulationMatrixes");
    if (matrices == nullptr)
        matrices = extra->createNewChildElement ("ModulationMatrixes");
    auto* matrix = matrices->getChildByName ("ModulationMatrix");
    if (matrix == nullptr)
    {
        matrix = matrices->createNewChildElement ("ModulationMatrix");
        matrix->setAttribute ("layer", 0);
    }
    auto* assigns = matrix->getChildByName ("Assigns");
    if (assigns == nullptr)
        assigns = matrix->createNewChildElement ("Assigns");
    auto* assign = assigns->createNewChildElement ("assign");
    assign->setAttribute ("controller", "Expression");
    assign->setAttribute ("parameter", "Insert Effect");
    assign->setAttribute ("amount", 1.0);
    addHostMap (state, { "Layer 1 Filter Mode" });
    return state;
}

struct Switch
{
    juce::String what;
    sm::ChangeMeasure measure;
};

// One timbre: the chord struck, then every insert to every other, then
// Filter Mode to and fro, each switch held long enough for its sound to settle.
void switchOver (const juce::File& timbre, std::vector<Switch>& inserts, std::vector<Switch>& modes)
{
    auto plugin = loadMorvanta();
    if (plugin == nullptr)
        return;
    restoreState (*plugin, switchableState (timbre));
    plugin->prepare (rate, blockSize);
    std::vector<float> left, right;
    const auto play = [&] (double seconds, const juce::MidiBuffer& midi) {
        const int total = (int) (seconds * rate);
        for (int done = 0; done < total; done += blockSize)
        {
            const int n = juce::jmin (blockSize, total - done);
            juce::MidiBuffer block;
            block.addEvents (midi, done, n, -done);
            const auto out = run (*plugin, n, block);
            left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + n);
            right.insert (right.end(), out.getReadPointer (1), out.getReadPointer (1) + n);
        }
    };
    const auto name = timbre.getFileNameWithoutExtension() + ": ";

    juce::MidiBuffer start;
    start.addEvent (juce::MidiMessage::controllerEvent (1, 11, 0), 0);
    for (int key : chord)
        start.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
    play (0.3, start);

    std::vector<std::pair<juce::String, int>> insertSwitches, modeSwitches;
    const auto order = sm::eachMoveOnce (numInsertChoices);
    for (size_t k = 1; k < order.size(); ++k)
    {
        // Each switch at another sample of its block.
        const int offset = (int) (k * 37) % blockSize;
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 11, expressionFor (order[k])), offset);
        // Struck again past the switch's span, so a fading sound is heard at the next.
        for (int key : chord)
        {
            midi.addEvent (juce::MidiMessage::noteOff (1, key), offset + restrike);
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), offset + restrike);
        }
        insertSwitches.push_back (
            { name + insertNames[order[k - 1]] + " -> " + insertNames[order[k]], (int) left.size() + offset });
        play (held, midi);
    }
    for (int k = 0; k < 4; ++k)
    {
        const float mode = (float) (k % 2); // SH-101 first, the factory timbres' Normal after
        plugin->setParameter (0, mode);
        modeSwitches.push_back ({ name + (k % 2 == 0 ? "Normal -> SH-101" : "SH-101 -> Normal"), (int) left.size() });
        play (held, {});
    }

    for (const auto& [list, switches] : { std::pair { &inserts, &insertSwitches }, std::pair { &modes, &modeSwitches } })
        for (const auto& [what, at] : *switches)
        {
            list->push_back ({ what, sm::measureChange (left.data(), right.data(), (int) left.size(), at, rate, span,
                                                        settledAfter) });
            if (std::getenv ("DBG") != nullptr && list->back().measure.stepOverUsualDb > 9.0)
            {
                int where = 0; float big = 0;
                for (int i = at; i < at + 1323; ++i)
                    for (auto* x : { &left, &right })
                        if (std::abs ((*x)[(size_t) i] - (*x)[(size_t) i - 1]) > big) { big = std::abs ((*x)[(size_t) i] - (*x)[(size_t) i - 1]); where = i - at; }
                float before = 0, beforeAt = 0;
                for (int i = at - 4410; i < at; ++i)
                    for (auto* x : { &left, &right })
                        if (std::abs ((*x)[(size_t) i] - (*x)[(size_t) i - 1]) > before) { before = std::abs ((*x)[(size_t) i] - (*x)[(size_t) i - 1]); beforeAt = i - at; }
                float after = 0;
                for (int i = at + 2205; i < at + 6615; ++i)
                    for (auto* x : { &left, &right })
                        after = std::max (after, std::abs ((*x)[(size_t) i] - (*x)[(size_t) i - 1]));
                for (int i = at - 3; i < at + 6; ++i)
                    std::printf ("  %d: %.5f %.5f\n", i - at, left[(size_t) i], right[(size_t) i]);
                std::printf ("DBG %s %.1f: step %.4f at +%d; before %.4f at %g; after %.4f\n", what.toRawUTF8(), list->back().measure.stepOverUsualDb, big, where, before, beforeAt, after);
            }
        }
}

void expectNoClick (const juce::String& kind, const std::vector<Switch>& switches)
{
    int sounding = 0, over = 0;
    double worstDb = -1.0e9, worstStep = 0.0;
    for (const auto& s : switches)
    {
        if (! s.measure.sounded)
            continue;
        ++sounding;
        EXPECT_LE (s.measure.stepOverUsualDb, clickDb) << s.what << ": a click at the switch";
        over += s.measure.stepOverUsualDb > clickDb ? 1 : 0;
        worstDb = std::max (worstDb, s.measure.stepOverUsualDb);
        worstStep = std::max (worstStep, s.measure.largestStep);
        if (std::getenv ("MORVANTA_CHANGE_TABLE") != nullptr)
            std::printf ("%-60s step %+6.1f dB  jump %.3f fall %.1f\n", s.what.toRawUTF8(), s.measure.stepOverUsualDb,
                         s.measure.largestStep, s.measure.fallDb);
    }
    // The table is about sounds that were playing when they were switched.
    EXPECT_GE (sounding, (int) switches.size() / 2) << kind;
    std::printf ("%s: %d of %d switches over %.0f dB, worst %+.1f dB, largest step %.3f\n", kind.toRawUTF8(), over,
                 sounding, clickDb, worstDb, worstStep);
}

// Every eighth timbre each, so the shares run side by side.
constexpr int numShares = 8;
class SwitchWhileSounding : public ::testing::TestWithParam<int>
{
};

TEST_P (SwitchWhileSounding, InsertEffectAndFilterModeSwitchWithoutClick)
{
    const auto timbres = factoryPresets ("Timbres", "*.vktmbr");
    ASSERT_GE (timbres.size(), (size_t) numShares);
    std::vector<Switch> inserts, modes;
    for (size_t i = (size_t) GetParam(); i < timbres.size(); i += numShares)
        switchOver (timbres[i], inserts, modes);
    expectNoClick ("Insert Effect", inserts);
    expectNoClick ("Filter Mode", modes);
}

INSTANTIATE_TEST_SUITE_P (Timbres, SwitchWhileSounding, ::testing::Range (0, numShares));
} // namespace
