// A change of the sound takes one of two paths: made at once (on the audio
// thread, or while no block renders), or kept by another thread for the next
// block's start. Every parameter index, host slot and matrix assign is changed
// each way, on two processors fed the same notes: after each change both keep
// the same settings and render the same next 512 samples, bit for bit.
#include "TessaronTestRig.h"
#include "parameters/LayerParameterLayout.h"
#include "parameters/ParameterIds.h"
#include "parameters/StringParameter.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace tessarontest;

namespace
{
constexpr int samplesAfterChange = 512;
// A value set back is heard in full after the next change, which it precedes.
constexpr int samplesAfterSetBack = 64;

// One change, made the same way on either processor.
struct Step
{
    std::string name;
    std::function<void (Tessaron&)> make;
    // New notes in the block after the change, so that the note sources modulate them.
    bool strikesNotes = false;
    bool setsBack = false;
};

// Each index is set to a value of its own, away from the ends (toggled where
// that leaves the parameter as it was), and then back, so that every change
// is heard against the same sound.
void addSetAndBack (std::vector<Step>& steps, Parameter& p, const std::string& name)
{
    const int i = p.getIndex();
    if (dynamic_cast<StringParameter*> (&p) != nullptr)
    {
        const auto text = p.getTextValue();
        steps.push_back ({ name, [i] (Tessaron& t) { t.parameterManager.setTextValue (i, "Name " + juce::String (i)); } });
        steps.push_back ({ name + " back", [i, text] (Tessaron& t) { t.parameterManager.setTextValue (i, text); }, false, true });
        return;
    }
    const float before = p.getNormalisedValue();
    const auto setValue = [i] (Tessaron& t, float value) {
        t.parameterManager.getParameter (i)->setNormalisedValue (value, true);
    };
    steps.push_back ({ name, [=] (Tessaron& t) {
                          setValue (t, 0.1f + 0.8f * (float) std::fmod (0.37 + 0.618034 * i, 1.0));
                          if (t.parameterManager.getNormalisedValue (i) == before)
                              setValue (t, before < 0.5f ? 1.0f : 0.0f);
                      } });
    steps.push_back ({ name + " back", [=] (Tessaron& t) { setValue (t, before); }, false, true });
}

// Every global and every layer's copy, by index.
std::vector<Step> parameterSteps (Tessaron& t)
{
    std::vector<Step> steps;
    for (int i = 0; i < DeferredChanges::numIndices; ++i)
        if (auto* p = t.parameterManager.getParameter (i); p != nullptr && ! LayerParameterLayout::templateIndices.contains (i))
            addSetAndBack (steps, *p, "index " + std::to_string (i));
    return steps;
}

// Every layer's copies of the given locals.
std::vector<Step> localSteps (Tessaron& t, std::initializer_list<ParameterGroup> locals)
{
    std::vector<Step> steps;
    for (int L = 0; L < LayerParameterLayout::numLayers; ++L)
        for (const auto& run : locals)
            for (int j = run.first; j <= run.last; ++j)
            {
                const int i = LayerParameterLayout::indexOfCopy (L, j);
                addSetAndBack (steps, *t.parameterManager.getParameter (i), "index " + std::to_string (i));
            }
    return steps;
}

// The template, which stands for the edited layer's copies.
std::vector<Step> templateSteps (Tessaron& t)
{
    std::vector<Step> steps;
    for (int j = LayerParameterLayout::templateIndices.first; j <= LayerParameterLayout::templateIndices.last; ++j)
        if (auto* p = t.parameterManager.getParameter (j))
            addSetAndBack (steps, *p, "template " + std::to_string (j));
    return steps;
}

// Every host slot, each holding a layer's copy, set through the host's call.
std::vector<Step> hostSlotSteps (Tessaron& atOnce, Tessaron& kept)
{
    std::vector<Step> steps;
    for (int slot = 0; slot < atOnce.getNumHostParameters(); ++slot)
    {
        const int index = LayerParameterLayout::indexOfCopy (slot % 8, ParameterId::vcoModulation + slot % 60);
        for (auto* t : { &atOnce, &kept })
            t->assignHostParameter (slot, t->parameterManager.getParameter (index));
        const float before = atOnce.getParameter (slot);
        const auto name = "host slot " + std::to_string (slot);
        steps.push_back ({ name, [slot] (Tessaron& t) { t.setParameter (slot, (float) ((slot * 37) % 100) / 100.0f); } });
        steps.push_back ({ name + " back", [slot, before] (Tessaron& t) { t.setParameter (slot, before); }, false, true });
    }
    return steps;
}

// For every layer parameter and Voice Volume, on one of the layers: the
// wheel and then the pitch modulate it; the pitch assign becomes a velocity
// assign, whose offsets new notes take; then both are removed, which puts
// the plain value back into the notes.
std::vector<Step> matrixSteps()
{
    using Matrix = ParameterModulationMatrix;
    std::vector<int> targets;
    for (int j = LayerParameterLayout::templateIndices.first; j <= LayerParameterLayout::templateIndices.last; ++j)
        targets.push_back (j);
    targets.push_back (ParameterId::voiceVolume);

    std::vector<Step> steps;
    const auto removeLast = [] (int L) {
        return [L] (Tessaron& t) {
            auto& matrix = t.getMatrix (L);
            matrix.removeAssign (matrix.getNumAssigns() - 1);
        };
    };
    for (int j : targets)
    {
        const int L = j % LayerParameterLayout::numLayers;
        const auto name = [=] (const char* what) {
            return std::string (what) + ", layer " + std::to_string (L + 1) + " local " + std::to_string (j);
        };
        steps.push_back ({ name ("wheel assign"), [=] (Tessaron& t) {
                              t.getMatrix (L).addAssign ({ Matrix::modulation, j, 0.25f }, true);
                          } });
        steps.push_back ({ name ("pitch assign"),
                           [=] (Tessaron& t) {
                               t.getMatrix (L).addAssign ({ Matrix::pitch, j, 0.5f }, true);
                           },
                           true });
        steps.push_back ({ name ("pitch assign made a velocity assign"),
                           [=] (Tessaron& t) {
                               auto& matrix = t.getMatrix (L);
                               matrix.changeAssign (matrix.getNumAssigns() - 1, { Matrix::velocity, j, -0.5f });
                           },
                           true });
        steps.push_back ({ name ("velocity assign removed"), removeLast (L) });
        steps.push_back ({ name ("wheel assign removed"), removeLast (L) });
    }
    return steps;
}

// Layer 1 plays through the chorus, layer 2 the flanger and so on to the
// tremolo on layer 8, each arpeggiator steps through the held keys, and the
// settings that would mute others are open: the vowel filter sweeps its
// vowels, the string ensemble's phaser is on and the decimator samples below
// the rate, where its anti-aliasing filter works. Every insert's settings are
// compared too, whether its insert plays or not.
void everyInsertAndArpeggiator (Tessaron& t)
{
    auto& pm = t.parameterManager;
    for (int L = 0; L < LayerParameterLayout::numLayers; ++L)
    {
        const auto copy = [L] (int j) { return LayerParameterLayout::indexOfCopy (L, j); };
        pm.setIntValue (copy (ParameterId::insertEffect), L + 1);
        pm.setTextValue (copy (ParameterId::arpeMode), "Up");
        pm.setTextValue (copy (ParameterId::arpeRateRhythmicValue), "1/64");
        pm.getParameter (copy (ParameterId::arpeGate))->setNormalisedValue (1.0f, true); // no silence between steps
        pm.getParameter (copy (ParameterId::vowelLfoDepth))->setNormalisedValue (0.7f, true);
        pm.getParameter (copy (ParameterId::vowelLfoRate))->setNormalisedValue (0.9f, true);
        pm.setBoolValue (copy (ParameterId::stringEnsemblePhaser), true);
        pm.getParameter (copy (ParameterId::decimatorFrequency))->setNormalisedValue (0.6f, true);
    }
}

// Two processors with every layer on, on its own channel, its sends, the
// effects and the wheel up, then set up alike by the given function.
struct TwinRigs
{
    RunningPlayHead transport; // outlives the processors that read it
    Rig atOnce, kept;
    int counter = 0;

