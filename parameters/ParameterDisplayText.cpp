/*
 * Turns a parameter's normalised value into text with a unit. getText picks one of two rule
 * tables: globalText for indices outside the layer copies, layerText for those inside, after
 * reducing the index to its template index. A table returns empty text when it has no rule, and
 * getText then falls back on the parameter's own text value. The small helpers above hold the
 * curves that several parameters share. Nothing is cached, so a text reflects the values at the
 * moment of the call.
 */
#include "parameters/ParameterDisplayText.h"
#include "parameters/LayerParameterLayout.h"
#include "parameters/NumberText.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterManager.h"
#include <cmath>

// Each law is computed in the precision the audio code uses for the same
// value (mostly single, a few in double), so the text matches what is heard
// down to the last printed digit.
namespace
{
// Prints with a set number of decimals, but changes to nine significant digits from 1e20 upwards,
// where fixed notation would be a long row of digits.
juce::String fix (double x, int decimals)
{
    if (std::abs (x) >= 1.0e20)
        return NumberText::formatSignificant (x, 9);
    return NumberText::formatFixed (x, decimals);
}

juce::String integer (double x) { return juce::String (NumberText::truncateToInt (x)); }

// The gain is a rational curve of the knob. At v = 1, a is about 2.625, so g = 31.555 / 7.889 = 4,
// which is 12.0 dB. At v = 0 the gain is zero and has no logarithm, so -320 dB stands in for
// silence.
juce::String faderText (float v)
{
    const float a = (v - 1.2283115f) * -11.495892f;
    const double g = (double) (v * 31.555044f) / ((double) a * (double) a + 1.0);
    const double dB = g > 0.0 ? 20.0 * std::log10 (g) : -320.0;
    return fix (dB, 1) + " dB";
}

// The centre is 0 dB and the ends are 24 dB either way. The plus is added by hand above the centre
// only: v = 0.75 gives "+12.0 dB", v = 0.5 has no sign and v = 0 gives "-24.0 dB".
juce::String eqGainText (float v)
{
    const float p = 48.0f * v - 24.0f;
    return (v > 0.5f ? "+" : "") + fix (p, 1) + " dB";
}

// Runs from 100 Hz to 10000 Hz. The divisor falls from 10 to 1 as v rises, which spreads the low
// frequencies out: the middle of the knob lies at about 1000 Hz, not 5050.
juce::String eqFrequencyText (float v) { return integer (v / (10.0f - 9.0f * v) * 9900.0f + 100.0f) + " Hz"; }

// An exponential with an offset, so that the knob reaches 0.01 Hz at 0, about 0.5 Hz in the middle
// and about 20 Hz at 1. The tremolo rate also uses it, with its knob mapped to the upper half.
juce::String slowRateText (float v)
{
    const double x = v;
    return fix (std::exp (7.367528706904771 * x) * 0.01263019463426548 - 0.00263019462995602, 2) + " Hz";
}

juce::String percentText (float v) { return integer (100.0f * v) + " %"; }

juce::String decimalPercentText (float v) { return fix (100.0f * v, 1) + " %"; }

// Maps 0..1 to -100..100, with 0 at the centre position 0.5.
juce::String panText (float v) { return integer (200.0f * v - 100.0f) + " %"; }

juce::String halftonesText (float x) { return fix (x, 2) + " halftones"; }

// Takes seconds and changes unit at one second: 0.25 becomes "250 ms", 1.5 becomes "1.5 s".
juce::String envelopeTimeText (double seconds)
{
    return seconds >= 1.0 ? fix (seconds, 1) + " s" : integer (1000.0 * seconds) + " ms";
}

// The caller passes the second share and the first is what remains to 100, so the two numbers add
// up to 100: a = 30 prints "70/30".
juce::String splitText (int a, const char* suffix) { return juce::String (100 - a) + "/" + juce::String (a) + suffix; }

// Rounds to the nearest percent instead of cutting: 0.296 gives 30, where truncation gives 29.
int nearest (float v) { return (int) std::floor (100.0f * v + 0.5f); }

// The reverb's derived values (seconds and hertz) as functions of the knob.
float earlySizeSeconds (float v)
{
    // The knob spans 50 twelfths of an octave, and a larger v gives a longer time. As a distance
    // this is about 1.1 m at v = 0 and 19.9 m at v = 1.
    const float diffuserRatio13 = std::pow (0.9448743126826654f, 13.0f);
    return diffuserRatio13 / (8.175799f * std::exp2 ((1.0f - v) * 50.0f / 12.0f));
}

// The same 50-step span as the early size, shifted by 10 steps and without the diffuser factor:
// about 0.012 s at v = 0 and 0.218 s at v = 1, or roughly 4 m and 74 m.
float lateSizeSeconds (float v) { return 1.0f / (8.175799f * std::exp2 (((1.0f - v) * 50.0f - 10.0f) / 12.0f)); }

// Exponential from about 20 Hz at v = 0 to about 16600 Hz at v = 1.
float dampingFrequency (float v) { return (std::exp (4.3651347f * v) * 0.0106747355f - 0.0096747354f) * 20000.0f; }

// The distance sound covers in that time, at 340.3 metres per second.
juce::String metresText (float seconds) { return fix (340.3 * (double) seconds, 1) + " m"; }

// Lists the layer parameters shown as a plain whole percentage. layerText asks here first, so an
// id listed here never reaches a case of its own in that switch.
bool isPercentTemplate (int t)
{
    switch (t)
    {
        case ParameterId::flangerFeedback:
        case ParameterId::stringEnsembleStereo:
        case ParameterId::phaserStereo:
        case ParameterId::phaserFeedback:
        case ParameterId::vowelResonance:
        case ParameterId::vowelLfoDepth:
        case ParameterId::vowelPosition:
        case ParameterId::distortionDynamics:
        case ParameterId::tremoloDepth:
        case ParameterId::tremoloStereoSpread:
        case ParameterId::vcoSyncMix:
        case ParameterId::vcoPulseModulation:
        case ParameterId::mixerSqrVolume:
        case ParameterId::mixerSawVolume:
        case ParameterId::mixerSubVolume:
        case ParameterId::mixerNoiseVolume:
        case ParameterId::superSawAmount:
        case ParameterId::vcfEnv1:
        case ParameterId::vcfEnv2:
        case ParameterId::vcfLfo1:
        case ParameterId::vcfLfo2:
        case ParameterId::vcfKeyboard:
        case ParameterId::vcfResonance:
        case ParameterId::vcfResonanceEnv2:
        case ParameterId::vcfResonanceLfo2:
        case ParameterId::env1Sustain:
        case ParameterId::env2Sustain:
        case ParameterId::arpeShuffle:
        case ParameterId::arpeGate:
        case ParameterId::volume:
        case ParameterId::fx1Send:
        case ParameterId::fx2Send:
        case ParameterId::fx3Send: return true;
        default: return false;
    }
}
} // namespace

