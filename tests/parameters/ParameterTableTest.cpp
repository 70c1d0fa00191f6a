// The shipped parameter table, checked row by row against a table written
// out here by hand: names, types, ranges, items, defaults and the
// automatable flag are what presets, the host state and the skin rely on.
#include "parameters/AnswerParameter.h"
#include "parameters/EnumParameter.h"
#include "parameters/FloatParameter.h"
#include "parameters/IntParameter.h"
#include "parameters/LogicParameter.h"
#include "parameters/NoteParameter.h"
#include "parameters/ParameterManager.h"
#include "parameters/StateParameter.h"
#include "parameters/StringParameter.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
struct Row
{
    int index;
    std::string name;
    std::string type;
    std::string rangeOrItems; // "min..max" for float and int, the item text for enum
    std::string value; // default as written in the table
    bool automatable;
};

const char* const channels = "omni;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16";
const char* const quantize =
    "1 bit;2 bits;3 bits;4 bits;5 bits;6 bits;7 bits;8 bits;9 bits;10 bits;11 bits;12 bits;13 bits;14 bits;15 bits;16 bits;Off";
const char* const noteRates = "32 bar;16 bar;8 bar;4 bar;2 bar;1 bar;1/2 bar;1/4 bar;1/8 bar;1/16 bar;1/32 bar";
const bool yes = true;
const bool no = false;

