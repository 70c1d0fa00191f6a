// Every setting the engine declares a switch of a signal path
// (engine/SwitchingSettings.h), moved while a chord sounds: a layer's setting
// by controller 11 through the modulation matrix and a send effect's by a
// host slot, through the shipped Morvanta.so as a host reaches it; one only
// the editor reaches (Filter Mode, Sound Quality, the output pairs) on the
// processor itself, as the editor sets it. Layer 1 plays factory timbres with
// the switch's stage in use; layers 2 to 8 play their own sound on output
// pairs 2 to 8 and the returns sound on pairs 9 to 11. A switch must not click
// on any pair (no step in the 30 ms from it more than 12 dB over the sound's
// own), and the sources it does not touch keep their level within 0.5 dB
// through it. A source moved to another pair joins the sources there, so they
// are held against the same render with the moved source silent, wherever it
// is not heard; the moved source alone (the difference of the two) steps no
// more than a switch may on the pair it leaves and on the one it joins, where
// the others' own steps would hide it. Each setting's worst score is printed
// with its margin, and its worst step on each pair.
#include "FactorySoundState.h"
#include "PluginRig.h"
#include "engine/SwitchingSettings.h"
#include "parameters/Parameter.h"
#include "processor/Tessaron.h"
#include "support/SoundMeasures.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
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

// How a switch is moved: a layer's by Expression through the modulation
// matrix, a send effect's by host slot 1, and one no host reaches (the
// editor's alone) on the processor itself, as the editor sets it.
enum class Driver
{
    matrix,
    hostSlot,
    editor
};

// What a switch's test needs besides the setting: its values, and the
// settings that put its stage in the path.
struct PathSwitch
{
    int32_t id;
    const char* name;
    // Its lowest value, as a state names it: the matrix adds to it.
    const char* lowest;
    // The normalised values moved between, each to each other.
    std::vector<float> values;
    // The settings that put the switch's stage in its path: layer 1's, or a
    // global one (named "FX n ..." or "Sound Quality").
    std::vector<std::pair<const char*, const char*>> stage;
    Driver driver = Driver::matrix;
    // Set from the declaration: a switch of every layer at once, not layer 1's alone.
    bool everyLayer = false;
    // Of a move of layer 1's or a return's output pair: the settings that
    // silence the moved source alone, for the render the others are held to.
    std::vector<std::pair<const char*, const char*>> silenced {};
};

// The output pair 0..10 of an Audio Output Number's normalised value.
int pairOf (float y) { return (int) std::lround (y * 10.0f); }

bool isGlobalName (const juce::String& name) { return name.startsWith ("FX ") || name == "Sound Quality"; }

