#include "engine/EngineHarness.h"
#include "parameters/ParameterIds.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using enginetest::EngineHarness;

// A layer steps its alike silent voices once and hands the result on; every
// voice must end where stepping it alone leaves it. Two engines are driven the
// same way, one stepping every silent voice alone, and compared bit for bit.
namespace
{
using Setup = std::function<void (EngineHarness&)>;

// Every field a silent step reads or writes, and what a note played later hears.
std::vector<std::pair<std::string, uint32_t>> stateOf (const SynthVoice& v)
{
    std::vector<std::pair<std::string, uint32_t>> fields;
    const auto add = [&] (const char* name, const auto& value) {
        static_assert (sizeof (value) % 4 == 0);
        uint32_t words[sizeof (value) / 4];
        std::memcpy (words, &value, sizeof (value));
        for (size_t i = 0; i < std::size (words); ++i)
            fields.emplace_back (std::string (name) + "[" + std::to_string (i) + "]", words[i]);
    };
    add ("active/held/key", std::array<int32_t, 3> { v.active, v.held, v.key });
    add ("requests", std::array<int32_t, 6> { v.env1TriggerRequest, v.env2TriggerRequest, v.env1ReleaseRequest,
                                              v.env2ReleaseRequest, v.lfo1RestartRequest, v.lfo2RestartRequest });
    add ("lfo1Phase", v.lfo1Phase);
    add ("lfo2Phase", v.lfo2Phase);
    add ("lfo1Increment", v.lfo1Increment);
    add ("lfo2Increment", v.lfo2Increment);
    add ("lfo1RandomState", v.lfo1RandomState);
    add ("lfo2RandomState", v.lfo2RandomState);
    add ("lfo1RandomValue", v.lfo1RandomValue);
    add ("lfo2RandomValue", v.lfo2RandomValue);
    add ("envelopeStages", std::array<int32_t, 2> { v.env1Stage, v.env2Stage });
    add ("envelopeTargets", std::array<float, 3> { v.gateTarget, v.env1Target, v.env2Target });
    add ("envelopeRates", std::array<float, 3> { v.gateRate, v.env1Rate, v.env2Rate });
    add ("envelopeLevels", std::array<float, 3> { v.gateLevel, v.env1Level, v.env2Level });
    add ("smoothedVco", v.smoothedVco);
    add ("smoothedVcfDepths", v.smoothedVcfDepths);
    add ("smoothedTuning", v.smoothedTuning);
    add ("smoothedBendWheel", v.smoothedBendWheel);
    add ("smoothedSyncOffset", v.smoothedSyncOffset);
    return fields;
}

// Two engines with the same settings and notes, one stepping every silent voice alone.
class EnginePair
{
public:
    EngineHarness grouped, alone;

    EnginePair()
    {
        for (int l = 0; l < SynthEngine::numLayers; ++l)
            alone.layer (l).silentTwins.enabled = false;
    }

    void both (const std::function<void (EngineHarness&)>& action)
    {
        action (grouped);
        action (alone);
    }

