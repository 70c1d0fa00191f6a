#include "engine/EngineHarness.h"
#include "parameters/ParameterIds.h"

#include <gtest/gtest.h>

using enginetest::EngineHarness;

// Envelopes re-triggered by an LFO are released with the note, so a voice
// whose VCA follows such an envelope still ends after its release.

TEST (SynthEngineRelease, VoicesWithLfoTriggeredEnvelopesFallSilent)
{
    // VCA on a positive ENV1 or on LFO2 x ENV2, both envelopes re-triggered by an LFO.
    for (const float vcaSource : { 1.0f, 0.0f })
    {
        EngineHarness h;
        h.setPolyphony (0, 8, 1);
        h.setLayer (0, ParameterId::vcaSource, vcaSource);
        h.setLayer (0, ParameterId::env1TriggerSource, 1.0f / 3.0f); // ENV1 from LFO1
        h.setLayer (0, ParameterId::env2TriggerSource, 0.0f); // ENV2 from LFO2
        h.setLayer (0, ParameterId::lfo1Rate, 0.9f);
        h.setLayer (0, ParameterId::lfo2Rate, 0.9f);
        h.setLayer (0, ParameterId::env1Sustain, 1.0f);
        h.setLayer (0, ParameterId::env2Sustain, 1.0f);
        h.noteOn (0, 60);
        h.render (8192);
        EXPECT_GT (EngineHarness::peak (h.pairLeft (0)), 0.01f);
        h.noteOff (0, 60);
        for (int i = 0; i < 30; ++i) // the activity detector needs about 2.45 s
            h.render (4096);
        EXPECT_FALSE (h.layer (0).isActive()) << "VCA source " << vcaSource;
        EXPECT_EQ (EngineHarness::peak (h.pairLeft (0)), 0.0f);
    }
}
