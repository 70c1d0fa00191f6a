#pragma once

// Settings by parameter name and value text, applied to an engine harness the
// way the processor applies them; shared by the golden tests.
#include "engine/EngineHarness.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace goldenrig
{
using Settings = std::vector<std::pair<const char*, const char*>>;

// Applies one setting of the table as the processor would.
inline void apply (enginetest::EngineHarness& h, const char* name, const char* text)
{
    const auto* p = enginetest::findParameter (name);
    ASSERT_NE (p, nullptr) << name;
    const int index = p->getIntAttribute ("index");
    const float y = enginetest::normalisedFromText (*p, text);
    const juce::String n (name);
    if (n == "Polyphony Voices")
        h.setPolyphony (0, juce::String (text).getIntValue(), h.layer (0).allocator.unisonCount);
    else if (n == "Unisono Voices")
        h.setPolyphony (0, enginetest::EngineHarness::intDefault (ParameterId::polyphonyVoices, 1, 32),
                        juce::String (text).getIntValue());
    else if (n == "Sound Quality")
        h.get().setSoundQuality ((int) y);
    else if (n == "Retrigger Mode")
        h.get().setRetriggerMode ((int) y);
    else if (n == "Filter Mode")
        h.layer (0).setFilterMode ((int) y);
    else if (index == ParameterId::masterVolume || index >= ParameterId::fx1Paning)
        h.setGlobal (index, y);
    else
        h.setLayer (0, index, y);
}

inline void apply (enginetest::EngineHarness& h, const Settings& settings)
{
    for (const auto& [name, text] : settings)
        apply (h, name, text);
}
} // namespace goldenrig