const std::vector<PathSwitch> stagedSwitches {
    { ParameterId::stringEnsemblePhaser,
      "String Ensemble Phaser",
      "off",
      { 0.0f, 1.0f },
      { { "Insert Effect", "String Ensemble" } } },
    { ParameterId::stringEnsembleColor,
      "String Ensemble Color",
      "off",
      { 0.0f, 1.0f },
      { { "Insert Effect", "String Ensemble" }, { "String Ensemble Phaser", "on" } } },
    { ParameterId::stringEnsembleMode,
      "String Ensemble Mode",
      "Light",
      { 0.0f, 1.0f },
      { { "Insert Effect", "String Ensemble" } } },
    { ParameterId::chorusMode,
      "Chorus Mode",
      "Thin",
      { 0.0f, 1.0f },
      { { "Insert Effect", "Chorus" }, { "Chorus Dry/Wet", "0.6" } } },
    { ParameterId::flangerInvert,
      "Flanger Invert",
      "off",
      { 0.0f, 1.0f },
      { { "Insert Effect", "Flanger" }, { "Flanger FX", "0.6" } } },
    { ParameterId::phaserMode, "Phaser Mode", "Single", { 0.0f, 1.0f }, { { "Insert Effect", "Phaser" } } },
    { ParameterId::decimatorQuantize, "Decimator Quantize", "1 bit", { 1.0f, 0.0f, 0.5f }, { { "Insert Effect", "Decimator" } } },
    { ParameterId::decimatorAaMode,
      "Decimator AA Mode",
      "off",
      { 0.0f, 1.0f },
      { { "Insert Effect", "Decimator" }, { "Decimator Frequency", "0.5" } } },
    // Every insert to each other one is the factory timbres' own test; here
    // three, each an insert of another kind, on every pair.
    { ParameterId::insertEffect, "Insert Effect", "None", { 0.0f, 3.0f / 8.0f, 6.0f / 8.0f }, {} },
    { ParameterId::eq, "EQ", "off", { 0.0f, 1.0f }, { { "EQ Low", "0.9" }, { "EQ Hi", "0.1" } } },
    { ParameterId::eqPreComp,
      "EQ Pre Comp",
      "off",
      { 0.0f, 1.0f },
      { { "EQ", "on" }, { "EQ Low", "0.9" }, { "Compression", "on" } } },
    { ParameterId::compression, "Compression", "off", { 0.0f, 1.0f }, { { "Compression Threshold", "0.5" } } },
    { ParameterId::compressionRatio,
      "Compression Ratio",
      "1:10",
      { 0.0f, 0.5f, 1.0f },
      { { "Compression", "on" }, { "Compression Threshold", "0.5" } } },
    { ParameterId::filterType, "Filter Type", "HP", { 0.0f, 0.5f, 1.0f }, {} },
    { ParameterId::vcaSource, "VCA Source", "LFO2xENV2", { 0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f }, {} },
    { ParameterId::vcoSyncMode, "VCO Sync Mode", "off", { 0.0f, 1.0f }, {} },
    { ParameterId::filterMode, "Filter Mode", "SH-101", { 0.0f, 1.0f }, {}, Driver::editor },
    { ParameterId::soundQuality, "Sound Quality", "Normal", { 0.0f, 1.0f }, { { "VCF Resonance", "0.6" } }, Driver::editor },
    { ParameterId::fx1State, "FX 1 State", "off", { 0.0f, 1.0f }, { { "FX1 Send", "0.7" } }, Driver::hostSlot },
    { ParameterId::fx2State, "FX 2 State", "off", { 0.0f, 1.0f }, { { "FX2 Send", "0.7" } }, Driver::hostSlot },
    { ParameterId::fx3State, "FX 3 State", "off", { 0.0f, 1.0f }, { { "FX3 Send", "0.7" } }, Driver::hostSlot },
    { ParameterId::fx1Eq,
      "FX 1 EQ",
      "off",
      { 0.0f, 1.0f },
      { { "FX1 Send", "0.7" }, { "FX 1 State", "on" }, { "FX 1 EQ Low", "0.9" }, { "FX 1 EQ Hi", "0.1" } },
      Driver::hostSlot },
    { ParameterId::fx2Eq,
      "FX 2 EQ",
      "off",
      { 0.0f, 1.0f },
      { { "FX2 Send", "0.7" }, { "FX 2 State", "on" }, { "FX 2 EQ Low", "0.9" }, { "FX 2 EQ Hi", "0.1" } },
      Driver::hostSlot },
    { ParameterId::fx3Eq,
      "FX 3 EQ",
      "off",
      { 0.0f, 1.0f },
      { { "FX3 Send", "0.7" }, { "FX 3 State", "on" }, { "FX 3 EQ Low", "0.9" }, { "FX 3 EQ Hi", "0.1" } },
      Driver::hostSlot },
    { ParameterId::fx2FeedbackType,
      "FX 2 Feedback Type",
      "Off",
      { 0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f },
      { { "FX2 Send", "0.7" },
        { "FX 2 State", "on" },
        { "FX 2 Feedback", "0.7" },
        { "FX 2 Delay Time", "0.01" },
        { "FX 2 Feedback Cutoff", "0.4" },
        { "FX 2 Feedback Reso", "0.7" } },
      Driver::hostSlot },
    { ParameterId::fx3Mode,
      "FX 3 Mode",
      "0.0",
      { 0.0f, 1.0f },
      { { "FX3 Send", "0.7" }, { "FX 3 State", "on" } },
      Driver::hostSlot },
    // Layer 1, without sends so that the returns do not hear whether it
    // sounds, among pairs 1, 6 and 8, where layers sound; each return between
    // its own pair and those of layers.
    { ParameterId::audioOutputNumber,
      "Audio Output Number",
      "1",
      { 0.0f, 0.5f, 0.7f },
      { { "FX1 Send", "0" }, { "FX2 Send", "0" }, { "FX3 Send", "0" } },
      Driver::editor,
      false,
      { { "Enabled", "false" } } },
    { ParameterId::fx1AudioOutputNumber,
      "FX 1 Audio Output Number",
      "9",
      { 0.8f, 0.5f, 0.1f },
      { { "FX1 Send", "0.7" }, { "FX 1 State", "on" } },
      Driver::editor,
      false,
      { { "FX 1 Fader", "0" } } },
    { ParameterId::fx2AudioOutputNumber,
      "FX 2 Audio Output Number",
      "10",
      { 0.9f, 0.3f },
      { { "FX2 Send", "0.7" }, { "FX 2 State", "on" }, { "FX 2 Feedback", "0.5" }, { "FX 2 Delay Time", "0.05" } },
      Driver::editor,
      false,
      { { "FX 2 Fader", "0" } } },
    { ParameterId::fx3AudioOutputNumber,
      "FX 3 Audio Output Number",
      "11",
      { 1.0f, 0.4f },
      { { "FX3 Send", "0.7" }, { "FX 3 State", "on" } },
      Driver::editor,
      false,
      { { "FX 3 Fader", "0" } } },
};

