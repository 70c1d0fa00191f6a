// Display texts of the shipped parameter table: the unit laws, their
// rounding and truncation, the layer copies against the template and the
// parameters that show their plain text value.
#include "parameters/LayerParameterLayout.h"
#include "parameters/ParameterDisplayText.h"
#include "parameters/ParameterManager.h"
#include <gtest/gtest.h>

namespace
{
// The shipped table plus layer 1's and layer 2's copies of the template, as
// the processor builds them.
class DisplayTextFixture : public ::testing::Test
{
protected:
    // Runs before each test, so values set by one test never reach the next. A fatal failure here
    // keeps the test body from running.
    void SetUp() override
    {
        parameters.loadFromResource ("parameters.xml");
        // Stops early when the table did not load, since the tests below use its parameters
        // without checking each one.
        ASSERT_GT (parameters.getNumParameters(), ParameterGroups::settings.last);
        for (int layer = 0; layer < 2; ++layer)
            for (int t = LayerParameterLayout::templateIndices.first; t <= LayerParameterLayout::templateIndices.last; ++t)
            {
                const auto* p = parameters.getParameter (t);
                if (p == nullptr)
                    continue;
                // The clone needs its own index and name because the store refuses duplicates of
                // either. Template t becomes 1000 + t for layer 0 and 2000 + t for layer 1. The
                // store takes ownership of the clone.
                ASSERT_TRUE (parameters.addParameter (p->clone (LayerParameterLayout::indexOfCopy (layer, t),
                                                                LayerParameterLayout::nameOfCopy (layer, p->getName()))));
            }
    }

    // Sets the value silently and returns the text shown for it. The index must exist, as the
    // pointer is not checked, and the value stays set for later calls in the same test.
    juce::String textAt (int index, float normalised)
    {
        parameters.getParameter (index)->setNormalisedValue (normalised, false);
        return texts.getText (index);
    }

    static double halfMap (double x) { return 0.5 * x; }

    ParameterManager parameters;
    // Declared after the store, so the store exists before it is passed in and is destroyed only
    // after this object.
    ParameterDisplayText texts { parameters, &halfMap };
};

// Layer 1's and layer 2's copy of a template parameter.
constexpr int layer1 (int local) { return LayerParameterLayout::indexOfCopy (0, local); }
constexpr int layer2 (int local) { return LayerParameterLayout::indexOfCopy (1, local); }

// One row of the table below: a parameter, the normalised value to set and the exact text
// expected.
struct Case
{
    int index;
    float value; // normalised; below 0 keeps the default
    const char* text;
};
} // namespace

