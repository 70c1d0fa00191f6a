#include "parameters/ParameterDisplayText.h"
#include "parameters/NumberText.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterManager.h"
#include <cmath>

// Each law is computed in the precision the audio code uses for the same
// value (mostly single, a few in double), so the text matches what is heard
// down to the last printed digit.
namespace
{
juce::String fix (double x, int decimals)
{
    if (std::abs (x) >= 1.0e20)
        return NumberText::formatSignificant (x, 9);
    return NumberText::formatFixed (x, decimals);
}

juce::String integer (double x) { return juce::String (NumberText::truncateToInt (x)); }

juce::String faderText (float v)
{
    const float a = (v - 1.2283115f) * -11.495892f;
    const double g = (double) (v * 31.555044f) / ((double) a * (double) a + 1.0);
    const double dB = g > 0.0 ? 20.0 * std::log10 (g) : -320.0;
    return fix (dB, 1) + " dB";
}

juce::String eqGainText (float v)
{
    const float p = 48.0f * v - 24.0f;
    return (v > 0.5f ? "+" : "") + fix (p, 1) + " dB";
}

juce::String eqFrequencyText (float v) { return integer (v / (10.0f - 9.0f * v) * 9900.0f + 100.0f) + " Hz"; }

juce::String slowRateText (float v)
{
    const double x = v;
    return fix (std::exp (7.367528706904771 * x) * 0.01263019463426548 - 0.00263019462995602, 2) + " Hz";
}

juce::String percentText (float v) { return integer (100.0f * v) + " %"; }

juce::String decimalPercentText (float v) { return fix (100.0f * v, 1) + " %"; }

juce::String panText (float v) { return integer (200.0f * v - 100.0f) + " %"; }

juce::String halftonesText (float x) { return fix (x, 2) + " halftones"; }

juce::String envelopeTimeText (double seconds)
{
    return seconds >= 1.0 ? fix (seconds, 1) + " s" : integer (1000.0 * seconds) + " ms";
}

juce::String splitText (int a, const char* suffix) { return juce::String (100 - a) + "/" + juce::String (a) + suffix; }

int nearest (float v) { return (int) std::floor (100.0f * v + 0.5f); }

// The reverb's derived values (seconds and hertz) as functions of the knob.
float earlySizeSeconds (float v)
{
    const float diffuserRatio13 = std::pow (0.9448743126826654f, 13.0f);
    return diffuserRatio13 / (8.175799f * std::exp2 ((1.0f - v) * 50.0f / 12.0f));
}

float lateSizeSeconds (float v) { return 1.0f / (8.175799f * std::exp2 (((1.0f - v) * 50.0f - 10.0f) / 12.0f)); }

float dampingFrequency (float v) { return (std::exp (4.3651347f * v) * 0.0106747355f - 0.0096747354f) * 20000.0f; }

juce::String metresText (float seconds) { return fix (340.3 * (double) seconds, 1) + " m"; }

bool isPercentTemplate (int t)
{
    switch (t)
    {
        case 25:
        case 29:
        case 35:
        case 36:
        case 37:
        case 39:
        case 40:
        case 47:
        case 56:
        case 58:
        case 67:
        case 69:
        case 71:
        case 72:
        case 73:
        case 75:
        case 83:
        case 87:
        case 88:
        case 89:
        case 90:
        case 91:
        case 92:
        case 93:
        case 94:
        case 105:
        case 111:
        case 134:
        case 135:
        case 175:
        case 189:
        case 190:
        case 191: return true;
        default: return false;
    }
}
} // namespace

ParameterDisplayText::ParameterDisplayText (const ParameterManager& parameterStore, FrequencyMap decimatorMap)
    : parameters (parameterStore), decimatorFrequency (decimatorMap)
{}

juce::String ParameterDisplayText::getText (int index) const
{
    const auto* parameter = parameters.getParameter (index);
    if (parameter == nullptr)
        return {};

    const float v = parameter->getNormalisedValue();
    juce::String text;

    if (index < 1000 || index > 8191)
        text = globalText (index, v);
    else
        text = layerText (index - index % 1000, index % 1000, v);

    return text.isNotEmpty() ? text : parameter->getTextValue();
}