std::vector<Row> expectedRows()
{
    std::vector<Row> r = {
        { 0, "Master Volume", "float", "0..1", "0.5", yes },
        { 1, "Arpeggio Sync Mode", "enum", "Common Midi Channel;All Together;Each Individual", "Each Individual", no },
        { 2, "Preset Name", "string", "", "Default", no },
        { 3, "Audio Output Number", "int", "1..11", "1", no },
        { 4, "Midi Channel", "enum", channels, "omni", no },
        { 5, "Enabled", "bool", "", "true", yes },
        { 6, "Transpose", "int", "-24..24", "0", no },
        { 7, "Zone Beginning", "note", "", "C-0", no },
        { 8, "Zone End", "note", "", "G-H", no },
        { 9, "Timbre Preset Name", "string", "", "Default", no },
        { 10, "Polyphony Voices", "int", "1..32", "1", no },
        { 11, "Polyphony Mono Mode", "state", "", "off", no },
        { 12, "Portamento Time", "float", "0..1", "0.0", yes },
        { 13, "Portamento Mode", "enum", "Off;On;Auto", "Auto", no },
        { 14, "Unisono Voices", "int", "1..16", "1", no },
        { 15, "Unisono Tune Spread", "float", "0..1", "0.0", yes },
        { 16, "Unisono Pan Spread", "float", "0..1", "0.0", yes },
        { 17, "Unisono Cutoff Spread", "float", "0..1", "0.0", yes },
        { 18, "Insert Effect", "enum", "None;Chorus;Flanger;String Ensemble;Phaser;Vowel Filter;Distortion;Decimator;Tremolo",
          "None", no },
        { 19, "Chorus Speed", "enum", "Slow;Mid;Fast", "Mid", yes },
        { 20, "Chorus Mode", "enum", "Thin;Fat", "Fat", yes },
        { 21, "Chorus Stereo", "float", "0..1", "0.5", yes },
        { 22, "Chorus Dry/Wet", "float", "0..1", "0.5", yes },
        { 23, "Flanger Depth", "float", "0..1", "0.1", yes },
        { 24, "Flanger Rate", "float", "0..1", "0.3", yes },
        { 25, "Flanger Feedback", "float", "0..1", "0.8", yes },
        { 26, "Flanger Invert", "state", "", "off", yes },
        { 27, "Flanger FX", "float", "0..1", "0.5", yes },
        { 28, "String Ensemble Mode", "enum", "Light;Heavy", "Light", yes },
        { 29, "String Ensemble Stereo", "float", "0..1", "0.3", yes },
        { 30, "String Ensemble Phaser", "state", "", "off", yes },
        { 31, "String Ensemble Phaser Rate", "float", "0..1", "0.2", yes },
        { 32, "String Ensemble Color", "state", "", "on", yes },
        { 33, "Phaser Speed", "float", "0..1", "0.2", yes },
        { 34, "Phaser Mode", "enum", "Single;Double", "Single", yes },
        { 35, "Phaser Stereo", "float", "0..1", "0.1", yes },
        { 36, "Phaser Feedback", "float", "0..1", "0.9", yes },
        { 37, "Vowel Resonance", "float", "0..1", "0.5", yes },
        { 38, "Vowel LFO Rate", "float", "0..1", "0.5", yes },
        { 39, "Vowel LFO Depth", "float", "0..1", "0.0", yes },
        { 40, "Vowel Position", "float", "0..1", "0.0", yes },
        { 41, "Vowel 1", "enum", "A;E;I;O;U", "A", no },
        { 42, "Vowel 2", "enum", "A;E;I;O;U", "E", no },
        { 43, "Vowel 3", "enum", "A;E;I;O;U", "I", no },
        { 44, "Vowel 4", "enum", "A;E;I;O;U", "O", no },
        { 45, "Vowel 5", "enum", "A;E;I;O;U", "U", no },
        { 46, "Vowel Vocal Type", "enum", "Robotic;Soprano;Alto;Countertenor;Tenor;Bass", "Robotic", yes },
        { 47, "Distortion Dynamics", "float", "0..1", "1.0", yes },
        { 48, "Distortion Preamp", "float", "0..1", "0.5", yes },
        { 49, "Distortion Threshold", "float", "0..1", "0.5", yes },
        { 50, "Distortion Shape", "float", "0..1", "1.0", yes },
        { 51, "Decimator Preamp", "float", "0..1", "0.0", yes },
        { 52, "Decimator AA Mode", "state", "", "off", yes },
        { 53, "Decimator Frequency", "float", "0..1", "1.0", yes },
        { 54, "Decimator Quantize", "enum", quantize, "Off", yes },
        { 55, "Tremolo Rate", "float", "0..1", "0.0", yes },
        { 56, "Tremolo Depth", "float", "0..1", "0.5", yes },
        { 57, "Tremolo Waveform", "enum", "Sinus;Triangle", "Sinus", yes },
        { 58, "Tremolo Stereo Spread", "float", "0..1", "0.1", yes },
        { 59, "VCO Modulation", "float", "0..1", "0.0", yes },
        { 60, "VCO Modulation Source", "enum", "ENV2;ENV1;LFO2;LFO1", "LFO1", yes },
        { 61, "VCO Tracking", "state", "", "on", yes },
        { 62, "VCO Range", "enum", "16';8';4';2'", "16'", yes },
        { 63, "VCO Frequency", "float", "0..1", "0.25", yes },
        { 64, "VCO Range Filter Affect", "state", "", "on", yes },
        { 65, "VCO Sync Mode", "state", "", "off", yes },
        { 66, "VCO Sync Offset", "float", "0..1", "0.0", yes },
        { 67, "VCO Sync Mix", "float", "0..1", "0.0", yes },
        { 68, "VCO Pulse Width", "float", "0..1", "0.0", yes },
        { 69, "VCO Pulse Modulation", "float", "0..1", "0.0", yes },
        { 70, "VCO Pulse Modulation Source", "enum", "ENV2;ENV1;LFO2;LFO1", "LFO1", yes },
        { 71, "Mixer SQR Volume", "float", "0..1", "0.0", yes },
        { 72, "Mixer SAW Volume", "float", "0..1", "1.0", yes },
        { 73, "Mixer SUB Volume", "float", "0..1", "0.0", yes },
        { 74, "Mixer SUB Wave", "enum", "Pulse 2 Oct;Saw 2 Oct;Sqr 2 Oct;Saw 1 Oct;Sqr 1 Oct", "Pulse 2 Oct", yes },
        { 75, "Mixer Noise Volume", "float", "0..1", "0.0", yes },
        { 76, "Mixer Noise Type", "enum", "Brown;Pink;White", "White", yes },
        { 77, "Mixer SQR Env", "state", "", "off", yes },
        { 78, "Mixer SAW Env", "state", "", "off", yes },
        { 79, "Mixer SUB Env", "state", "", "off", yes },
        { 80, "Mixer NOISE Env", "state", "", "off", yes },
        { 81, "Super Saw", "state", "", "off", yes },
        { 82, "Super Saw Detune", "float", "0..1", "0.0", yes },
        { 83, "Super Saw Amount", "float", "0..1", "0.0", yes },
        { 84, "Filter Type", "enum", "HP;BP;LP", "LP", yes },
        { 85, "Filter Mode", "enum", "SH-101;Normal", "Normal", no },
        { 86, "VCF Frequency", "float", "0..1", "1.0", yes },
        { 87, "VCF ENV1", "float", "0..1", "0.0", yes },
        { 88, "VCF ENV2", "float", "0..1", "0.0", yes },
        { 89, "VCF LFO1", "float", "0..1", "0.0", yes },
        { 90, "VCF LFO2", "float", "0..1", "0.0", yes },
        { 91, "VCF Keyboard", "float", "0..1", "1.0", yes },
        { 92, "VCF Resonance", "float", "0..1", "0.0", yes },
        { 93, "VCF Resonance ENV2", "float", "0..1", "0.0", yes },
        { 94, "VCF Resonance LFO2", "float", "0..1", "0.0", yes },
        { 95, "HPF Frequency", "float", "0..1", "0.0", yes },
        { 96, "Bender VCO", "float", "0..1", "0.192", yes },
        { 97, "Bender VCF", "float", "0..1", "0.0", yes },
        { 98, "Modulation VCO", "float", "0..1", "0.412", yes },
        { 99, "Modulation VCF", "float", "0..1", "0.412", yes },
        { 100, "VCA Source", "enum", "LFO2xENV2;Gate;ENV2;ENV1", "Gate", yes },
    };

    for (const char* env : { "ENV1", "ENV2" })
    {
        const int base = std::string (env) == "ENV1" ? 101 : 107;
        const std::string e (env);
        r.push_back ({ base + 0, e + " Polarity", "enum", "Neg;Pos", "Pos", yes });
        r.push_back ({ base + 1, e + " Trigger Source", "enum", "LFO2;LFO1;Gate;Trigger", "Gate", yes });
        r.push_back ({ base + 2, e + " Attack", "float", "0..1", "0.128", yes });
        r.push_back ({ base + 3, e + " Decay", "float", "0..1", "0.24", yes });
        r.push_back ({ base + 4, e + " Sustain", "float", "0..1", "0.5", yes });
        r.push_back ({ base + 5, e + " Release", "float", "0..1", "0.0", yes });
    }

    for (const char* lfo : { "LFO1", "LFO2" })
    {
        const int base = std::string (lfo) == "LFO1" ? 113 : 120;
        const std::string l (lfo);
        r.push_back ({ base + 0, l + " Waveform", "enum", "Triangle;Sqr;Saw Up;Saw Down;Random;Noise", "Triangle", yes });
        r.push_back ({ base + 1, l + " Reset", "enum", "Trigger;Gate;Arpe;None", "Gate", yes });
        r.push_back ({ base + 2, l + " Sync", "state", "", "off", yes });
        r.push_back ({ base + 3, l + " Mono", "state", "", "off", yes });
        r.push_back ({ base + 4, l + " Keyboard Track", "state", "", "off", yes });
        r.push_back ({ base + 5, l + " Rate", "float", "0..1", "0.512", yes });
        r.push_back ({ base + 6, l + " Note Rate", "enum", noteRates, "1/16 bar", yes });
    }

    std::vector<Row> more = {
        { 127, "Velocity Dynamics Curve", "enum", "Convex3;Convex2;Convex1;Linear;Concave1;Concave2;Concave3", "Linear", no },
        { 128, "Sustain Pedal Enabled", "bool", "", "true", no },
        { 129, "Polyphony Mode", "enum", "Queue;Stack", "Queue", no },
        { 130, "Arpe Preset Name", "string", "", "Default", no },
        { 131, "Arpe Mode", "enum", "Off;Up;Down;UpAndDown;DownAndUp;Random;Manual", "Off", yes },
        { 132, "Arpe Range", "int", "1..4", "1", yes },
        { 133, "Arpe Repeat", "int", "1..4", "1", yes },
        { 134, "Arpe Shuffle", "float", "0.0..0.99", "0.0", yes },
        { 135, "Arpe Gate", "float", "0..1", "0.5", yes },
        { 136, "Arpe Rate Rhythmic Value", "enum", "1/64;1/32;1/16;1/8;1/4;1/2;1", "1/16", yes },
        { 137, "Arpe Rate Rhythmic Scale", "enum", "Triplet;Dotted;Full", "Full", yes },
        { 138, "Arpe Chord Mode", "bool", "", "false", yes },
        { 139, "Arpe Hold Mode", "enum", "Off;Normal;Trigger;Toggle", "Off", yes },
        { 140, "Arpe Length", "int", "1..16", "16", yes },
    };
    r.insert (r.end(), more.begin(), more.end());

    for (int n = 1; n <= 16; ++n)
    {
        r.push_back ({ 140 + n, "Arpe Gate Step " + std::to_string (n), "bool", "", "true", yes });
        r.push_back ({ 156 + n, "Arpe Tie Step " + std::to_string (n), "bool", "", "false", yes });
    }

    more = {
        { 173, "Fine Tune", "float", "0..1", "0.5", yes },
        { 174, "Paning", "float", "0..1", "0.5", yes },
        { 175, "Volume", "float", "0..1", "0.5", yes },
        { 176, "Mute", "bool", "", "false", yes },
        { 177, "Fader", "float", "0..1", "0.8", yes },
        { 178, "Compression", "state", "", "off", yes },
        { 179, "Compression Attack", "enum", "Slow;Mid;Fast", "Mid", yes },
        { 180, "Compression Ratio", "enum", "1:10;1:4;1:2", "1:2", yes },
        { 181, "Compression Threshold", "float", "0..1", "0.25", yes },
        { 182, "EQ", "state", "", "off", yes },
        { 183, "EQ Pre Comp", "state", "", "off", yes },
        { 184, "EQ Low", "float", "0..1", "0.5", yes },
        { 185, "EQ Mid", "float", "0..1", "0.5", yes },
        { 186, "EQ Mid Frq", "float", "0..1", "0.5", yes },
        { 187, "EQ Hi", "float", "0..1", "0.5", yes },
        { 188, "Pre Fader", "state", "", "off", yes },
        { 189, "FX1 Send", "float", "0..1", "0.0", yes },
        { 190, "FX2 Send", "float", "0..1", "0.0", yes },
        { 191, "FX3 Send", "float", "0..1", "0.0", yes },
    };
    r.insert (r.end(), more.begin(), more.end());

    for (int k = 1; k <= 3; ++k)
    {
        const int base = 192 + 7 * (k - 1);
        const std::string fx = "FX " + std::to_string (k);
        r.push_back ({ base + 0, fx + " Paning", "float", "0..1", "0.5", yes });
        r.push_back ({ base + 1, fx + " Fader", "float", "0..1", "0.8", yes });
        r.push_back ({ base + 2, fx + " EQ", "state", "", "off", yes });
        r.push_back ({ base + 3, fx + " EQ Low", "float", "0..1", "0.5", yes });
        r.push_back ({ base + 4, fx + " EQ Mid", "float", "0..1", "0.5", yes });
        r.push_back ({ base + 5, fx + " EQ Mid Frq", "float", "0..1", "0.5", yes });
        r.push_back ({ base + 6, fx + " EQ Hi", "float", "0..1", "0.5", yes });
    }

    more = {
        { 213, "FX 1 Preset Name", "string", "", "Default", no },
        { 214, "FX 1 State", "state", "", "off", yes },
        { 215, "FX 1 Early Size", "float", "0..1", "0.4", yes },
        { 216, "FX 1 Early Diffusion", "float", "0..1", "1.0", yes },
        { 217, "FX 1 Early Attenuation", "float", "0..1", "1.0", yes },
        { 218, "FX 1 Pre Delay", "float", "0..1", "0.2", yes },
        { 219, "FX 1 Modulation", "float", "0..1", "0.1", yes },
        { 220, "FX 1 XFader", "float", "0..1", "0.5", yes },
        { 221, "FX 1 Late Size", "float", "0..1", "0.5", yes },
        { 222, "FX 1 Late Diffusion", "float", "0..1", "1.0", yes },
        { 223, "FX 1 Late Attenuation", "float", "0..1", "0.5", yes },
        { 224, "FX 1 Late Feedback", "float", "0..1", "0.6", yes },
        { 225, "FX 2 Preset Name", "string", "", "Default", no },
        { 226, "FX 2 State", "state", "", "off", yes },
        { 227, "FX 2 Stereo Spread", "float", "0..1", "0.0", yes },
        { 228, "FX 2 Feedback", "float", "0..1", "0.5", yes },
        { 229, "FX 2 Delay Time", "float", "0..1", "0.5", yes },
        { 230, "FX 2 Sync", "state", "", "off", yes },
        { 231, "FX 2 Feedback Cutoff", "float", "0..1", "1.0", yes },
        { 232, "FX 2 Feedback Reso", "float", "0..1", "0.0", yes },
        { 233, "FX 2 Feedback Type", "enum", "Off;LP;BP;HP", "Off", yes },
        { 234, "FX 2 Delay Left Scale", "enum", "Triplet;Dotted;Full", "Full", yes },
        { 235, "FX 2 Delay Time Left Nominator", "int", "1..32", "3", yes },
        { 236, "FX 2 Delay Time Left Denominator", "int", "1..32", "16", yes },
        { 237, "FX 2 Delay Right Scale", "enum", "Triplet;Dotted;Full", "Full", yes },
        { 238, "FX 2 Delay Time Right Nominator", "int", "1..32", "3", yes },
        { 239, "FX 2 Delay Time Right Denominator", "int", "1..32", "16", yes },
        { 240, "FX 2 Delay Time Join Channels", "state", "", "off", yes },
        { 241, "FX 3 State", "state", "", "off", yes },
        { 242, "FX 3 Offset", "float", "0..1", "0.1", yes },
        { 243, "FX 3 Depth", "float", "0..1", "0.4", yes },
        { 244, "FX 3 Rate", "float", "0..1", "0.3", yes },
        { 245, "FX 3 Mode", "float", "0..1", "1.0", yes },
        { 246, "FX 3 Hi Pass", "float", "0..1", "0.0", yes },
        { 247, "FX 3 Stereo", "float", "0..1", "1.0", yes },
        { 248, "FX 1 Audio Output Number", "int", "1..11", "1", no },
        { 249, "FX 2 Audio Output Number", "int", "1..11", "1", no },
        { 250, "FX 3 Audio Output Number", "int", "1..11", "1", no },
        { 251, "Sound Quality", "enum", "Normal;High", "Normal", no },
        { 252, "Retrigger Mode", "enum", "Normal;SH-101", "Normal", no },
        { 253, "Selected Layer", "int", "1..8", "1", no },
        { 254, "Test Sound", "bool", "", "false", no },
        { 255, "Pitch Bend", "float", "-1.0..1.0", "0.0", no },
        { 256, "Mod Wheel", "float", "0..1", "0.0", no },
        { 257, "Voice Volume", "float", "0..1", "1.0", no },
        { 258, "Zone Learn", "int", "0..2", "0", no },
        { 259, "Default Sound Quality", "enum", "Normal;High", "Normal", no },
        { 260, "Default Retrigger Mode", "enum", "Normal;SH-101", "Normal", no },
    };
    r.insert (r.end(), more.begin(), more.end());

    for (int layer = 1; layer <= 8; ++layer)
    {
        r.push_back ({ 260 + layer, "Default Layer " + std::to_string (layer) + " Midi Channel", "enum", channels, "omni", no });
        r.push_back (
            { 268 + layer, "Default Layer " + std::to_string (layer) + " Audio Output Number", "int", "1..11", "1", no });
    }

    for (int k = 1; k <= 3; ++k)
        r.push_back ({ 276 + k, "Default FX " + std::to_string (k) + " Audio Output Number", "int", "1..11", "1", no });

    return r;
}