// Keeps a reference to the manager, which must therefore outlive this object.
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

    // A negative layer means the index belongs to no layer copy, so the global table decides. A
    // copy is reduced to its template index, which lets one set of cases serve all layers.
    if (const int layer = LayerParameterLayout::layerOfCopy (index); layer < 0)
        text = globalText (index, v);
    else
        text = layerText (layer, LayerParameterLayout::localIndexOf (index), v);

    // Empty text is the tables' signal for "no rule", so a rule must never return it as a real
    // result.
    return text.isNotEmpty() ? text : parameter->getTextValue();
}

juce::String ParameterDisplayText::globalText (int index, float v) const
{
    switch (index)
    {
        // The shown percentage is the square of the knob, so the middle position reads 25 %.
        case ParameterId::masterVolume: return integer (100.0f * v * v) + " %";
        case ParameterId::fx1Paning:
        case ParameterId::fx2Paning:
        case ParameterId::fx3Paning:
        case ParameterId::pitchBend: return panText (v);
        case ParameterId::fx1Fader:
        case ParameterId::fx2Fader:
        case ParameterId::fx3Fader: return faderText (v);
        case ParameterId::fx1EqLow:
        case ParameterId::fx1EqMid:
        case ParameterId::fx1EqHi:
        case ParameterId::fx2EqLow:
        case ParameterId::fx2EqMid:
        case ParameterId::fx2EqHi:
        case ParameterId::fx3EqLow:
        case ParameterId::fx3EqMid:
        case ParameterId::fx3EqHi: return eqGainText (v);
        case ParameterId::fx1EqMidFrq:
        case ParameterId::fx2EqMidFrq:
        case ParameterId::fx3EqMidFrq: return eqFrequencyText (v);
        case ParameterId::fx1EarlySize: return metresText (earlySizeSeconds (v));
        case ParameterId::fx1EarlyDiffusion:
        case ParameterId::fx1Modulation:
        case ParameterId::fx1LateDiffusion: return decimalPercentText (v);
        case ParameterId::fx1EarlyAttenuation:
        case ParameterId::fx1LateAttenuation: return fix (dampingFrequency (v), 1) + " Hz";
        case ParameterId::fx1PreDelay:
        {
            // The knob's power curve ends at 0.3 s. The same delay is printed twice, as time and
            // as distance: v = 1 is 300 ms, or about 102 m.
            const float p = 0.3f * std::pow (v, 1.74f);
            return fix (1000.0f * p, 1) + " ms (" + fix (340.3 * (double) p, 1) + " m)";
        }
        case ParameterId::fx1Xfader: return splitText (nearest (v), " % (Early/Late)");
        case ParameterId::fx1LateSize: return metresText (lateSizeSeconds (v));
        // Full travel is 0.99, so the text stops at 99 % and never shows a loop gain of one.
        case ParameterId::fx1LateFeedback: return fix (100.0f * (0.99f * v), 1) + " %";
        case ParameterId::fx2StereoSpread:
        case ParameterId::fx2Feedback:
        case ParameterId::fx2FeedbackReso:
        case ParameterId::fx3Stereo:
        case ParameterId::modWheel: return percentText (v);
        // The value is taken directly as seconds: 0.25 reads "250 ms" and 1 reads "1.0 s".
        case ParameterId::fx2DelayTime: return v >= 1.0f ? fix (v, 1) + " s" : integer (1000.0f * v) + " ms";
        // Quadratic from 10 Hz to 16000 Hz; v = 0.5 gives 3997.5 + 10, printed as 4007 Hz.
        case ParameterId::fx2FeedbackCutoff: return integer (15990.0f * v * v + 10.0f) + " Hz";
        case ParameterId::fx3Offset:
        case ParameterId::fx3Depth: return fix (15.0f * v, 1) + " ms";
        // Nearly the curve of slowRateText, but computed in single precision with its own
        // constants. Calling that helper instead could change the last printed digit.
        case ParameterId::fx3Rate: return fix (std::exp (7.367529f * v) * 0.012630194f - 0.0026301946f, 2) + " Hz";
        case ParameterId::fx3Mode: return splitText (nearest (v), " % (Thin/Fat)");
        case ParameterId::fx3HiPass: return integer (799.0f * v + 1.0f) + " Hz";
        default: return {};
    }
}