// The table of switch tests: every setting the engine declares a switch, in
// its order, with its staging here; one with none fails its own test.
std::vector<PathSwitch> declaredSwitches()
{
    std::vector<PathSwitch> table;
    for (const auto& declared : switchingSettings)
    {
        const auto staged = std::find_if (stagedSwitches.begin(), stagedSwitches.end(),
                                          [&] (const PathSwitch& s) { return s.id == declared.id; });
        PathSwitch s = staged != stagedSwitches.end() ? *staged : PathSwitch { declared.id, nullptr, "", {}, {} };
        s.everyLayer = ! ParameterGroups::layerTemplate.contains (declared.id) && declared.dip == SwitchDip::voices;
        table.push_back (s);
    }
    return table;
}

void PrintTo (const PathSwitch& s, std::ostream* os) { *os << (s.name != nullptr ? s.name : "an unstaged switch"); }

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

juce::String layerOneName (const juce::String& name) { return isGlobalName (name) ? name : "Layer 1 " + name; }

// The timbre on layer 1 with the switch's stage in its path, each source on
// its own output pair, the switch at its first value and, for a layer's,
// moved by Expression through the matrix by its whole range; a send's in host slot 1.
juce::XmlElement switchableState (const juce::File& timbre, const PathSwitch& s, bool silent)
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
        setValue (*sound, layerOneName (name), value);
    if (silent)
        for (const auto& [name, value] : s.silenced)
            setValue (*sound, layerOneName (name), value);
    // The other layers hold the chord on their initial sound.
    for (int L = 2; L <= 8; ++L)
        setValue (*sound, "Layer " + juce::String (L) + " Enabled", "true");
    if (s.driver != Driver::matrix)
    {
        setValue (*sound, layerOneName (s.name), s.lowest);
        if (s.driver == Driver::hostSlot)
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
    // A moved source's own worst step on the pair it leaves and the one it joins.
    std::array<double, 2> worstMovedDb { -1.0e9, -1.0e9 };
    std::array<double, numPairs> worstOnPair = [] {
        std::array<double, numPairs> w;
        w.fill (-1.0e9);
        return w;
    }();
};