juce::String ParameterDisplayText::globalText (int index, float v) const
{
    switch (index)
    {
        case 0: return integer (100.0f * v * v) + " %";
        case 192:
        case 199:
        case 206:
        case 255: return panText (v);
        case 193:
        case 200:
        case 207: return faderText (v);
        case 195:
        case 196:
        case 198:
        case 202:
        case 203:
        case 205:
        case 209:
        case 210:
        case 212: return eqGainText (v);
        case 197:
        case 204:
        case 211: return eqFrequencyText (v);
        case 215: return metresText (earlySizeSeconds (v));
        case 216:
        case 219:
        case 222: return decimalPercentText (v);
        case 217:
        case 223: return fix (dampingFrequency (v), 1) + " Hz";
        case 218:
        {
            const float p = 0.3f * std::pow (v, 1.74f);
            return fix (1000.0f * p, 1) + " ms (" + fix (340.3 * (double) p, 1) + " m)";
        }
        case 220: return splitText (nearest (v), " % (Early/Late)");
        case 221: return metresText (lateSizeSeconds (v));
        case 224: return fix (100.0f * (0.99f * v), 1) + " %";
        case 227:
        case 228:
        case 232:
        case 247:
        case 256: return percentText (v);
        case 229: return v >= 1.0f ? fix (v, 1) + " s" : integer (1000.0f * v) + " ms";
        case 231: return integer (15990.0f * v * v + 10.0f) + " Hz";
        case 242:
        case 243: return fix (15.0f * v, 1) + " ms";
        case 244: return fix (std::exp (7.367529f * v) * 0.012630194f - 0.0026301946f, 2) + " Hz";
        case 245: return splitText (nearest (v), " % (Thin/Fat)");
        case 246: return integer (799.0f * v + 1.0f) + " Hz";
        default: return {};
    }
}

juce::String ParameterDisplayText::layerText (int layerBase, int t, float v) const
{
    const double x = v; // for the rules computed in double

    if (isPercentTemplate (t))
        return percentText (v);

    switch (t)
    {
        case 12:
        {
            const double time = 2.0 * std::pow (x, 3.321928094887362);
            if (time < 0.1)
                return fix (1000.0 * time, 2) + " ms";
            if (time < 1.0)
                return integer (1000.0 * time) + " ms";
            return fix (time, 2) + " s";
        }
        case 15: return fix (100.0f * v * v, 1) + " %";
        case 16:
        case 21: return decimalPercentText (v);
        case 17:
        case 66: return halftonesText (48.0f * v);
        case 22:
        case 27: return splitText (NumberText::truncateToInt (100.0f * v), " % (Dry/Wet)");
        case 23: return integer (100.0f * v * v) + " %";
        case 24:
        case 31:
        case 33:
        case 38: return slowRateText (v);
        case 48:
        case 51: return fix (48.0f * v, 1) + " dB";
        case 49: return "-" + fix (48.0f * v, 1) + " dB";
        case 50: return integer (100.0f * v * v * v) + " %";
        case 53:
            if (decimatorFrequency == nullptr)
                return {};
            return fix (44100.0f * (float) decimatorFrequency (x), 2) + " Hz";
        case 55: return slowRateText ((v + 1.0f) * 0.5f);
        case 59:
        {
            const int source = parameters.getIntValue (layerBase + 60);
            return halftonesText ((source == 0 || source == 1 ? 48.0f : 12.0f) * v);
        }
        case 63: return fix (std::exp (5.991464547107984 * x) * 19.999999999999954, 2) + " Hz";
        case 68: return integer (v * 0.5f * 100.0f + 50.0f) + " %";
        case 82: return halftonesText (3.0f * v * v * v + 0.001f);
        case 86:
        {
            const double n = ((0.304 * x + 0.696) * x) * 130.549 + 35.518;
            return fix (1.02197486445 * std::exp2 (n / 12.0), 2) + " Hz";
        }
        case 95: return fix (500.0 * (std::exp (1.38629436111989 * x) - 1.0), 2) + " Hz";
        case 96: return halftonesText (12.0f * v);
        case 97: return halftonesText (24.0f * v);
        case 98: return halftonesText ((v + 1.0f) * 0.5f * v * v * 9.0f);
        case 99: return halftonesText (9.0f * v);
        case 103:
        case 109: return envelopeTimeText (x * 0.7982456140350878 / (1.0 - 0.7719298245614036 * x) * 0.999714285 + 0.001);
        case 104:
        case 106:
        case 110:
        case 112: return envelopeTimeText ((std::exp (2.7725887222397834 * x) - 1.0) * 1.3333333333333324 * 0.9995 + 0.01);
        case 118:
        case 125: return fix (std::exp (3.258840824040285 * x) * 1.5947651006752834 - 1.494765100692059, 2) + " Hz";
        case 173: return halftonesText (4.0f * v - 2.0f);
        case 174: return panText (v);
        case 177: return faderText (v);
        case 181: return "-" + integer (48.0f * v) + " dB";
        case 184:
        case 185:
        case 187: return eqGainText (v);
        case 186: return eqFrequencyText (v);
        default: return {};
    }
}