    explicit TwinRigs (void (*setUp) (Tessaron&) = nullptr)
    {
        for (auto* rig : { &atOnce, &kept })
        {
            auto& pm = rig->processor->parameterManager;
            if (setUp != nullptr)
            {
                rig->processor->setPlayHead (&transport);
                setUp (*rig->processor);
            }
            for (int L = 0; L < LayerParameterLayout::numLayers; ++L)
            {
                pm.setBoolValue (LayerParameterLayout::indexOfCopy (L, ParameterId::enabled), true);
                pm.setIntValue (LayerParameterLayout::indexOfCopy (L, ParameterId::midiChannel), L + 1);
                for (int send : { ParameterId::fx1Send, ParameterId::fx2Send, ParameterId::fx3Send })
                    pm.getParameter (LayerParameterLayout::indexOfCopy (L, send))->setNormalisedValue (0.5f, true);
            }
            for (int state : { ParameterId::fx1State, ParameterId::fx2State, ParameterId::fx3State })
                pm.setBoolValue (state, true);
            juce::MidiBuffer wheel;
            for (int channel = 1; channel <= 16; ++channel)
                wheel.addEvent (juce::MidiMessage::controllerEvent (channel, 1, 80), 0);
            rig->render (128, wheel); // from here on the test's thread renders
        }
    }