// One switch made: what it was, its sample, and the values it went between.
struct Move
{
    juce::String what;
    int at;
    float from, to;
};
using Moves = std::vector<Move>;

// What a switch is heard through: the shipped plug-in through its VST entry,
// or, for a setting only the editor reaches, the processor itself.
class Instrument
{
public:
    Instrument (const juce::XmlElement& state, const PathSwitch& s)
    {
        if (s.driver != Driver::editor)
        {
            plugin = loadMorvanta();
            if (plugin == nullptr)
                return;
            restoreState (*plugin, state);
            plugin->prepare (rate, blockSize);
            return;
        }
        processor = std::make_unique<Tessaron>();
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (state, chunk);
        processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
        processor->prepareToPlay (rate, blockSize);
        edited = processor->parameterManager.findParameterByName (layerOneName (s.name));
        EXPECT_NE (edited, nullptr) << s.name;
    }
    bool ready() const { return plugin != nullptr || edited != nullptr; }

    juce::AudioBuffer<float> run (int n, const juce::MidiBuffer& midi)
    {
        if (plugin != nullptr)
            return pluginrig::run (*plugin, n, midi);
        juce::AudioBuffer<float> out (2 * numPairs, n);
        out.clear();
        auto events = midi;
        processor->processBlock (out, events);
        return out;
    }
    // A host's slot 1, or the editor's control.
    void set (float y)
    {
        if (plugin != nullptr)
            plugin->setParameter (0, y);
        else
            edited->setNormalisedValue (y, true);
    }

private:
    std::unique_ptr<HostedVstPlugin> plugin;
    std::unique_ptr<Tessaron> processor;
    Parameter* edited = nullptr;
};

// One timbre: the chord struck, then the switch moved each value to each
// other (or, for the reference, left alone), each held long enough for its
// sound to settle; every pair kept.
Take render (const juce::File& timbre, const PathSwitch& s, bool switching, Moves& moves, bool silent = false)
{
    Take take;
    Instrument instrument (switchableState (timbre, s, silent), s);
    if (! instrument.ready())
        return take;
    const auto play = [&] (double seconds, const juce::MidiBuffer& midi) {
        const int total = (int) (seconds * rate);
        for (int done = 0; done < total; done += blockSize)
        {
            const int n = juce::jmin (blockSize, total - done);
            juce::MidiBuffer block;
            block.addEvents (midi, done, n, -done);
            const auto out = instrument.run (n, block);
            for (int c = 0; c < 2 * numPairs; ++c)
                take.channels[(size_t) c].insert (take.channels[(size_t) c].end(), out.getReadPointer (c),
                                                  out.getReadPointer (c) + n);
        }
    };
    const auto valueAt = [&] (int k) { return s.values[(size_t) k]; };
    const auto expression = [&] (int k) {
        return juce::MidiMessage::controllerEvent (1, 11, (int) std::lround (valueAt (k) * 127.0f));
    };
    const bool byMatrix = s.driver == Driver::matrix;
    if (byMatrix)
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
        if (! byMatrix)
            play ((double) offset / rate, {});
        else if (switching)
            midi.addEvent (expression (order[k]), offset);
        const int at = take.size() + (byMatrix ? offset : 0);
        if (! byMatrix && switching)
            instrument.set (valueAt (order[k]));
        for (int key : chord)
        {
            midi.addEvent (juce::MidiMessage::noteOff (1, key), offset + restrike);
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), offset + restrike);
        }
        moves.push_back ({ timbre.getFileNameWithoutExtension() + ": " + juce::String (valueAt (order[k - 1]), 2) + " -> "
                               + juce::String (valueAt (order[k]), 2),
                           at, valueAt (order[k - 1]), valueAt (order[k]) });
        play (held, midi);
    }
    return take;
}

