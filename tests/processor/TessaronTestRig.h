#pragma once

// A processor driven directly: blocks of MIDI in, the 22 outputs back.
#include "engine/LayerVoiceParams.h"
#include "engine/SynthEngine.h"
#include "engine/SynthLayer.h"
#include "parameters/EventIds.h"
#include "processor/Tessaron.h"
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <cstring>
#include <memory>
#include <string>

namespace tessarontest
{
constexpr double sampleRate = 44100.0;

inline float peak (const juce::AudioBuffer<float>& b, int channel, int start, int end)
{
    float m = 0.0f;
    for (int i = start; i < end; ++i)
        m = juce::jmax (m, std::abs (b.getSample (channel, i)));
    return m;
}

struct Rig
{
    Rig()
    {
        processor = std::make_unique<Tessaron>();
        processor->prepareToPlay (sampleRate, 512);
    }

    // Renders n samples with the given MIDI (positions inside the block).
    juce::AudioBuffer<float> render (int n, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> out (22, n);
        out.clear();
        processor->processBlock (out, midi);
        return out;
    }

    Parameter* parameter (const juce::String& name) const
    {
        auto* p = processor->parameterManager.findParameterByName (name);
        EXPECT_NE (p, nullptr) << name.toStdString();
        return p;
    }

    void setText (const juce::String& name, const juce::String& text)
    {
        if (auto* p = parameter (name))
            p->setTextValue (text, true);
    }

    std::unique_ptr<Tessaron> processor;
};

// Everything the engine keeps of the parameters (each layer's voice settings
// and switches, its inserts' settings, the mixer's gains, the returns) and what the processor's own
// parts keep (note filters, curves, output pairs): the first difference
// between two processors, named; empty when there is none. Only the layers
// whose bits are in layers are compared, with everything that is no layer's.
inline std::string firstSettingDifference (Tessaron& a, Tessaron& b, std::uint32_t layers = SynthEngine::allLayers)
{
    auto& x = *a.getEngine();
    auto& y = *b.getEngine();
    const auto layerText = [] (const char* what, int L) { return std::string (what) + " of layer " + std::to_string (L + 1); };
    for (int L = 0; L < SynthEngine::numLayers; ++L)
    {
        if ((layers & SynthEngine::layerSource (L)) == 0)
            continue;
        if (std::memcmp (&x.getVoiceParams (L), &y.getVoiceParams (L), sizeof (LayerVoiceParams)) != 0)
            return layerText ("voice settings", L);
        const auto& p = x.getLayer (L);
        const auto& q = y.getLayer (L);
        if (p.filterMode != q.filterMode || p.allocator.voiceCount != q.allocator.voiceCount
            || p.allocator.polyphonyMode != q.allocator.polyphonyMode || p.allocator.monoMode != q.allocator.monoMode
            || p.allocator.unisonCount != q.allocator.unisonCount)
            return layerText ("voice allocation", L);
        if (x.getFaderGain (L) != y.getFaderGain (L))
            return layerText ("fader", L);
        for (int e = 0; e < SynthEngine::numSendEffects; ++e)
            if (x.getSendGain (L, e) != y.getSendGain (L, e))
                return layerText (("send " + std::to_string (e + 1)).c_str(), L);
        const auto& f = a.getNoteInput().getNoteFilter (L);
        const auto& g = b.getNoteInput().getNoteFilter (L);
        if (f.getMidiChannel() != g.getMidiChannel() || f.getTranspose() != g.getTranspose() || f.getZoneLow() != g.getZoneLow()
            || f.getZoneHigh() != g.getZoneHigh())
            return layerText ("note filter", L);
        if (a.getVelocityCurves (L).getCurve() != b.getVelocityCurves (L).getCurve())
            return layerText ("velocity curve", L);
        const auto& arpeggiatorA = a.getNoteInput().getArpeggiator (L);
        const auto& arpeggiatorB = b.getNoteInput().getArpeggiator (L);
        if (arpeggiatorA.getActiveMode() != arpeggiatorB.getActiveMode())
            return layerText ("arpeggiator mode", L);
        if (! (arpeggiatorA.getSettings() == arpeggiatorB.getSettings()))
            return layerText ("arpeggiator settings", L);
        if (p.inserts.currentChoice() != q.inserts.currentChoice())
            return layerText ("insert choice", L);
        // Every insert's, as it keeps them, whichever plays.
        for (int choice = 1; choice < LayerInsertRack::numChoices; ++choice)
        {
            const auto s = p.inserts.insertChoices[(size_t) choice]->getSettings();
            const auto t = q.inserts.insertChoices[(size_t) choice]->getSettings();
            for (size_t k = 0; k < InsertSettings::maxValues; ++k)
                if (s.count != t.count || s.values[k] != t.values[k])
                    return layerText (("setting " + std::to_string (k + 1) + " of insert " + std::to_string (choice)).c_str(), L);
        }
    }
    for (int e = 0; e < SynthEngine::numSendEffects; ++e)
        if (x.getReturnFader (e) != y.getReturnFader (e) || x.getReturnPan (e) != y.getReturnPan (e)
            || x.isEffectOn (e) != y.isEffectOn (e))
            return "return " + std::to_string (e + 1);
    if (x.getMasterGain() != y.getMasterGain() || x.getSelectedLayer() != y.getSelectedLayer())
        return "master gain or selected layer";
    for (int source = 0; source < Tessaron::numSources; ++source)
        if (a.getOutputPair (source) != b.getOutputPair (source))
            return "output pair of source " + std::to_string (source + 1);
    return {};
}

inline juce::MidiBuffer noteOnAt (int sample, int key = 69, int channel = 1, int velocity = 100)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) velocity), sample);
    return midi;
}