// Here t is the template index. The layer number is needed only where a rule reads a second
// parameter of the same layer.
juce::String ParameterDisplayText::layerText (int layer, int t, float v) const
{
    const double x = v; // for the rules computed in double

    if (isPercentTemplate (t))
        return percentText (v);

    switch (t)
    {
        case ParameterId::portamentoTime:
        {
            // The power curve gives 2 s at the top and about 0.2 s in the middle. Short times keep
            // two decimals in ms, times from 0.1 s are whole ms, and from 1 s the unit is seconds.
            const double time = 2.0 * std::pow (x, 3.321928094887362);
            if (time < 0.1)
                return fix (1000.0 * time, 2) + " ms";
            if (time < 1.0)
                return integer (1000.0 * time) + " ms";
            return fix (time, 2) + " s";
        }
        case ParameterId::unisonoTuneSpread: return fix (100.0f * v * v, 1) + " %";
        case ParameterId::unisonoPanSpread:
        case ParameterId::chorusStereo: return decimalPercentText (v);
        case ParameterId::unisonoCutoffSpread:
        case ParameterId::vcoSyncOffset: return halftonesText (48.0f * v);
        case ParameterId::chorusDryWet:
        // These splits cut the percentage where the reverb and chorus splits in globalText round
        // it, so 0.296 reads "71/29" here.
        case ParameterId::flangerFx: return splitText (NumberText::truncateToInt (100.0f * v), " % (Dry/Wet)");
        case ParameterId::flangerDepth: return integer (100.0f * v * v) + " %";
        case ParameterId::flangerRate:
        case ParameterId::stringEnsemblePhaserRate:
        case ParameterId::phaserSpeed:
        case ParameterId::vowelLfoRate: return slowRateText (v);
        case ParameterId::distortionPreamp:
        case ParameterId::decimatorPreamp: return fix (48.0f * v, 1) + " dB";
        // The knob counts decibels below zero, so the minus is put in front of a positive number:
        // v = 0.25 reads "-12.0 dB".
        case ParameterId::distortionThreshold: return "-" + fix (48.0f * v, 1) + " dB";
        case ParameterId::distortionShape: return integer (100.0f * v * v * v) + " %";
        case ParameterId::decimatorFrequency:
            // Empty text makes getText show the plain value when no map was handed in.
            if (decimatorFrequency == nullptr)
                return {};
            return fix (44100.0f * (float) decimatorFrequency (x), 2) + " Hz";
        // Only the upper half of the shared curve is used, so the range is about 0.5 Hz to 20 Hz.
        case ParameterId::tremoloRate: return slowRateText ((v + 1.0f) * 0.5f);
        case ParameterId::vcoModulation:
        {
            // The depth range depends on the modulation source chosen in the same layer: 48
            // halftones for sources 0 and 1, 12 for the others. At v = 0.5 that is 24 or 6
            // halftones. The text can therefore change although this parameter did not.
            const int source =
                parameters.getIntValue (LayerParameterLayout::indexOfCopy (layer, ParameterId::vcoModulationSource));
            return halftonesText ((source == 0 || source == 1 ? 48.0f : 12.0f) * v);
        }
        // The exponent is the logarithm of 400, so the range is 20 Hz to 8000 Hz.
        case ParameterId::vcoFrequency: return fix (std::exp (5.991464547107984 * x) * 19.999999999999954, 2) + " Hz";
        // The knob covers only the half from 50 % to 100 %.
        case ParameterId::vcoPulseWidth: return integer (v * 0.5f * 100.0f + 50.0f) + " %";
        case ParameterId::superSawDetune: return halftonesText (3.0f * v * v * v + 0.001f);
        case ParameterId::vcfFrequency:
        {
            // n is a pitch in twelfths of an octave, slightly curved over the knob. It runs from
            // 35.518 to 166.067, which is about 8 Hz to 15 kHz.
            const double n = ((0.304 * x + 0.696) * x) * 130.549 + 35.518;
            return fix (1.02197486445 * std::exp2 (n / 12.0), 2) + " Hz";
        }
        // Subtracting one lets the curve start at exactly 0 Hz; it passes about 500 Hz in the
        // middle and ends at about 1500 Hz.
        case ParameterId::hpfFrequency: return fix (500.0 * (std::exp (1.38629436111989 * x) - 1.0), 2) + " Hz";
        case ParameterId::benderVco: return halftonesText (12.0f * v);
        case ParameterId::benderVcf: return halftonesText (24.0f * v);
        case ParameterId::modulationVco: return halftonesText ((v + 1.0f) * 0.5f * v * v * 9.0f);
        case ParameterId::modulationVcf: return halftonesText (9.0f * v);
        case ParameterId::env1Attack:
        case ParameterId::env2Attack:
            // The shrinking divisor stretches the upper end of the knob. The added 0.001 keeps the
            // shortest attack at 1 ms, and x = 1 gives about 3.5 s.
            return envelopeTimeText (x * 0.7982456140350878 / (1.0 - 0.7719298245614036 * x) * 0.999714285 + 0.001);
        case ParameterId::env1Decay:
        case ParameterId::env1Release:
        case ParameterId::env2Decay:
        case ParameterId::env2Release:
            // The exponential grows from 1 to 16, so the time runs from 10 ms to about 20 s, with
            // about 4 s in the middle.
            return envelopeTimeText ((std::exp (2.7725887222397834 * x) - 1.0) * 1.3333333333333324 * 0.9995 + 0.01);
        case ParameterId::lfo1Rate:
        case ParameterId::lfo2Rate:
            // Runs from 0.1 Hz to about 40 Hz.
            return fix (std::exp (3.258840824040285 * x) * 1.5947651006752834 - 1.494765100692059, 2) + " Hz";
        case ParameterId::fineTune: return halftonesText (4.0f * v - 2.0f);
        case ParameterId::paning: return panText (v);
        case ParameterId::fader: return faderText (v);
        case ParameterId::compressionThreshold: return "-" + integer (48.0f * v) + " dB";
        case ParameterId::eqLow:
        case ParameterId::eqMid:
        case ParameterId::eqHi: return eqGainText (v);
        case ParameterId::eqMidFrq: return eqFrequencyText (v);
        default: return {};
    }
}