// A moved source alone on a pair around its move at `at`: the take less the
// render without it, from 0.1 s before to 0.2 s after, the move at `before`.
struct Alone
{
    static constexpr double seconds = 0.1;
    const int before = (int) (seconds * rate);
    std::array<std::vector<float>, 2> channels;

    Alone (const Take& take, const Take& without, int pair, int at)
    {
        const int from = at - before, to = std::min (at + 2 * before, take.size());
        for (int c = 0; c < 2; ++c)
        {
            const auto& with = take.channels[(size_t) (2 * pair + c)];
            const auto& other = without.channels[(size_t) (2 * pair + c)];
            for (int i = from; i < to; ++i)
                channels[(size_t) c].push_back (with[(size_t) i] - other[(size_t) i]);
        }
    }
};

// The moved source's own step at its move, on the pair it leaves (against its
// steps there before) and on the one it joins (against its steps there once
// settled): each no more than a switch's, where a source that came or went at
// once stepped by its whole level.
void checkMovedSource (const Take& take, const Take& without, const PathSwitch& s, const Move& move, Score& score)
{
    const int pairs[2] = { pairOf (move.from), pairOf (move.to) };
    for (int side = 0; side < 2; ++side)
    {
        const Alone alone (take, without, pairs[side], move.at);
        const auto m = sm::measureChange (alone.channels[0].data(), alone.channels[1].data(), (int) alone.channels[0].size(),
                                          alone.before, rate, span, settledAfter);
        // Heard there before the move, or after it.
        if (side == 0 ? ! m.sounded : m.afterDbfs < -100.0)
            continue;
        const bool click = m.stepOverUsualDb > clickDb && m.largestStep > sm::inaudibleStep;
        EXPECT_FALSE (click) << s.name << ", " << move.what << ": the moved source clicks on the pair it "
                             << (side == 0 ? "leaves, " : "joins, ") << pairs[side] + 1 << ", " << m.stepOverUsualDb << " dB";
        score.clicks += click ? 1 : 0;
        score.worstMovedDb[(size_t) side] = std::max (score.worstMovedDb[(size_t) side], m.stepOverUsualDb);
    }
}

// Every pair through each switch; the layers it does not touch against the
// same render with no switch. A moved source is heard on its old pair until
// the dip's bottom and on its new one from there: elsewhere every pair is held
// against the same moves with the source silent.
void switchOver (const juce::File& timbre, const PathSwitch& s, Score& score)
{
    Moves moves, unmoved;
    const bool moving = switchDipOf (s.id) == SwitchDip::output;
    const Take take = render (timbre, s, true, moves);
    const Take reference = render (timbre, s, moving, unmoved, moving);
    ASSERT_EQ (take.size(), reference.size());
    const int piece = (int) (0.003 * rate), bottom = (int) (0.005 * rate), aside = (int) (0.0005 * rate);
    for (const auto& [what, at, fromValue, toValue] : moves)
    {
        const int from = pairOf (fromValue), to = pairOf (toValue);
        bool sounded = false;
        for (int pair = 0; pair < numPairs; ++pair)
        {
            const auto& l = take.channels[(size_t) (2 * pair)];
            const auto& r = take.channels[(size_t) (2 * pair + 1)];
            const auto m = sm::measureChange (l.data(), r.data(), take.size(), at, rate, span, settledAfter);
            if (! m.sounded)
                continue;
            // Layer 1 (or every layer) and the returns are switched, or the
            // moved source's two pairs; the other layers only keep playing.
            const bool switched = moving ? pair == from || pair == to : pair == 0 || pair >= 8 || s.everyLayer;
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
            score.worstOnPair[(size_t) pair] = std::max (score.worstOnPair[(size_t) pair], m.stepOverUsualDb);
            if (switched && ! moving)
                continue;
            // The untouched sources' level through the dips (15 ms at most, in
            // 3 ms pieces) against their level unswitched, or without the moved source.
            const auto& refL = reference.channels[(size_t) (2 * pair)];
            const auto& refR = reference.channels[(size_t) (2 * pair + 1)];
            for (int start = at; start < at + 5 * piece; start += piece)
            {
                const bool heardThere =
                    (pair == from && start < at + bottom + aside) || (pair == to && start + piece > at + bottom - aside);
                if (moving && heardThere)
                    continue;
                const double was = rms (refL, refR, start, start + piece), through = rms (l, r, start, start + piece);
                if (was < 1.0e-4)
                    continue;
                const double changeDb = 20.0 * std::log10 (std::max (through, 1.0e-12) / was);
                const bool dipped = std::abs (changeDb) > levelDb;
                EXPECT_FALSE (dipped) << s.name << ", " << what << ": pair " << pair + 1 << " moves by " << changeDb << " dB";
                score.levelFaults += dipped ? 1 : 0;
                ++score.untouched;
                score.worstLevelDb = std::max (score.worstLevelDb, std::abs (changeDb));
            }
        }
        score.sounding += sounded ? 1 : 0;
        if (moving)
            checkMovedSource (take, reference, s, { what, at, fromValue, toValue }, score);
    }
}