std::string typeWord (const Parameter* p)
{
    // Most derived classes first.
    if (dynamic_cast<const EnumParameter*> (p) != nullptr)
        return "enum";
    if (dynamic_cast<const NoteParameter*> (p) != nullptr)
        return "note";
    if (dynamic_cast<const IntParameter*> (p) != nullptr)
        return "int";
    if (dynamic_cast<const StateParameter*> (p) != nullptr)
        return "state";
    if (dynamic_cast<const AnswerParameter*> (p) != nullptr)
        return "answer";
    if (dynamic_cast<const LogicParameter*> (p) != nullptr)
        return "logic";
    if (dynamic_cast<const BoolParameter*> (p) != nullptr)
        return "bool";
    if (dynamic_cast<const FloatParameter*> (p) != nullptr)
        return "float";
    if (dynamic_cast<const StringParameter*> (p) != nullptr)
        return "string";
    return "?";
}

class ParameterTable : public ::testing::Test
{
protected:
    void SetUp() override { manager.loadFromResource ("parameters.xml"); }
    ParameterManager manager;
};
} // namespace

TEST_F (ParameterTable, HoldsExactly280ParametersUnderTheApplicationName)
{
    EXPECT_EQ (manager.getApplication(), "Morvanta");
    EXPECT_EQ (manager.getNumParameters(), 280);

    for (int i = 0; i < 280; ++i)
        EXPECT_NE (manager.getParameter (i), nullptr) << i;

    EXPECT_EQ (manager.getParameter (280), nullptr);
    EXPECT_EQ (manager.getParameter (-1), nullptr);
}

