// Every setting that switches what a sounding layer's or send's signal passes
// through, moved while a chord sounds, through the shipped Morvanta.so as a
// host reaches it: a layer's setting by controller 11 through the modulation
// matrix, a send effect's by a host slot. Layer 1 plays factory timbres with
// the switch's stage in use; layers 2 to 8 play their own sound on output
// pairs 2 to 8 and the returns sound on pairs 9 to 11. A switch must not
// click on any pair (no step in the 30 ms from it more than 12 dB over the
// sound's own), and the layers it does not touch keep their level within
// 0.5 dB through it. Each setting's worst score is printed with its margin.
#include "FactorySoundState.h"
#include "PluginRig.h"
#include "support/SoundMeasures.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace
{
using namespace pluginrig;
namespace sm = soundmeasures;

constexpr int blockSize = 256, numPairs = 11;
constexpr double clickDb = 12.0, levelDb = 0.5, span = 0.03, settledAfter = 0.016, held = 0.3;
const std::vector<int> chord { 60, 64, 67 };
// The chord is struck again past each switch's span and the new sound's
// settled stretch, so that a fading sound is heard at the next and its
// onset is in neither measure.
const int restrike = (int) (0.16 * rate);

struct PathSwitch
{
    const char* name;
    // Its lowest value, as a state names it: the matrix adds to it.
    const char* lowest;
    // The normalised values moved between, each to each other.
    std::vector<float> values;
    // The settings that put the switch's stage in its path: layer 1's, or a
    // send effect's (named "FX n ...").
    std::vector<std::pair<const char*, const char*>> stage;
    // A send effect's setting, through a host slot; else a layer's, through the matrix.
    bool global = false;
};

const std::vector<PathSwitch> pathSwitches {
    { "String Ensemble Phaser", "off", { 0.0f, 1.0f }, { { "Insert Effect", "String Ensemble" } } },
    { "String Ensemble Color",
      "off",
      { 0.0f, 1.0f },
      { { "Insert Effect", "String Ensemble" }, { "String Ensemble Phaser", "on" } } },
    { "String Ensemble Mode", "Light", { 0.0f, 1.0f }, { { "Insert Effect", "String Ensemble" } } },
    { "Chorus Mode", "Thin", { 0.0f, 1.0f }, { { "Insert Effect", "Chorus" }, { "Chorus Dry/Wet", "0.6" } } },
    { "Flanger Invert", "off", { 0.0f, 1.0f }, { { "Insert Effect", "Flanger" }, { "Flanger FX", "0.6" } } },
    { "Phaser Mode", "Single", { 0.0f, 1.0f }, { { "Insert Effect", "Phaser" } } },
    { "Decimator Quantize", "1 bit", { 1.0f, 0.0f, 0.5f }, { { "Insert Effect", "Decimator" } } },
    { "Decimator AA Mode", "off", { 0.0f, 1.0f }, { { "Insert Effect", "Decimator" }, { "Decimator Frequency", "0.5" } } },
    { "EQ", "off", { 0.0f, 1.0f }, { { "EQ Low", "0.9" }, { "EQ Hi", "0.1" } } },
    { "EQ Pre Comp", "off", { 0.0f, 1.0f }, { { "EQ", "on" }, { "EQ Low", "0.9" }, { "Compression", "on" } } },
    { "Compression", "off", { 0.0f, 1.0f }, { { "Compression Threshold", "0.5" } } },
    { "Compression Ratio", "1:10", { 0.0f, 0.5f, 1.0f }, { { "Compression", "on" }, { "Compression Threshold", "0.5" } } },
    { "Filter Type", "HP", { 0.0f, 0.5f, 1.0f }, {} },
    { "VCA Source", "LFO2xENV2", { 0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f }, {} },
    { "VCO Sync Mode", "off", { 0.0f, 1.0f }, {} },
    { "FX 1 State", "off", { 0.0f, 1.0f }, { { "FX1 Send", "0.7" } }, true },
    { "FX 2 State", "off", { 0.0f, 1.0f }, { { "FX2 Send", "0.7" } }, true },
    { "FX 3 State", "off", { 0.0f, 1.0f }, { { "FX3 Send", "0.7" } }, true },
    { "FX 1 EQ",
      "off",
      { 0.0f, 1.0f },
      { { "FX1 Send", "0.7" }, { "FX 1 State", "on" }, { "FX 1 EQ Low", "0.9" }, { "FX 1 EQ Hi", "0.1" } },
      true },
    { "FX 2 EQ",
      "off",
      { 0.0f, 1.0f },
      { { "FX2 Send", "0.7" }, { "FX 2 State", "on" }, { "FX 2 EQ Low", "0.9" }, { "FX 2 EQ Hi", "0.1" } },
      true },
    { "FX 3 EQ",
      "off",
      { 0.0f, 1.0f },
      { { "FX3 Send", "0.7" }, { "FX 3 State", "on" }, { "FX 3 EQ Low", "0.9" }, { "FX 3 EQ Hi", "0.1" } },
      true },
};

void PrintTo (const PathSwitch& s, std::ostream* os) { *os << s.name; }

juce::XmlElement& child (juce::XmlElement& parent, const juce::String& tag)
{
    auto* c = parent.getChildByName (tag);
    return c != nullptr ? *c : *parent.createNewChildElement (tag);
}

void setValue (juce::XmlElement& sound, const juce::String& name, const juce::String& value)
{
    if (auto* param = sound.getChildByAttribute ("name", name))
        param->setAttribute ("value", value);
    else
        addValue (sound, name, value);
}

// The timbre on layer 1 with the switch's stage in its path, each source on
// its own output pair, the switch at its first value and, for a layer's,
// moved by Expression through the matrix by its whole range; a send's in host slot 1.
juce::XmlElement switchableState (const juce::File& timbre, const PathSwitch& s)
{
    juce::StringPairArray routing;
    for (int L = 1; L <= 8; ++L)
        routing.set ("Layer " + juce::String (L) + " Audio Output Number", juce::String (L));
    for (int k = 1; k <= 3; ++k)
        routing.set ("FX " + juce::String (k) + " Audio Output Number", juce::String (8 + k));
    auto state = stateFor (timbre, routing);
    auto* sound = state.getChildByAttribute ("name", "ParametersState");
    if (sound == nullptr)
        return state;
    for (const auto& [name, value] : s.stage)
        setValue (*sound, juce::String (name).startsWith ("FX ") ? juce::String (name) : juce::String ("Layer 1 ") + name, value);
    // The other layers hold the chord on their initial sound.
    for (int L = 2; L <= 8; ++L)
        setValue (*sound, "Layer " + juce::String (L) + " Enabled", "true");
    if (s.global)
    {
        setValue (*sound, s.name, s.lowest);
        addHostMap (state, { s.name });
        return state;
    }
    // The matrix adds the controller's share to the setting's lowest value.
    setValue (*sound, juce::String ("Layer 1 ") + s.name, s.lowest);
    auto& matrices = child (child (*sound, "ExtraData"), "ModulationMatrixes");
    auto* matrix = matrices.getChildByName ("ModulationMatrix");
    if (matrix == nullptr)
    {
        matrix = matrices.createNewChildElement ("ModulationMatrix");
        matrix->setAttribute ("layer", 0);
    }
    auto* assign = child (*matrix, "Assigns").createNewChildElement ("assign");
    assign->setAttribute ("controller", "Expression");
    assign->setAttribute ("parameter", s.name);
    assign->setAttribute ("amount", 1.0);
    return state;
}

struct Take
{
    std::vector<std::vector<float>> channels = std::vector<std::vector<float>> (2 * numPairs);
    int size() const { return (int) channels[0].size(); }
};

double rms (const std::vector<float>& l, const std::vector<float>& r, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) l[(size_t) i] * l[(size_t) i] + (double) r[(size_t) i] * r[(size_t) i];
    return std::sqrt (sum / std::max (1, 2 * (to - from)));
}