    // Renders n samples in both and compares their output and every voice of layer 0.
    void renderAndCompare (int n, const char* when)
    {
        both ([n] (EngineHarness& h) { h.render (n); });
        const auto bytes = sizeof (float) * (size_t) n;
        ASSERT_EQ (0, std::memcmp (grouped.pairLeft (0).data(), alone.pairLeft (0).data(), bytes)) << when;
        ASSERT_EQ (0, std::memcmp (grouped.pairRight (0).data(), alone.pairRight (0).data(), bytes)) << when;
        for (int i = 0; i < SynthLayer::numVoices; ++i)
        {
            const auto a = stateOf (grouped.voice (0, i)), b = stateOf (alone.voice (0, i));
            for (size_t f = 0; f < a.size(); ++f)
                ASSERT_EQ (a[f].second, b[f].second) << when << ": voice " << i << " " << a[f].first;
        }
    }
};

// Settings under which the silent voices' LFOs, envelopes and glides all move,
// and the voices (a bit each) that start apart from the others under them.
struct Setting
{
    const char* name;
    Setup setup;
    uint32_t apart = 0;
};

const Setting settings[] = {
    { "random LFOs starting the envelopes",
      [] (EngineHarness& h) {
          using namespace ParameterId;
          h.setLayer (0, lfo1Waveform, 0.8f); // Random
          h.setLayer (0, lfo2Waveform, 0.8f);
          h.setLayer (0, lfo1Rate, 0.95f);
          h.setLayer (0, lfo2Rate, 0.7f);
          h.setLayer (0, env1TriggerSource, 1.0f / 3.0f); // LFO1
          h.setLayer (0, env2TriggerSource, 0.0f); // LFO2
      } },
    { "synced LFOs restarted by their clocks",
      [] (EngineHarness& h) {
          using namespace ParameterId;
          h.setLayer (0, lfo1Sync, 1.0f);
          h.setLayer (0, lfo1Reset, 2.0f / 3.0f); // Arpe
          h.setLayer (0, lfo1NoteRate, 1.0f); // 1/32 bar
          h.setLayer (0, lfo2Sync, 1.0f);
          h.setLayer (0, lfo2Waveform, 0.8f);
          h.setLayer (0, env1TriggerSource, 1.0f / 3.0f);
      } },
    { "hard sync with its offset gliding",
      [] (EngineHarness& h) {
          using namespace ParameterId;
          h.setLayer (0, vcoSyncMode, 1.0f);
          h.setLayer (0, vcoSyncOffset, 0.4f);
          h.setLayer (0, lfo2Rate, 0.9f);
      } },
    { "mono LFOs",
      [] (EngineHarness& h) {
          using namespace ParameterId;
          h.setLayer (0, lfo1Mono, 1.0f);
          h.setLayer (0, lfo2Mono, 1.0f);
          h.setLayer (0, lfo1Waveform, 0.8f);
          h.setLayer (0, env2TriggerSource, 0.0f);
      } },
    { "LFOs never restarted",
      [] (EngineHarness& h) {
          h.setLayer (0, ParameterId::lfo1Reset, 1.0f); // None
          h.setLayer (0, ParameterId::lfo2Reset, 1.0f);
      } },
    { "voices starting out of step",
      [] (EngineHarness& h) {
          h.setLayer (0, ParameterId::env1TriggerSource, 1.0f / 3.0f);
          h.voice (0, 2).lfo1Phase = 1.0f;
          h.voice (0, 5).lfo2RandomState = AudioRandom (7u, 9u);
          h.voice (0, 6).env1AttackRate *= 0.5f;
      },
      (1u << 2) | (1u << 5) | (1u << 6) },
};

// What happens to the layer between blocks: rates, tempo, clocks, a note, the
// settings the glides follow, a reset, and at last every voice playing.
struct Step
{
    const char* what;
    std::function<void (EngineHarness&)> action;
    int samples;
};

const Step steps[] = {
    { "first block", [] (EngineHarness&) {}, 300 },
    { "a note among alike voices", [] (EngineHarness& h) { h.noteOn (0, 72, 0.8f); }, 250 },
    { "LFO1 rate changed",
      [] (EngineHarness& h) {
          h.setLayer (0, ParameterId::lfo1Rate, 0.3f);
          h.setLayer (0, ParameterId::lfo1NoteRate, 0.9f);
      },
      517 },
    { "tempo changed", [] (EngineHarness& h) { h.get().setTempo (93.0); }, 256 },
    { "fewer voices in use", [] (EngineHarness& h) { h.layer (0).allocator.setVoiceCount (4); }, 200 },
    { "voices back in use", [] (EngineHarness& h) { h.layer (0).allocator.setVoiceCount (8); }, 200 },
    { "arpeggiator step", [] (EngineHarness& h) { h.layer (0).syncLfosToArpeggiator (0.0, 0.37); }, 129 },
    { "one note playing, its pulse width modulated",
      [] (EngineHarness& h) {
          h.noteOn (0, 60, 0.7f);
          h.layer (0).applyNoteModulation (ParameterId::vcoPulseWidth, 0.3f);
      },
      700 },
    { "settings gliding",
      [] (EngineHarness& h) {
          h.setLayer (0, ParameterId::vcfFrequency, 0.35f);
          h.setLayer (0, ParameterId::vcoPulseWidth, 1.0f); // hides the note's offset until lowered
          h.setLayer (0, ParameterId::fineTune, 0.7f);
          h.layer (0).setPitchBend (0.5f);
      },
      333 },
    { "note released", [] (EngineHarness& h) { h.noteOff (0, 60); }, 3000 },
    { "notes reset", [] (EngineHarness& h) { h.allNotesOff(); }, 411 },
    { "pulse width set after the reset", [] (EngineHarness& h) { h.setLayer (0, ParameterId::vcoPulseWidth, 0.2f); }, 300 },
    { "more voices in use", [] (EngineHarness& h) { h.setPolyphony (0, 12); }, 1000 },
    { "every voice playing",
      [] (EngineHarness& h) {
          for (int k = 0; k < 12; ++k)
              h.noteOn (0, 40 + 3 * k, 0.9f);
      },
      2048 },
};
} // namespace

TEST (AlikeSilentVoices, StepAsEachWouldAlone)
{
    for (const auto& [name, setup, apart] : settings)
    {
        SCOPED_TRACE (name);
        EnginePair e;
        e.both ([&] (EngineHarness& h) {
            h.setPolyphony (0, 8);
            h.setLayer (0, ParameterId::vcfFrequency, 0.6f);
            setup (h);
        });
        for (const auto& step : steps)
        {
            e.both (step.action);
            e.renderAndCompare (step.samples, step.what);
            if (::testing::Test::HasFatalFailure())
                return;
            if (&step == &steps[0])
            {
                // Without twins both engines would step every voice alone, and
                // the comparisons above would cover none of the copying.
                const uint32_t twins = e.grouped.layer (0).silentTwins.alikeVoices();
                EXPECT_GE (std::popcount (twins), 2) << "twins 0x" << std::hex << twins;
                EXPECT_EQ (twins & apart, 0u) << "twins 0x" << std::hex << twins;
            }
        }
    }
}