TEST_F (ParameterTable, EveryRowMatchesTheHandWrittenTable)
{
    const auto rows = expectedRows();
    ASSERT_EQ (rows.size(), 280u);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.index);
        auto* p = manager.getParameter (row.index);
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (p->getName(), juce::String (row.name));
        EXPECT_EQ (manager.getIndex (row.name), row.index);
        EXPECT_EQ (manager.findParameterByName (row.name), p);
        EXPECT_EQ (typeWord (p), row.type);
        EXPECT_EQ (p->isAutomatable(), row.automatable);

        if (row.type == "float")
        {
            auto* f = dynamic_cast<FloatParameter*> (p);
            ASSERT_NE (f, nullptr);
            const auto range = juce::String (row.rangeOrItems);
            EXPECT_FLOAT_EQ (f->getMinimum(), range.upToFirstOccurrenceOf ("..", false, false).getFloatValue());
            EXPECT_FLOAT_EQ (f->getMaximum(), range.fromFirstOccurrenceOf ("..", false, false).getFloatValue());
            EXPECT_FLOAT_EQ (f->getFloatValue(), std::stof (row.value));
        }
        else if (row.type == "int")
        {
            auto* n = dynamic_cast<IntParameter*> (p);
            ASSERT_NE (n, nullptr);
            const auto range = juce::String (row.rangeOrItems);
            EXPECT_EQ (n->getMinimum(), range.upToFirstOccurrenceOf ("..", false, false).getIntValue());
            EXPECT_EQ (n->getMaximum(), range.fromFirstOccurrenceOf ("..", false, false).getIntValue());
            EXPECT_EQ (p->getTextValue(), juce::String (row.value));
        }
        else if (row.type == "enum")
        {
            auto* e = dynamic_cast<EnumParameter*> (p);
            ASSERT_NE (e, nullptr);
            EXPECT_EQ (e->getItemText(), juce::String (row.rangeOrItems));
            EXPECT_EQ (e->getMinimum(), 0);
            EXPECT_EQ (e->getMaximum(), e->getNumItems() - 1);
            EXPECT_EQ (p->getTextValue(), juce::String (row.value));
        }
        else
        {
            EXPECT_EQ (p->getTextValue(), juce::String (row.value));
        }
    }
}

TEST_F (ParameterTable, SpotValuesAsOtherPartsOfThePluginSeeThem)
{
    EXPECT_EQ (manager.getTextValue (0), "0.500000000");
    EXPECT_EQ (manager.getTextValue (8), "G-H");
    EXPECT_EQ (manager.getIntValue (8), 127);
    EXPECT_EQ (manager.getIntValue (7), 0);
    EXPECT_EQ (manager.getTextValue (255), "0.000000000");
    EXPECT_FLOAT_EQ (manager.getNormalisedValue (255), 0.5f);
    EXPECT_EQ (manager.getTextValue (54), "Off");
    EXPECT_EQ (manager.getIntValue (54), 16);
    EXPECT_EQ (manager.getTextValue (1), "Each Individual");

    // The only template float whose range is not 0..1.
    for (int i = 3; i <= 191; ++i)
    {
        if (auto* f = dynamic_cast<FloatParameter*> (manager.getParameter (i)); f != nullptr && i != 134)
        {
            EXPECT_TRUE (f->getMinimum() == 0.0f && f->getMaximum() == 1.0f) << i;
        }
    }
}
