// Display texts of the shipped parameter table: the unit laws, their
// rounding and truncation, the layer copies against the template and the
// parameters that show their plain text value.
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
    void SetUp() override
    {
        parameters.loadFromResource ("parameters.xml");
        ASSERT_GT (parameters.getNumParameters(), 279);
        for (int layer = 1; layer <= 2; ++layer)
            for (int t = 3; t <= 191; ++t)
            {
                const auto* p = parameters.getParameter (t);
                if (p == nullptr)
                    continue;
                ASSERT_TRUE (
                    parameters.addParameter (p->clone (1000 * layer + t, "Layer " + juce::String (layer) + " " + p->getName())));
            }
    }

    juce::String textAt (int index, float normalised)
    {
        parameters.getParameter (index)->setNormalisedValue (normalised, false);
        return texts.getText (index);
    }

    static double halfMap (double x) { return 0.5 * x; }

    ParameterManager parameters;
    ParameterDisplayText texts { parameters, &halfMap };
};

struct Case
{
    int index;
    float value; // normalised; below 0 keeps the default
    const char* text;
};
} // namespace

TEST_F (DisplayTextFixture, UnitLawsRoundAndTruncateAsTheSoundDoes)
{
    const Case cases[] = {
        { 0, -1, "25 %" }, // Master Volume default 0.5
        { 193, 0.8f, "0.0 dB" },
        { 193, 0.0f, "-320.0 dB" },
        { 193, 1.0f, "12.0 dB" },
        { 195, 0.75f, "+12.0 dB" },
        { 195, 0.5f, "0.0 dB" },
        { 195, 0.25f, "-12.0 dB" },
        { 197, 0.0f, "100 Hz" },
        { 197, 0.5f, "1000 Hz" },
        { 197, 1.0f, "10000 Hz" },
        { 255, -1, "0 %" },
        { 255, 0.0f, "-100 %" }, // Pitch Bend
        { 215, 0.0f, "1.1 m" },
        { 215, 0.4f, "3.5 m" },
        { 215, 1.0f, "19.9 m" },
        { 221, 0.0f, "4.1 m" },
        { 221, 0.5f, "17.5 m" },
        { 221, 1.0f, "74.2 m" },
        { 217, 0.0f, "20.0 Hz" },
        { 218, 0.2f, "18.2 ms (6.2 m)" },
        { 220, 0.5f, "50/50 % (Early/Late)" },
        { 224, 1.0f, "99.0 %" },
        { 229, 0.9999999f, "999 ms" },
        { 229, 1.0f, "1.0 s" },
        { 231, 1.0f, "16000 Hz" },
        { 244, 0.5f, "0.50 Hz" },
        { 245, -1, "0/100 % (Thin/Fat)" }, // FX 3 Mode default 1
        { 246, 1.0f, "800 Hz" },
        { 1012, 0.5f, "200 ms" },
        { 1012, 0.0f, "0.00 ms" },
        { 1012, 1.0f, "2.00 s" },
        { 1022, 0.5f, "50/50 % (Dry/Wet)" },
        { 1022, 0.53f, "48/52 % (Dry/Wet)" },
        { 1024, 0.0f, "0.01 Hz" },
        { 1024, 0.5f, "0.50 Hz" },
        { 1024, 1.0f, "20.00 Hz" },
        { 1049, 0.5f, "-24.0 dB" },
        { 1053, 1.0f, "22050.00 Hz" },
        { 1055, 0.0f, "0.50 Hz" },
        { 1055, 1.0f, "20.00 Hz" },
        { 1063, 0.0f, "20.00 Hz" },
        { 1063, 1.0f, "8000.00 Hz" },
        { 1068, 1.0f, "100 %" },
        { 1086, 0.5f, "194.54 Hz" },
        { 1086, 0.0f, "7.95 Hz" },
        { 1095, 1.0f, "1500.00 Hz" },
        { 1103, 0.0f, "1 ms" },
        { 1103, 0.5f, "650 ms" },
        { 1103, 1.0f, "3.5 s" },
        { 1104, -1, "1.3 s" },
        { 1104, 0.1f, "435 ms" },
        { 1104, 0.5f, "4.0 s" },
        { 1104, 1.0f, "20.0 s" },
        { 1118, 0.0f, "0.10 Hz" },
        { 1118, 1.0f, "40.00 Hz" },
        { 1173, 0.5f, "0.00 halftones" },
        { 1173, 0.0f, "-2.00 halftones" },
        { 1181, 0.5f, "-24 dB" },
        { 1189, 0.25f, "25 %" },
        { 1134, 0.5f, "50 %" },
        { 1134, 1.0f, "100 %" }, // Arpe Shuffle: 0..0.99 shows as 0..100 %
        { 2086, 0.5f, "194.54 Hz" }, // every layer copy shows the same law
    };

    for (const auto& c : cases)
    {
        auto* p = parameters.getParameter (c.index);
        ASSERT_NE (p, nullptr) << c.index;
        if (c.value >= 0)
            p->setNormalisedValue (c.value, false);
        EXPECT_EQ (texts.getText (c.index), c.text) << "index " << c.index << " at " << c.value;
    }
}

TEST_F (DisplayTextFixture, NegativeValuesThatRoundToZeroKeepTheirSign)
{
    // 24v - 24 for a v just below 0.5 prints as minus zero, as the stored
    // text of the old plug-in did.
    EXPECT_EQ (textAt (1173, 0.499f), "-0.00 halftones");
}

TEST_F (DisplayTextFixture, VcoModulationRangeFollowsTheLayersOwnSource)
{
    auto* source = parameters.getParameter (1060);
    ASSERT_NE (source, nullptr);

    for (int s = 0; s < 4; ++s)
    {
        source->setIntValue (s, false);
        EXPECT_EQ (textAt (1059, 0.5f), s < 2 ? "24.00 halftones" : "6.00 halftones") << s;
    }

    // Layer 2's own source decides for layer 2.
    parameters.getParameter (2060)->setIntValue (0, false);
    EXPECT_EQ (textAt (2059, 0.5f), "24.00 halftones");
}

TEST_F (DisplayTextFixture, ParametersWithoutALawShowTheirTextValue)
{
    // The template itself, enumerations, switches, Voice Volume, names.
    for (int index : { 86, 12, 1018, 1005, 1000 + 3, 257, 2, 253 })
        EXPECT_EQ (texts.getText (index), parameters.getTextValue (index)) << index;

    const auto voiceVolume = textAt (257, 0.5f);
    EXPECT_EQ (voiceVolume, parameters.getTextValue (257));
    EXPECT_TRUE (voiceVolume.matchesWildcard ("*.?????????", false)) << voiceVolume;

    // No parameter: empty text.
    EXPECT_EQ (texts.getText (9999), "");
    EXPECT_EQ (texts.getText (3000 + 86), "");
}

TEST_F (DisplayTextFixture, DecimatorFrequencyNeedsTheEffectsMap)
{
    ParameterDisplayText withoutMap (parameters);
    parameters.getParameter (1053)->setNormalisedValue (1.0f, false);
    EXPECT_EQ (withoutMap.getText (1053), parameters.getTextValue (1053));
}