// Every third timbre, a third of them in each share, so the shares run side by side.
constexpr int numShares = 3;
class PathSwitchSound : public ::testing::TestWithParam<std::tuple<PathSwitch, int>>
{};

TEST_P (PathSwitchSound, SwitchedOverAChordWithoutClickOnAnyPair)
{
    const auto& [s, share] = GetParam();
    ASSERT_NE (s.name, nullptr) << "setting " << s.id << " is declared a switch, and this table does not know its stage";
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
    juce::String byPair;
    for (int pair = 0; pair < numPairs; ++pair)
        if (score.worstOnPair[(size_t) pair] > -1.0e8)
            byPair << " " << (pair + 1) << ":" << juce::String (score.worstOnPair[(size_t) pair], 1);
    if (score.worstMovedDb[0] > -1.0e8 || score.worstMovedDb[1] > -1.0e8)
        byPair << "; the moved source's own worst step on the pair it leaves " << juce::String (score.worstMovedDb[0], 1)
               << " dB, on the one it joins " << juce::String (score.worstMovedDb[1], 1) << " dB";
    std::printf ("%s (share %d): %d of %d switches over %.0f dB, worst %+.1f dB (a step of %.3f), margin %.1f dB; "
                 "%d pieces of untouched sources moved at most %.2f dB; worst on each pair:%s\n",
                 s.name, share, score.clicks, score.sounding, clickDb, score.worstDb, score.worstStep, clickDb - score.worstDb,
                 score.untouched, score.worstLevelDb, byPair.toRawUTF8());
}

INSTANTIATE_TEST_SUITE_P (Settings, PathSwitchSound,
                          ::testing::Combine (::testing::ValuesIn (declaredSwitches()), ::testing::Range (0, numShares)),
                          [] (const auto& each) {
                              const auto& s = std::get<0> (each.param);
                              const auto name = s.name != nullptr ? juce::String (s.name) : "Setting" + juce::String (s.id);
                              return name.removeCharacters (" /").toStdString() + "_" + std::to_string (std::get<1> (each.param));
                          });