// A running transport at a fixed tempo, so that the arpeggiators step.
struct RunningPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setPpqPosition (0.0);
        info.setIsPlaying (false);
        return info;
    }
};

// Layers 1 and 2 arpeggiate with their hold on, their keys released again:
// each arpeggiator keeps its key latched. Layer 2 listens on channel 2 unless
// told otherwise; the keys are played on channels 1 and 2.
inline void latchOneKeyPerLayer (Rig& rig, int layer2Channel = 2)
{
    for (auto layer : { "Layer 1", "Layer 2" })
    {
        rig.setText (juce::String (layer) + " Enabled", "true");
        rig.setText (juce::String (layer) + " Arpe Mode", "Up");
        rig.setText (juce::String (layer) + " Arpe Hold Mode", "Normal");
    }
    rig.setText ("Layer 1 Midi Channel", "1");
    rig.setText ("Layer 2 Midi Channel", juce::String (layer2Channel));
    rig.render (16); // the arpeggiators take their mode at their next sample
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 10);
    midi.addEvent (juce::MidiMessage::noteOff (2, 64), 10);
    rig.render (256, midi);
}

// The user's releases of latched notes: the event, the sync mode it meets and
// the notes that layers 1 and 2 keep afterwards.
struct LatchReleaseCase
{
    const char* name;
    int syncMode;
    int event;
    int layer1Notes, layer2Notes;
};
inline constexpr LatchReleaseCase latchReleaseCases[] = {
    { "layer clear", 2, EventId::arpeHoldModeClear, 0, 1 }, // the edited layer only
    { "group clear, no group", 2, EventId::arpeGroupHoldModeClear, 1, 1 },
    { "group clear, all together", 1, EventId::arpeGroupHoldModeClear, 0, 0 },
};

// A running transport under the case's sync mode, one key latched in each of
// layers 1 and 2; the check afterwards stops the transport again.
inline void latchForRelease (Rig& rig, RunningPlayHead& head, const LatchReleaseCase& c)
{
    auto& t = *rig.processor;
    t.setPlayHead (&head);
    t.parameterManager.setIntValue (ParameterId::arpeggioSyncMode, c.syncMode);
    latchOneKeyPerLayer (rig);
    EXPECT_EQ (t.getNoteInput().getArpeggiator (0).getNumNotes(), 1) << c.name;
    EXPECT_EQ (t.getNoteInput().getArpeggiator (1).getNumNotes(), 1) << c.name;
}

inline void expectLatchedNotesLeft (Rig& rig, const LatchReleaseCase& c)
{
    auto& t = *rig.processor;
    EXPECT_EQ (t.getNoteInput().getArpeggiator (0).getNumNotes(), c.layer1Notes) << c.name;
    EXPECT_EQ (t.getNoteInput().getArpeggiator (1).getNumNotes(), c.layer2Notes) << c.name;
    t.setPlayHead (nullptr);
}
} // namespace tessarontest