TEST_F (DisplayTextFixture, UnitLawsRoundAndTruncateAsTheSoundDoes)
{
    using namespace ParameterId;
    // Some rows worked out: fx1EqLow runs 48 dB from -24, so 0.75 gives 36 - 24 = +12.0 dB.
    // fx1EqMidFrq spans two decades from 100 Hz, so the middle lies one decade up at 1000 Hz. For
    // chorusDryWet 0.53f is a little below 0.53, so the wet part is cut to 52 and the dry part is
    // the remainder, 48. A delay just under one second is cut to 999 ms, not rounded up to 1000.
    const Case cases[] = {
        { masterVolume, -1, "25 %" }, // default 0.5
        { fx1Fader, 0.8f, "0.0 dB" },
        { fx1Fader, 0.0f, "-320.0 dB" },
        { fx1Fader, 1.0f, "12.0 dB" },
        { fx1EqLow, 0.75f, "+12.0 dB" },
        { fx1EqLow, 0.5f, "0.0 dB" },
        { fx1EqLow, 0.25f, "-12.0 dB" },
        { fx1EqMidFrq, 0.0f, "100 Hz" },
        { fx1EqMidFrq, 0.5f, "1000 Hz" },
        { fx1EqMidFrq, 1.0f, "10000 Hz" },
        { pitchBend, -1, "0 %" },
        { pitchBend, 0.0f, "-100 %" },
        { fx1EarlySize, 0.0f, "1.1 m" },
        { fx1EarlySize, 0.4f, "3.5 m" },
        { fx1EarlySize, 1.0f, "19.9 m" },
        { fx1LateSize, 0.0f, "4.1 m" },
        { fx1LateSize, 0.5f, "17.5 m" },
        { fx1LateSize, 1.0f, "74.2 m" },
        { fx1EarlyAttenuation, 0.0f, "20.0 Hz" },
        { fx1PreDelay, 0.2f, "18.2 ms (6.2 m)" },
        { fx1Xfader, 0.5f, "50/50 % (Early/Late)" },
        { fx1LateFeedback, 1.0f, "99.0 %" },
        { fx2DelayTime, 0.9999999f, "999 ms" },
        { fx2DelayTime, 1.0f, "1.0 s" },
        { fx2FeedbackCutoff, 1.0f, "16000 Hz" },
        { fx3Rate, 0.5f, "0.50 Hz" },
        { fx3Mode, -1, "0/100 % (Thin/Fat)" }, // default 1
        { fx3HiPass, 1.0f, "800 Hz" },
        { layer1 (portamentoTime), 0.5f, "200 ms" },
        { layer1 (portamentoTime), 0.0f, "0.00 ms" },
        { layer1 (portamentoTime), 1.0f, "2.00 s" },
        { layer1 (chorusDryWet), 0.5f, "50/50 % (Dry/Wet)" },
        { layer1 (chorusDryWet), 0.53f, "48/52 % (Dry/Wet)" },
        { layer1 (flangerRate), 0.0f, "0.01 Hz" },
        { layer1 (flangerRate), 0.5f, "0.50 Hz" },
        { layer1 (flangerRate), 1.0f, "20.00 Hz" },
        { layer1 (distortionThreshold), 0.5f, "-24.0 dB" },
        { layer1 (decimatorFrequency), 1.0f, "22050.00 Hz" },
        { layer1 (tremoloRate), 0.0f, "0.50 Hz" },
        { layer1 (tremoloRate), 1.0f, "20.00 Hz" },
        { layer1 (vcoFrequency), 0.0f, "20.00 Hz" },
        { layer1 (vcoFrequency), 1.0f, "8000.00 Hz" },
        { layer1 (vcoPulseWidth), 1.0f, "100 %" },
        { layer1 (vcfFrequency), 0.5f, "194.54 Hz" },
        { layer1 (vcfFrequency), 0.0f, "7.95 Hz" },
        { layer1 (hpfFrequency), 1.0f, "1500.00 Hz" },
        { layer1 (env1Attack), 0.0f, "1 ms" },
        { layer1 (env1Attack), 0.5f, "650 ms" },
        { layer1 (env1Attack), 1.0f, "3.5 s" },
        { layer1 (env1Decay), -1, "1.3 s" },
        { layer1 (env1Decay), 0.1f, "435 ms" },
        { layer1 (env1Decay), 0.5f, "4.0 s" },
        { layer1 (env1Decay), 1.0f, "20.0 s" },
        { layer1 (lfo1Rate), 0.0f, "0.10 Hz" },
        { layer1 (lfo1Rate), 1.0f, "40.00 Hz" },
        { layer1 (fineTune), 0.5f, "0.00 halftones" },
        { layer1 (fineTune), 0.0f, "-2.00 halftones" },
        { layer1 (compressionThreshold), 0.5f, "-24 dB" },
        { layer1 (fx1Send), 0.25f, "25 %" },
        { layer1 (arpeShuffle), 0.5f, "50 %" },
        { layer1 (arpeShuffle), 1.0f, "100 %" }, // Arpe Shuffle: 0..0.99 shows as 0..100 %
        { layer2 (vcfFrequency), 0.5f, "194.54 Hz" }, // every layer copy shows the same law
    };

    // The rows share one store and run in order. A row that relies on the default therefore has to
    // come before any row that sets the same parameter, as with pitchBend and env1Decay.
    for (const auto& c : cases)
    {
        auto* p = parameters.getParameter (c.index);
        ASSERT_NE (p, nullptr) << c.index;
        // A negative value in the row is a marker and is never passed to the parameter.
        if (c.value >= 0)
            p->setNormalisedValue (c.value, false);
        EXPECT_EQ (texts.getText (c.index), c.text) << "index " << c.index << " at " << c.value;
    }
}