// A send effect switched off while a layer plays into it: the layer's send
// glides out before the effect stops taking it, so the effect's input never
// steps, which its return would play out (a delay with no feedback and a
// chorus pass their input on as it came). No sample step of the return, from
// the switch until it has ended, stands 6 dB over its steps of the 10 ms
// before, unless it is too small to hear: a return fading out has no step
// of its own larger than those just before it.
TEST (SendSwitchedOff, ItsReturnEndsWithoutAStep)
{
    constexpr double endStepDb = 6.0;
    for (const int effect : { 2, 3 })
    {
        const juce::String fx = "FX " + juce::String (effect);
        juce::StringPairArray sound, other;
        // A low-passed saw, smooth enough that a step would stand out of it.
        sound.set ("Master Volume", "1.0");
        sound.set ("Layer 1 VCF Frequency", "0.3");
        sound.set ("Layer 1 Volume", "1.0");
        sound.set (fx + " Fader", "1.0");
        sound.set ("Layer 1 FX" + juce::String (effect) + " Send", "1.0");
        sound.set (fx + " State", "on");
        sound.set ("FX 2 Feedback", "0");
        other.set ("Layer 1 Audio Output Number", "1");
        other.set (fx + " Audio Output Number", juce::String (8 + effect));
        auto state = makeState (sound, other);
        addHostMap (state, { fx + " State" });
        auto plugin = loadMorvanta();
        ASSERT_NE (plugin, nullptr);
        restoreState (*plugin, state);
        plugin->prepare (rate, blockSize);
        std::vector<float> channels[2];
        const auto play = [&] (double seconds, const juce::MidiBuffer& midi) {
            const int total = (int) (seconds * rate);
            for (int done = 0; done < total; done += blockSize)
            {
                juce::MidiBuffer block;
                block.addEvents (midi, done, blockSize, -done);
                const auto out = run (*plugin, blockSize, block);
                for (int c = 0; c < 2; ++c)
                    channels[c].insert (channels[c].end(), out.getReadPointer (2 * (7 + effect) + c),
                                        out.getReadPointer (2 * (7 + effect) + c) + blockSize);
            }
        };
        const auto peakOf = [&] (int from, int to) {
            float m = 0.0f;
            for (int i = from; i < to; ++i)
                m = std::max ({ m, std::abs (channels[0][(size_t) i]), std::abs (channels[1][(size_t) i]) });
            return m;
        };
        juce::MidiBuffer chordOn;
        for (int key : { 48, 55 })
            chordOn.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
        play (0.5, chordOn);
        const int at = (int) channels[0].size();
        ASSERT_GT (peakOf (at - (int) (0.1 * rate), at), 0.03f) << fx << " does not sound before its switch";
        plugin->setParameter (0, 0.0f);
        play (3.0, {});

        const auto stepAt = [&] (int i) {
            return std::max (std::abs (channels[0][(size_t) i] - channels[0][(size_t) i - 1]),
                             std::abs (channels[1][(size_t) i] - channels[1][(size_t) i - 1]));
        };
        const int usualSpan = (int) (0.01 * rate);
        double worstDb = -1.0e9;
        for (int i = at + 1; i < (int) channels[0].size(); ++i)
        {
            const float step = stepAt (i);
            if (step <= (float) sm::inaudibleStep)
                continue;
            float usual = 0.0f;
            for (int j = i - usualSpan; j < i; ++j)
                usual = std::max (usual, stepAt (j));
            const double overDb = 20.0 * std::log10 ((double) step / std::max ((double) usual, 1.0e-12));
            worstDb = std::max (worstDb, overDb);
            EXPECT_LE (overDb, endStepDb) << fx << ": its return steps by " << step << " " << (i - at) * 1000.0 / rate
                                          << " ms after it was switched off";
            if (overDb > endStepDb)
                break;
        }
        EXPECT_LT (peakOf ((int) channels[0].size() - blockSize, (int) channels[0].size()), 1.0e-4f)
            << fx << " still sounds 3 s after it was switched off";
        std::printf ("%s switched off: its return's worst step above the inaudible stands %+.1f dB over its own\n",
                     fx.toRawUTF8(), worstDb);
    }
}

// A stage known here for a setting the engine does not declare a switch: the
// engine takes it at once, and the table above leaves it out.
TEST (PathSwitchTable, EveryStagedSwitchIsDeclared)
{
    for (const auto& s : stagedSwitches)
        EXPECT_NE (switchDipOf (s.id), SwitchDip::none) << s.name << " switches a path, and the engine does not declare it";
}
} // namespace