struct Score
{
    int sounding = 0, clicks = 0, levelFaults = 0, untouched = 0;
    double worstDb = -1.0e9, worstStep = 0.0, worstLevelDb = 0.0;
};

using Moves = std::vector<std::pair<juce::String, int>>;

// One timbre: the chord struck, then the switch moved each value to each
// other (or, for the reference, left alone), each held long enough for its
// sound to settle; every pair kept.
Take render (const juce::File& timbre, const PathSwitch& s, bool switching, Moves& moves)
{
    Take take;
    auto plugin = loadMorvanta();
    if (plugin == nullptr)
        return take;
    restoreState (*plugin, switchableState (timbre, s));
    plugin->prepare (rate, blockSize);
    const auto play = [&] (double seconds, const juce::MidiBuffer& midi) {
        const int total = (int) (seconds * rate);
        for (int done = 0; done < total; done += blockSize)
        {
            const int n = juce::jmin (blockSize, total - done);
            juce::MidiBuffer block;
            block.addEvents (midi, done, n, -done);
            const auto out = run (*plugin, n, block);
            for (int c = 0; c < 2 * numPairs; ++c)
                take.channels[(size_t) c].insert (take.channels[(size_t) c].end(), out.getReadPointer (c),
                                                  out.getReadPointer (c) + n);
        }
    };
    const auto valueAt = [&] (int k) { return s.values[(size_t) k]; };
    const auto expression = [&] (int k) {
        return juce::MidiMessage::controllerEvent (1, 11, (int) std::lround (valueAt (k) * 127.0f));
    };
    if (! s.global)
    {
        juce::MidiBuffer cc;
        cc.addEvent (expression (0), 0);
        play (0.01, cc);
    }
    juce::MidiBuffer start;
    for (int key : chord)
        start.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
    play (0.3, start);

    const auto order = sm::eachMoveOnce ((int) s.values.size());
    for (size_t k = 1; k < order.size(); ++k)
    {
        // Each switch at another sample of its block.
        const int offset = (int) (k * 37) % blockSize;
        juce::MidiBuffer midi;
        if (s.global)
            play ((double) offset / rate, {});
        else if (switching)
            midi.addEvent (expression (order[k]), offset);
        const int at = take.size() + (s.global ? 0 : offset);
        if (s.global && switching)
            plugin->setParameter (0, valueAt (order[k]));
        for (int key : chord)
        {
            midi.addEvent (juce::MidiMessage::noteOff (1, key), offset + restrike);
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), offset + restrike);
        }
        moves.push_back ({ timbre.getFileNameWithoutExtension() + ": " + juce::String (valueAt (order[k - 1]), 2) + " -> "
                               + juce::String (valueAt (order[k]), 2),
                           at });
        play (held, midi);
    }
    return take;
}