    // New notes on every layer every few changes, and where a step asks.
    juce::MidiBuffer notesAfter (const Step& step) const
    {
        juce::MidiBuffer midi;
        if (! step.strikesNotes && counter % 8 != 0)
            return midi;
        for (int channel = 1; channel <= 8; ++channel)
            midi.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
        for (int channel = 1; channel <= 8; ++channel)
            midi.addEvent (
                juce::MidiMessage::noteOn (channel, 48 + (counter + 5 * channel) % 24, (juce::uint8) (40 + 10 * channel)), 0);
        return midi;
    }

    // Makes each step at once on one processor and from another thread on the
    // other, then renders both; false at the first step they differ after.
    bool sameAfterEach (const std::vector<Step>& steps)
    {
        for (const auto& step : steps)
        {
            step.make (*atOnce.processor); // on the rendering thread, between blocks
            std::thread other ([&] { step.make (*kept.processor); }); // left to the next block
            other.join();
            const int n = step.setsBack ? samplesAfterSetBack : samplesAfterChange;
            const auto heard = kept.render (n, notesAfter (step));
            const auto expected = atOnce.render (n, notesAfter (step));
            ++counter;
            if (const auto difference = firstSettingDifference (*kept.processor, *atOnce.processor); ! difference.empty())
            {
                ADD_FAILURE() << "after " << step.name << ": " << difference << " differs";
                return false;
            }
            for (int c = 0; c < heard.getNumChannels(); ++c)
                if (std::memcmp (heard.getReadPointer (c), expected.getReadPointer (c), sizeof (float) * (size_t) n) != 0)
                {
                    ADD_FAILURE() << "after " << step.name << ": output channel " << c << " differs";
                    return false;
                }
        }
        return true;
    }
};
} // namespace

TEST (ParameterPaths, EveryChangeKeptForTheNextBlockSoundsAsMadeAtOnce)
{
    TwinRigs rigs;
    auto& atOnce = *rigs.atOnce.processor;
    ASSERT_TRUE (rigs.sameAfterEach (matrixSteps()));
    ASSERT_TRUE (rigs.sameAfterEach (hostSlotSteps (atOnce, *rigs.kept.processor)));
    ASSERT_TRUE (rigs.sameAfterEach (parameterSteps (atOnce)));
    // The template with the first layer edited, and again with another.
    ASSERT_TRUE (rigs.sameAfterEach (templateSteps (atOnce)));
    ASSERT_TRUE (rigs.sameAfterEach (
        { { "selected layer 7", [] (Tessaron& t) { t.parameterManager.setIntValue (ParameterId::selectedLayer, 7); } } }));
    ASSERT_TRUE (rigs.sameAfterEach (templateSteps (atOnce)));
}

// The inserts' and arpeggiators' settings, each heard through its insert or
// held by its arpeggiator, on every layer.
TEST (ParameterPaths, InsertAndArpeggiatorChangesKeptForTheNextBlockSoundAsMadeAtOnce)
{
    TwinRigs rigs (everyInsertAndArpeggiator);
    const auto steps = localSteps (*rigs.atOnce.processor, { { ParameterId::insertEffect, ParameterId::insertEffect },
                                                             ParameterGroups::layerInserts,
                                                             ParameterGroups::namedArpeggiator });
    ASSERT_TRUE (rigs.sameAfterEach (steps));
}