TEST_F (DisplayTextFixture, NegativeValuesThatRoundToZeroKeepTheirSign)
{
    // 24v - 24 for a v just below 0.5 prints as minus zero, as the stored
    // text of the old plug-in did.
    EXPECT_EQ (textAt (layer1 (ParameterId::fineTune), 0.499f), "-0.00 halftones");
}

// The same normalised value reads differently depending on a second parameter, the modulation
// source of the same layer.
TEST_F (DisplayTextFixture, VcoModulationRangeFollowsTheLayersOwnSource)
{
    auto* source = parameters.getParameter (layer1 (ParameterId::vcoModulationSource));
    ASSERT_NE (source, nullptr);

    // Sources 0 and 1 give the wide range, 24.00 at the middle, and sources 2 and 3 the narrow
    // one, 6.00. The loop leaves layer 1 at source 3.
    for (int s = 0; s < 4; ++s)
    {
        source->setIntValue (s, false);
        EXPECT_EQ (textAt (layer1 (ParameterId::vcoModulation), 0.5f), s < 2 ? "24.00 halftones" : "6.00 halftones") << s;
    }

    // Layer 2's own source decides for layer 2.
    parameters.getParameter (layer2 (ParameterId::vcoModulationSource))->setIntValue (0, false);
    // Layer 1 would now answer 6.00, so 24.00 can only come from layer 2's own source.
    EXPECT_EQ (textAt (layer2 (ParameterId::vcoModulation), 0.5f), "24.00 halftones");
}

TEST_F (DisplayTextFixture, ParametersWithoutALawShowTheirTextValue)
{
    // The template itself, enumerations, switches, Voice Volume, names.
    using namespace ParameterId;
    // vcfFrequency and portamentoTime are template indices here. Their layer copies show Hz and ms
    // in the table above, while the templates fall back to the plain value.
    const int indices[] = { vcfFrequency, portamentoTime, layer1 (insertEffect), layer1 (enabled), layer1 (audioOutputNumber),
                            voiceVolume,  presetName,     selectedLayer };
    for (int index : indices)
        EXPECT_EQ (texts.getText (index), parameters.getTextValue (index)) << index;

    const auto voiceText = textAt (voiceVolume, 0.5f);
    EXPECT_EQ (voiceText, parameters.getTextValue (voiceVolume));
    // A dot followed by exactly nine characters is the plain fixed-point form; a unit text would
    // not end that way.
    EXPECT_TRUE (voiceText.matchesWildcard ("*.?????????", false)) << voiceText;

    // No parameter: empty text.
    EXPECT_EQ (texts.getText (LayerParameterLayout::allCopies.last + 1), "");
    EXPECT_EQ (texts.getText (LayerParameterLayout::indexOfCopy (2, vcfFrequency)), ""); // layer 3 has no copies here
}

// Without a map the decimator's frequency cannot be worked out, so the plain text value is shown
// instead.
TEST_F (DisplayTextFixture, DecimatorFrequencyNeedsTheEffectsMap)
{
    // Uses the fixture's store but leaves out the map, so the map is the only difference from
    // texts.
    ParameterDisplayText withoutMap (parameters);
    const int frequency = layer1 (ParameterId::decimatorFrequency);
    parameters.getParameter (frequency)->setNormalisedValue (1.0f, false);
    EXPECT_EQ (withoutMap.getText (frequency), parameters.getTextValue (frequency));
}