// Every pair through each switch; the layers it does not touch against the
// same render with no switch.
void switchOver (const juce::File& timbre, const PathSwitch& s, Score& score)
{
    Moves moves, unmoved;
    const Take take = render (timbre, s, true, moves);
    const Take reference = render (timbre, s, false, unmoved);
    ASSERT_EQ (take.size(), reference.size());
    const int piece = (int) (0.003 * rate);
    for (const auto& [what, at] : moves)
    {
        bool sounded = false;
        for (int pair = 0; pair < numPairs; ++pair)
        {
            const auto& l = take.channels[(size_t) (2 * pair)];
            const auto& r = take.channels[(size_t) (2 * pair + 1)];
            const auto m = sm::measureChange (l.data(), r.data(), take.size(), at, rate, span, settledAfter);
            if (! m.sounded)
                continue;
            // Layer 1 and the returns are switched; the other layers only keep playing.
            const bool switched = pair == 0 || pair >= 8;
            sounded = sounded || switched;
            const bool click = m.stepOverUsualDb > clickDb && m.largestStep > sm::inaudibleStep;
            EXPECT_FALSE (click) << s.name << ", " << what << ": a click on pair " << pair + 1 << ", " << m.stepOverUsualDb
                                 << " dB";
            score.clicks += click ? 1 : 0;
            if (std::getenv ("MORVANTA_CHANGE_TABLE") != nullptr)
                std::printf ("%-24s %-44s pair %2d step %+6.1f dB  jump %.4f\n", s.name, what.toRawUTF8(), pair + 1,
                             m.stepOverUsualDb, m.largestStep);
            if (m.stepOverUsualDb > score.worstDb)
            {
                score.worstDb = m.stepOverUsualDb;
                score.worstStep = m.largestStep;
            }
            if (switched)
                continue;
            // The untouched layer's level through the dips (15 ms at most, in
            // 3 ms pieces) against its level unswitched.
            const auto& refL = reference.channels[(size_t) (2 * pair)];
            const auto& refR = reference.channels[(size_t) (2 * pair + 1)];
            for (int from = at; from < at + 5 * piece; from += piece)
            {
                const double was = rms (refL, refR, from, from + piece), through = rms (l, r, from, from + piece);
                if (was < 1.0e-4)
                    continue;
                const double changeDb = 20.0 * std::log10 (std::max (through, 1.0e-12) / was);
                const bool dipped = std::abs (changeDb) > levelDb;
                EXPECT_FALSE (dipped) << s.name << ", " << what << ": layer " << pair + 1 << " moves by " << changeDb << " dB";
                score.levelFaults += dipped ? 1 : 0;
                ++score.untouched;
                score.worstLevelDb = std::max (score.worstLevelDb, std::abs (changeDb));
            }
        }
        score.sounding += sounded ? 1 : 0;
    }
}

// Every third timbre, a third of them in each share, so the shares run side by side.
constexpr int numShares = 3;
class PathSwitchSound : public ::testing::TestWithParam<std::tuple<PathSwitch, int>>
{};

TEST_P (PathSwitchSound, SwitchedOverAChordWithoutClickOnAnyPair)
{
    const auto& [s, share] = GetParam();
    const auto timbres = factoryPresets ("Timbres", "*.vktmbr");
    ASSERT_GE (timbres.size(), (size_t) (3 * numShares));
    Score score;
    int tried = 0;
    for (size_t i = 3 * (size_t) share; i < timbres.size(); i += 3 * numShares)
    {
        switchOver (timbres[i], s, score);
        tried += (int) s.values.size() * ((int) s.values.size() - 1);
    }
    EXPECT_GE (score.sounding, tried / 2) << s.name;
    std::printf ("%s (share %d): %d of %d switches over %.0f dB, worst %+.1f dB (a step of %.3f), margin %.1f dB; "
                 "%d pieces of untouched layers moved at most %.2f dB\n",
                 s.name, share, score.clicks, score.sounding, clickDb, score.worstDb, score.worstStep, clickDb - score.worstDb,
                 score.untouched, score.worstLevelDb);
}

INSTANTIATE_TEST_SUITE_P (Settings, PathSwitchSound,
                          ::testing::Combine (::testing::ValuesIn (pathSwitches), ::testing::Range (0, numShares)),
                          [] (const auto& each) {
                              return juce::String (std::get<0> (each.param).name).removeCharacters (" /").toStdString() + "_"
                                     + std::to_string (std::get<1> (each.param));
                          });
} // namespace
