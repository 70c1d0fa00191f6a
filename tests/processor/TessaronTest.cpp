// The processor as a unit: construction, parameter routing, MIDI dispatch and
// the audio callback's timing and routing.
#include "TessaronTestRig.h"
#include "engine/LayerVoiceParams.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <functional>
#include "parameters/EventIds.h"
#include "parameters/ParameterIds.h"
#include "parameters/LayerParameterLayout.h"

using namespace tessarontest;

TEST (Tessaron, BuildsEveryLayerCopyAndClearsItsOwnModifiedFlags)
{
    Rig rig;
    auto& t = *rig.processor;
    auto& pm = t.parameterManager;

    // The stored numbering itself: what sessions, presets and host maps hold.
    EXPECT_EQ (pm.getNumParameters(), 280 + 8 * 189);
    // A copy's index is 1000 times the layer number, counted from 1, plus the template's index:
    // 8191 is layer 8, local 191. Locals 3..191 make the 189 copies a layer in the sum above.
    EXPECT_EQ (pm.getName (8191), "Layer 8 FX3 Send");
    EXPECT_EQ (pm.getName (1003), "Layer 1 Audio Output Number");
    EXPECT_EQ (pm.getName (3008), "Layer 3 Zone End");

    // Only the copies can sit in host slots.
    EXPECT_FALSE (pm.getParameter (ParameterId::enabled)->isAutomatable());
    EXPECT_TRUE (pm.getParameter (LayerParameterLayout::indexOfCopy (0, ParameterId::enabled))->isAutomatable());
    EXPECT_FALSE (pm.getParameter (LayerParameterLayout::indexOfCopy (0, ParameterId::audioOutputNumber))->isAutomatable());

    // Layer 1 alone is on in a new instance. Many tests below rely on this when they expect a note
    // to sound without enabling a layer.
    EXPECT_TRUE (pm.getBoolValue (LayerParameterLayout::indexOfCopy (0, ParameterId::enabled)));
    for (int L = 1; L < LayerParameterLayout::numLayers; ++L)
        EXPECT_FALSE (pm.getBoolValue (LayerParameterLayout::indexOfCopy (L, ParameterId::enabled))) << L;

    // The constructor's own notifications count as no edit.
    EXPECT_FALSE (t.presetKinds.globalPresetModified);
    EXPECT_FALSE (t.presetKinds.reverbModified);
    EXPECT_FALSE (t.presetKinds.delayModified);
    for (int L = 0; L < LayerParameterLayout::numLayers; ++L)
    {
        EXPECT_FALSE (t.presetKinds.timbreModified[(size_t) L]);
        EXPECT_FALSE (t.presetKinds.layerModified[(size_t) L]);
        // Kept as an atomic number and not a bool like its neighbours, hence the load and the
        // comparison with 0.
        EXPECT_EQ (t.presetKinds.arpeModified[(size_t) L].load(), 0);
        EXPECT_TRUE (t.presetKinds.timbreDefaultCurrent[(size_t) L]);
    }

    // Default presets: the global one with layer 1 on and the others off, the
    // timbre one over the template 9..175.
    const auto& global = t.presetKinds.defaultPresets[(size_t) PresetKind::global];
    EXPECT_EQ (global.getName(), "Default");
    // Searches by parameter index, because the global preset's indices have gaps and a position
    // can't be worked out from them. The "<missing>" text makes an absent value fail visibly.
    auto textOf = [] (const Preset& p, int index) {
        for (int i = 0; i < p.getNumValues(); ++i)
            if (p.getValueIndex (i) == index)
                return p.getValueText (i);
        return juce::String ("<missing>");
    };
    EXPECT_EQ (textOf (global, LayerParameterLayout::indexOfCopy (0, ParameterId::enabled)), "true");
    EXPECT_EQ (textOf (global, LayerParameterLayout::indexOfCopy (1, ParameterId::enabled)), "false");
    // The default also holds the preset name at index 9, which createTimbrePreset leaves out:
    // 9..175 is 167 values against 166 for 10..175.
    EXPECT_EQ (t.presetKinds.defaultPresets[(size_t) PresetKind::timbre].getNumValues(),
               ParameterId::volume - ParameterId::timbrePresetName + 1);
    EXPECT_EQ (t.presetKinds.defaultPresets[(size_t) PresetKind::arpeggiator].getNumValues(),
               ParameterId::arpeTieStep16 - ParameterId::arpePresetName + 1);

    // Padlocks: the layer lock covers Enabled .. FX3 Send, the arpeggiator
    // lock the arpeggiator preset name .. Arpe Tie Step 16, both ends inside.
    for (int L = 0; L < LayerParameterLayout::numLayers; ++L)
    {
        struct Edge
        {
            int local;
            bool layer;
            bool arpe;
        };
        using namespace ParameterId;
        // Pairs a parameter inside each end of a lock with one outside it. The polyphony mode and
        // fine tune belong to the layer but not to the arpeggiator, so they separate the two
        // locks.
        const Edge edges[] = { { midiChannel, false, false },  { enabled, true, false },      { polyphonyMode, true, false },
                               { arpePresetName, true, true }, { arpeTieStep16, true, true }, { fineTune, true, false },
                               { fx3Send, true, false },       { fx3Send + 1, false, false } };
        for (const auto& e : edges)
        {
            // The last edge gives an index no copy has, 1192 for layer 1. contains has to answer
            // false for it.
            const int index = LayerParameterLayout::indexOfCopy (L, e.local);
            EXPECT_EQ (t.getLayerPadlock (L).contains (index), e.layer) << index;
            EXPECT_EQ (t.getArpePadlock (L).contains (index), e.arpe) << index;
        }
    }

    // Two channels share a name: channel n belongs to output n / 2 + 1, so 0 and 1 are VK1 and 21
    // is VK11.
    EXPECT_EQ (t.getOutputChannelName (0), "VK1");
    EXPECT_EQ (t.getOutputChannelName (1), "VK1");
    EXPECT_EQ (t.getOutputChannelName (21), "VK11");
    // Slots are addressed from 0 but named from 1, so 127 is the last one. In a new instance it
    // shows zero.
    EXPECT_EQ (t.getNumHostParameters(), 128);
    EXPECT_EQ (t.getHostSlotName (0), "Parameter 1");
    EXPECT_EQ (t.getHostSlotDisplayText (127), "0.00000000");
}

TEST (TessaronRouting, TemplateAndEditedLayerCopyStayEqual)
{
    Rig rig;
    auto& t = *rig.processor;
    auto& pm = t.parameterManager;

    // The parameter counts layers from 1, getEditedLayer and indexOfCopy from 0. Mixing the two
    // silently addresses the neighbouring layer.
    pm.setIntValue (ParameterId::selectedLayer, 3); // edit layer 3 (index 2)
    ASSERT_EQ (t.getEditedLayer(), 2);
    EXPECT_EQ (pm.getTextValue (ParameterId::chorusMode),
               pm.getTextValue (LayerParameterLayout::indexOfCopy (2, ParameterId::chorusMode)));

    // Picks a mode that differs from the present one whatever that is: 0 becomes 1 and anything
    // else becomes 0.
    const int other = pm.getIntValue (ParameterId::chorusMode) == 0 ? 1 : 0;
    // An edit of the template must reach the copy of the edited layer and mark that layer's
    // timbre, since the presets are made from the copies.
    pm.getParameter (ParameterId::chorusMode)->setIntValue (other, true);
    EXPECT_EQ (pm.getIntValue (LayerParameterLayout::indexOfCopy (2, ParameterId::chorusMode)), other);
    EXPECT_TRUE (t.presetKinds.timbreModified[2]);

    // A copy of a layer not being edited leaves the template alone.
    pm.setIntValue (ParameterId::selectedLayer, 1);
    // The new value is chosen to differ from the template's. If it leaked into the template, the
    // first check below would fail; if it did not arrive, the second would.
    pm.getParameter (LayerParameterLayout::indexOfCopy (2, ParameterId::chorusMode))
        ->setIntValue (pm.getIntValue (ParameterId::chorusMode) == 0 ? 1 : 0, true);
    EXPECT_EQ (pm.getIntValue (ParameterId::chorusMode),
               pm.getIntValue (LayerParameterLayout::indexOfCopy (0, ParameterId::chorusMode)));
    EXPECT_NE (pm.getIntValue (ParameterId::chorusMode),
               pm.getIntValue (LayerParameterLayout::indexOfCopy (2, ParameterId::chorusMode)));

    // Selecting a layer copies its values into the template.
    pm.getParameter (LayerParameterLayout::indexOfCopy (1, ParameterId::volume))->setFloatValue (0.125f, true);
    pm.setIntValue (ParameterId::selectedLayer, 2);
    EXPECT_FLOAT_EQ (pm.getParameter (ParameterId::volume)->getFloatValue(), 0.125f);
}

TEST (TessaronRouting, ZoneEdgesPushEachOther)
{
    Rig rig;
    auto& pm = rig.processor->parameterManager;
    // Each pushed edge is checked here as well as in the parameter, because this filter is what
    // incoming notes meet.
    auto& filter = rig.processor->getNoteInput().getNoteFilter (1);

    pm.setIntValue (LayerParameterLayout::indexOfCopy (1, ParameterId::zoneEnd), 60);
    pm.setIntValue (LayerParameterLayout::indexOfCopy (1, ParameterId::zoneBeginning), 40);
    // The zone is 40..60 at this point. A beginning of 72 would turn it around, so the end is
    // raised to 72 and the zone becomes a single key.
    pm.setIntValue (LayerParameterLayout::indexOfCopy (1, ParameterId::zoneBeginning), 72); // above the end: the end follows
    EXPECT_EQ (pm.getIntValue (LayerParameterLayout::indexOfCopy (1, ParameterId::zoneEnd)), 72);
    EXPECT_EQ (filter.getZoneHigh(), 72);

    pm.setIntValue (LayerParameterLayout::indexOfCopy (1, ParameterId::zoneEnd),
                    30); // below the beginning: the beginning follows
    // The end went from 72 to 30, so the beginning is pulled down from 72 to 30 in the same way.
    EXPECT_EQ (pm.getIntValue (LayerParameterLayout::indexOfCopy (1, ParameterId::zoneBeginning)), 30);
    EXPECT_EQ (filter.getZoneLow(), 30);
}

TEST (TessaronRouting, OutputNumbersSelectTheirPairClamped)
{
    Rig rig;
    auto& t = *rig.processor;
    // The number shown counts outputs from 1 and getOutputPair from 0, so 11 becomes pair 10.
    rig.setText ("Layer 3 Audio Output Number", "11");
    EXPECT_EQ (t.getOutputPair (2), 10);
    rig.setText ("FX 2 Audio Output Number", "4");
    // The pairs of the effects come after the eight layers' 0..7, so FX 2 is entry 9.
    EXPECT_EQ (t.getOutputPair (9), 3);
    rig.setText ("Layer 3 Audio Output Number", "1");
    EXPECT_EQ (t.getOutputPair (2), 0);
}

TEST (TessaronRouting, SyncModesGroupTheArpeggiators)
{
    Rig rig;
    auto& t = *rig.processor;
    auto& pm = t.parameterManager;

    // Gives one layer a channel of its own, so that grouping by channel differs from a single
    // group for all.
    pm.setIntValue (LayerParameterLayout::indexOfCopy (2, ParameterId::midiChannel), 5); // layer 3 on MIDI channel 5

    pm.setIntValue (ParameterId::arpeggioSyncMode, 1); // All Together
    // Group 17 lies after the groups used by channel, 0 for omni and 1..16, so joining all layers
    // can't collide with a channel's group.
    for (int L = 0; L < 8; ++L)
        EXPECT_EQ (t.getNoteInput().getArpeggiator (L).getSyncGroup(), &t.getNoteInput().getSyncGroup (17)) << L;

    pm.setIntValue (ParameterId::arpeggioSyncMode, 0); // Common Midi Channel
    // In this mode the layer's channel number is the group's index: layer 3 goes to group 5, and
    // layer 1, which listens to all channels, to group 0.
    EXPECT_EQ (t.getNoteInput().getArpeggiator (2).getSyncGroup(), &t.getNoteInput().getSyncGroup (5));
    EXPECT_EQ (t.getNoteInput().getArpeggiator (0).getSyncGroup(), &t.getNoteInput().getSyncGroup (0));
    // A channel change in this mode has to move the arpeggiator to the new group at once.
    pm.setIntValue (LayerParameterLayout::indexOfCopy (2, ParameterId::midiChannel), 9);
    EXPECT_EQ (t.getNoteInput().getArpeggiator (2).getSyncGroup(), &t.getNoteInput().getSyncGroup (9));

    pm.setIntValue (ParameterId::arpeggioSyncMode, 2); // Each Individual
    for (int L = 0; L < 8; ++L)
        EXPECT_EQ (t.getNoteInput().getArpeggiator (L).getSyncGroup(), nullptr) << L;
    // With individual arpeggiators a channel change must not bring the grouping back.
    pm.setIntValue (LayerParameterLayout::indexOfCopy (2, ParameterId::midiChannel), 3);
    EXPECT_EQ (t.getNoteInput().getArpeggiator (2).getSyncGroup(), nullptr);
}

TEST (TessaronRouting, VoiceCountIsPolyphonyTimesUnisonoUpTo32)
{
    Rig rig;
    auto& t = *rig.processor;
    auto& pm = t.parameterManager;
    // Voices, unisono and the expected count. 3 x 2 gives 6 and 4 x 8 gives exactly 32, while 8 x
    // 8 would be 64 and is held at 32.
    const std::tuple<int, int, int> cases[] = { { 4, 8, 32 }, { 8, 8, 32 }, { 3, 2, 6 }, { 1, 1, 1 } };
    for (auto [poly, unison, expected] : cases)
    {
        pm.setIntValue (LayerParameterLayout::indexOfCopy (0, ParameterId::polyphonyVoices), poly);
        pm.setIntValue (LayerParameterLayout::indexOfCopy (0, ParameterId::unisonoVoices), unison);
        // Every case sets both factors before this check, so what the previous case left behind
        // does not matter.
        EXPECT_EQ (t.getEngine()->getLayer (0).allocator.voiceCount, expected) << poly << " x " << unison;
    }
}

TEST (TessaronRouting, LayerSettingsReachTheirTargets)
{
    Rig rig;
    auto& t = *rig.processor;
    auto& layer = t.getEngine()->getLayer (1);
    auto& filter = t.getNoteInput().getNoteFilter (1);
    // The actual value is a function, so it is read from the engine or note filter after the text
    // was set and not when the table is built.
    struct Case
    {
        const char* name;
        const char* text;
        std::function<int()> actual;
        int expected;
    };
    // The texts are the choices as shown to the user, the numbers what the target holds: "U" must
    // arrive as vowel 4 and "Stack" as polyphony mode 1.
    const Case cases[] = {
        { "Layer 2 Transpose", "-7", [&] { return filter.getTranspose(); }, -7 },
        { "Layer 2 Midi Channel", "9", [&] { return filter.getMidiChannel(); }, 9 },
        { "Layer 2 Filter Mode", "SH-101", [&] { return (int) layer.filterMode; }, 0 },
        { "Layer 2 Polyphony Mode", "Stack", [&] { return (int) layer.allocator.polyphonyMode; }, 1 },
        { "Layer 2 Vowel 1", "U", [&] { return (int) layer.inserts.vowelFilterInsert.getVowel (0); }, 4 },
        { "Layer 2 Vowel Vocal Type", "Tenor", [&] { return (int) layer.inserts.vowelFilterInsert.getVocalType(); }, 4 },
        { "Layer 2 Velocity Dynamics Curve", "Concave2", [&] { return t.getVelocityCurves (1).getCurve(); }, 5 },
    };
    for (const auto& c : cases)
    {
        rig.setText (c.name, c.text);
        EXPECT_EQ (c.actual(), c.expected) << c.name;
    }

    // The editor's pitch bend and wheel act on the edited layer's channel.
    rig.setText ("Layer 1 Midi Channel", "4");
    rig.setText ("Layer 2 Midi Channel", "5");
    t.parameterManager.getParameter (ParameterId::pitchBend)->setFloatValue (0.5f, true);
    EXPECT_FLOAT_EQ (t.getEngine()->getVoiceParams (0).pitchBend, 0.5f);
    EXPECT_FLOAT_EQ (t.getEngine()->getVoiceParams (1).pitchBend, 0.0f);
}

TEST (TessaronRouting, NoteInputChangesReleaseTheHeldNotes)
{
    // Each change lets go of a held key that would otherwise sound on.
    struct Case
    {
        const char* name;
        const char* text;
    };
    // Either change stops the layer from hearing the key's later note-off: one switches it off,
    // the other moves it from omni to channel 3 while the key is on another channel.
    const Case cases[] = { { "Layer 1 Enabled", "false" }, { "Layer 1 Midi Channel", "3" } };
    for (const auto& c : cases)
    {
        Rig rig;
        auto& t = *rig.processor;
        rig.render (64, noteOnAt (0, 60));
        // Makes sure the key was down before the change; otherwise the zeros below would prove
        // nothing.
        ASSERT_EQ (t.getEngine()->getLayer (0).allocator.keyDown[60], 1) << c.name;
        rig.setText (c.name, c.text);
        // The release is checked after one more block. The note filter and the engine each keep
        // their own record of held keys, and both must be empty.
        rig.render (64);
        EXPECT_EQ (t.getNoteInput().getNoteFilter (0).getSoundingCount(), 0) << c.name;
        EXPECT_EQ (t.getEngine()->getLayer (0).allocator.keyDown[60], 0) << c.name;
    }

    // Switching the pedal off lets go of a pedal that is down.
    Rig rig;
    auto& t = *rig.processor;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    rig.render (64, midi);
    ASSERT_TRUE (t.getEngine()->getLayer (0).allocator.sustainDown);
    rig.setText ("Layer 1 Sustain Pedal Enabled", "false");
    // Checked without rendering another block: the pedal is let go as part of the change itself.
    EXPECT_FALSE (t.getEngine()->getLayer (0).allocator.sustainDown);
}

TEST (TessaronRouting, MatrixAssignsAndSourcesMoveTheEngineValue)
{
    Rig rig;
    auto& t = *rig.processor;
    auto& layer = t.getEngine()->getLayer (1);
    auto& matrix = t.getMatrix (1);
    rig.setText ("Layer 2 Chorus Dry/Wet", "0.2");
    EXPECT_FLOAT_EQ (layer.inserts.chorusInsert.getMix(), 0.2f);

    // Wheel at the top, then the assign: the engine gets base plus amount.
    juce::MidiBuffer wheel;
    wheel.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
    // Layer 2 is switched off in this instance, yet its matrix follows the wheel, so its sources
    // are up to date when it is used.
    rig.render (32, wheel);
    // Setting the dry/wet text marked the timbre. The flag is cleared so that the assign alone has
    // to raise it again.
    t.clearPresetModifiedFlags();
    matrix.addAssign ({ ParameterModulationMatrix::modulation, ParameterId::chorusDryWet, 0.5f }, true);
    // The wheel stands at 1.0, so the engine gets 0.2 + 1.0 x 0.5 = 0.7 right away. A new assign
    // uses the source's present value and does not wait for the next wheel message.
    EXPECT_FLOAT_EQ (layer.inserts.chorusInsert.getMix(), 0.7f);
    EXPECT_TRUE (t.presetKinds.timbreModified[1]);

    // The source moving resends its targets.
    wheel.clear();
    wheel.addEvent (juce::MidiMessage::controllerEvent (1, 1, 0), 0);
    rig.render (32, wheel);
    EXPECT_FLOAT_EQ (layer.inserts.chorusInsert.getMix(), 0.2f);
    wheel.clear();
    wheel.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
    rig.render (32, wheel);
    EXPECT_FLOAT_EQ (layer.inserts.chorusInsert.getMix(), 0.7f);

    // A changed assign resends the old target and the new one.
    matrix.changeAssign (0, { ParameterModulationMatrix::modulation, ParameterId::flangerFx, 0.25f });
    EXPECT_FLOAT_EQ (layer.inserts.chorusInsert.getMix(), 0.2f);
    // The expected value is the base plus 0.25, limited to 0..1, so the check holds for whatever
    // base the default gives.
    EXPECT_FLOAT_EQ (
        layer.inserts.flangerInsert.getMix(),
        juce::jlimit (0.0f, 1.0f,
                      t.parameterManager.getNormalisedValue (LayerParameterLayout::indexOfCopy (1, ParameterId::flangerFx))
                          + 0.25f));

    // Removed, the plain value returns.
    matrix.removeAssign (0);
    EXPECT_FLOAT_EQ (layer.inserts.flangerInsert.getMix(),
                     t.parameterManager.getNormalisedValue (LayerParameterLayout::indexOfCopy (1, ParameterId::flangerFx)));
}

TEST (TessaronRouting, ZoneLearningCancelledByLayerChangeRestoresTheZone)
{
    Rig rig;
    auto& t = *rig.processor;
    auto& pm = t.parameterManager;

    // Learning works on the edited layer, so layer 2 is selected first and gets a zone that
    // differs from the keys played below.
    pm.setIntValue (ParameterId::selectedLayer, 2);
    pm.setIntValue (LayerParameterLayout::indexOfCopy (1, ParameterId::zoneBeginning), 10);
    pm.setIntValue (LayerParameterLayout::indexOfCopy (1, ParameterId::zoneEnd), 100);

    // The mode counts the keys still to come: 2 waits for both, the first key brings it to 1 and
    // the second to 0.
    pm.setIntValue (ParameterId::zoneLearn, 2);
    rig.render (64, noteOnAt (0, 50));
    EXPECT_EQ (pm.getIntValue (LayerParameterLayout::indexOfCopy (1, ParameterId::zoneBeginning)), 50);
    EXPECT_EQ (t.getZoneLearnMode(), 1);

    // The first key has already moved the beginning to 50. Cancelling has to bring back 10 and
    // 100, so the old zone must be remembered from before the first key.
    pm.setIntValue (ParameterId::selectedLayer, 3); // another layer before the second key
    EXPECT_EQ (t.getZoneLearnMode(), 0);
    EXPECT_EQ (pm.getIntValue (LayerParameterLayout::indexOfCopy (1, ParameterId::zoneBeginning)), 10);
    EXPECT_EQ (pm.getIntValue (LayerParameterLayout::indexOfCopy (1, ParameterId::zoneEnd)), 100);

    // A complete learning keeps the two keys, lower one first, and plays nothing.
    pm.setIntValue (ParameterId::zoneLearn, 2);
    // Layer 3 is the edited layer now. The higher key comes first, so 70 and 64 have to be swapped
    // for the zone 64..70.
    auto first = rig.render (256, noteOnAt (0, 70));
    auto second = rig.render (256, noteOnAt (0, 64));
    EXPECT_EQ (pm.getIntValue (LayerParameterLayout::indexOfCopy (2, ParameterId::zoneBeginning)), 64);
    EXPECT_EQ (pm.getIntValue (LayerParameterLayout::indexOfCopy (2, ParameterId::zoneEnd)), 70);
    EXPECT_EQ (t.getZoneLearnMode(), 0);
    // Layer 1 is on and hears all channels, so a learning key passed on to the layers would be
    // heard here.
    EXPECT_EQ (peak (second, 0, 0, 256), 0.0f);
}

TEST (TessaronMidi, AllNotesOffResetsEveryLayerAndNeverReachesMidiLearn)
{
    Rig rig;
    auto& t = *rig.processor;
    auto* volume = rig.parameter ("Master Volume");
    // Controller 123 is the MIDI message All Notes Off. With the volume assigned to it, a message
    // that got through to the learned controllers would set the volume to 0.
    t.midiControl->assignController (123, volume, false);
    const float before = volume->getNormalisedValue();

    rig.setText ("Layer 2 Enabled", "true");
    rig.setText ("Layer 2 Arpe Mode", "Up"); // holds the key in its arpeggiator
    rig.render (128, noteOnAt (0, 60, 1));
    // The key has to be held in three places first: both note filters, layer 2's arpeggiator and
    // layer 1's voices. Each of them is checked to be empty afterwards.
    EXPECT_EQ (t.getNoteInput().getNoteFilter (0).getSoundingCount(), 1);
    EXPECT_EQ (t.getNoteInput().getNoteFilter (1).getSoundingCount(), 1);
    EXPECT_EQ (t.getNoteInput().getArpeggiator (1).getHeldCount(), 1);
    EXPECT_EQ (t.getEngine()->getLayer (0).allocator.keyDown[60], 1);

    juce::MidiBuffer midi;
    // Sent on channel 5 although the key came in on channel 1.
    midi.addEvent (juce::MidiMessage::controllerEvent (5, 123, 0), 0);
    rig.render (128, midi);
    // The sounding notes stop once they have faded out.
    rig.render (512);
    for (int L = 0; L < 8; ++L)
        EXPECT_EQ (t.getNoteInput().getNoteFilter (L).getSoundingCount(), 0) << L;
    EXPECT_EQ (t.getNoteInput().getArpeggiator (1).getHeldCount(), 0);
    EXPECT_EQ (t.getEngine()->getLayer (0).allocator.keyDown[60], 0);
    EXPECT_EQ (volume->getNormalisedValue(), before);
}

TEST (TessaronMidi, LearnedControllerDrivesItsParameterOnAnyChannel)
{
    Rig rig;
    auto& t = *rig.processor;
    auto* fader = rig.parameter ("Layer 4 Fader");
    t.midiControl->assignController (20, fader, false);

    for (int channel : { 1, 7, 16 })
    {
        juce::MidiBuffer midi;
        // Gives 25, 55 and 100 for channels 1, 7 and 16. The values differ, so each message has to
        // move the fader itself and can't pass on the last one's result.
        const int value = 5 * channel + 20;
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, 20, value), 10);
        rig.render (64, midi);
        EXPECT_FLOAT_EQ (fader->getNormalisedValue(), (float) value / 127.0f) << channel;
    }
    // The template follows only for the edited layer (layer 1 here).
    EXPECT_NE (rig.parameter ("Fader")->getNormalisedValue(), fader->getNormalisedValue());
}

TEST (TessaronMidi, PitchBendAndWheelReachListeningLayersOnly)
{
    Rig rig;
    auto& t = *rig.processor;
    auto& pm = t.parameterManager;
    // Layer 1 keeps hearing all channels, so the bends on channel 1 reach it and must leave layer
    // 2 at 0.
    pm.setIntValue (LayerParameterLayout::indexOfCopy (1, ParameterId::midiChannel), 3); // layer 2 listens to channel 3 only

    struct Case
    {
        int low, high;
        float expected;
    };
    // The bend is low + 128 x high, scaled from 0..16383 to -1..1. The centre 8192 is not quite
    // the middle: it gives 1 / 16383, about 0.00006. The ends give exactly -1 and 1.
    const Case cases[] = { { 0x00, 0x40, 8192.0f / 16383.0f * 2.0f - 1.0f }, { 0x7f, 0x7f, 1.0f }, { 0x00, 0x00, -1.0f } };
    for (auto c : cases)
    {
        juce::MidiBuffer midi;
        // 0xe0 is the pitch bend status on channel 1, followed by the low and then the high seven
        // bits.
        const juce::uint8 bytes[] = { 0xe0, (juce::uint8) c.low, (juce::uint8) c.high };
        midi.addEvent (bytes, 3, 0);
        rig.render (32, midi);
        EXPECT_FLOAT_EQ (t.getEngine()->getVoiceParams (0).pitchBend, c.expected);
        EXPECT_FLOAT_EQ (t.getMatrix (0).getSourceValue (ParameterModulationMatrix::pitchBend), c.expected);
        EXPECT_FLOAT_EQ (t.getEngine()->getVoiceParams (1).pitchBend, 0.0f);
    }

    juce::MidiBuffer wheel;
    wheel.addEvent (juce::MidiMessage::controllerEvent (3, 1, 127), 0);
    rig.render (32, wheel);
    EXPECT_FLOAT_EQ (t.getMatrix (1).getSourceValue (ParameterModulationMatrix::modulation), 1.0f);
    // The matrix source goes up to 1.0 while the voices get the same full wheel as 9.0; the two
    // scales must not be mixed up.
    EXPECT_FLOAT_EQ (t.getEngine()->getVoiceParams (1).modulationWheel, 9.0f);
}

TEST (TessaronMidi, DisabledSustainPedalStillMovesTheSustainSource)
{
    Rig rig;
    auto& t = *rig.processor;
    rig.setText ("Layer 1 Sustain Pedal Enabled", "false");

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // The order within the block matters: the pedal goes down after the key and before its
    // release. If it were used as a pedal, the value 64 would hold the key.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 64), 1);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 2);
    rig.render (64, midi);
    EXPECT_FLOAT_EQ (t.getMatrix (0).getSourceValue (ParameterModulationMatrix::sustain), 64.0f / 127.0f);
    // The pedal did not hold the key.
    EXPECT_EQ (t.getEngine()->getLayer (0).allocator.keyDown[60], 0);
}

TEST (TessaronAudio, NoteStartsAtItsSampleOnTheRoutedPair)
{
    Rig rig;
    // The 100 samples before the note must be exactly silent, so the block has to be split at the
    // event and the note not started at the block's beginning.
    auto out = rig.render (256, noteOnAt (100));
    EXPECT_EQ (peak (out, 0, 0, 100), 0.0f);
    EXPECT_EQ (peak (out, 1, 0, 100), 0.0f);
    EXPECT_GT (peak (out, 0, 100, 256), 1.0e-4f);
    // The remaining ten output pairs get nothing while the one sounding layer plays on the first
    // pair.
    for (int ch = 2; ch < 22; ++ch)
        EXPECT_EQ (peak (out, ch, 0, 256), 0.0f) << ch;

    // Layer 3 (enabled, on its own channel) routed to output 11.
    rig.setText ("Layer 3 Enabled", "true");
    rig.setText ("Layer 3 Midi Channel", "2");
    rig.setText ("Layer 3 Audio Output Number", "11");
    // Layer 1 hears all channels and plays this note too, but on its own pair. Output 11 is
    // channels 20 and 21, so what sounds there is layer 3.
    auto routed = rig.render (256, noteOnAt (10, 72, 2));
    EXPECT_EQ (peak (routed, 20, 0, 10), 0.0f);
    EXPECT_GT (peak (routed, 20, 10, 256), 1.0e-4f);
    EXPECT_GT (peak (routed, 21, 10, 256), 1.0e-4f);
}

TEST (TessaronAudio, SharedPairsSumAndUnusedPairsAreClearedOfWhatTheHostLeft)
{
    // Sum of the squares of channel 0, the left side of the pair both layers share.
    auto energy = [] (const juce::AudioBuffer<float>& b) {
        double sum = 0.0;
        for (int i = 0; i < b.getNumSamples(); ++i)
            sum += (double) b.getSample (0, i) * b.getSample (0, i);
        return sum;
    };
    juce::MidiBuffer both;
    both.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    both.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 0);

    Rig one;
    // Keeps layer 1 off the second note. Hearing all channels, it would play both notes, and the
    // comparison would no longer be one layer against two.
    one.setText ("Layer 1 Midi Channel", "1");
    const auto alone = one.render (256, both);

    Rig two;
    two.setText ("Layer 1 Midi Channel", "1");
    two.setText ("Layer 2 Enabled", "true");
    two.setText ("Layer 2 Midi Channel", "2");
    // Hosts may hand over buffers with old samples in them.
    juce::AudioBuffer<float> out (22, 256);
    for (int ch = 0; ch < 22; ++ch)
        juce::FloatVectorOperations::fill (out.getWritePointer (ch), 0.5f, 256);
    // Called directly and not through rig.render, so that the buffer with the old 0.5 samples is
    // the one handed over.
    two.processor->processBlock (out, both);

    for (int ch = 2; ch < 22; ++ch)
        EXPECT_EQ (peak (out, ch, 0, 256), 0.0f) << ch;
    // Layer 2's note adds into the pair layer 1 plays on.
    EXPECT_GT (energy (out), 2.0 * energy (alone));
}

TEST (TessaronAudio, LongBlocksWithoutEventsRenderThrough)
{
    Rig rig;
    // Announces a larger block size first, since the block of 10000 samples below must not exceed
    // what the processor was prepared for.
    rig.processor->prepareToPlay (sampleRate, 16384);
    auto out = rig.render (10000, noteOnAt (0));
    // Sound on both sides of every 4096-sample boundary.
    for (int start : { 4000, 4096, 8100, 9000 })
        EXPECT_GT (peak (out, 0, start, start + 64), 1.0e-4f) << start;
}

TEST (TessaronAudio, EventsBeyondTheBlockWaitForTheirSample)
{
    Rig rig;
    // A block without samples still delivers its event. It is kept for sample 300, counted from
    // the start of the next block.
    auto empty = rig.render (0, noteOnAt (300));
    auto first = rig.render (256);
    EXPECT_EQ (peak (first, 0, 0, 256), 0.0f);
    auto second = rig.render (256);
    // The first block uses up 256 of the 300 samples, so the note starts at 300 - 256 = 44 in the
    // second.
    EXPECT_EQ (peak (second, 0, 0, 44), 0.0f);
    EXPECT_GT (peak (second, 0, 44, 256), 1.0e-4f);
}

TEST (TessaronEvents, HoldClearEventsReleaseTheLatchedNotes)
{
    for (const auto& c : latchReleaseCases)
    {
        // A fresh instance for each case, so notes latched by one can't be counted in the next.
        Rig rig;
        RunningPlayHead head;
        latchForRelease (rig, head, c);
        rig.processor->handleEvent (c.event);
        // The event is followed by a block before the check, so the release may take effect while
        // rendering.
        rig.render (64);
        expectLatchedNotesLeft (rig, c);
    }
}

TEST (TessaronEvents, GroupHoldClearReleasesLatchedNotesOfTheGroup)
{
    // Grouped by MIDI channel, the group clear of layer 1 reaches the layers on
    // layer 1's channel and leaves the others latched.
    for (const int layer2Channel : { 2, 1 })
    {
        Rig rig;
        auto& t = *rig.processor;
        RunningPlayHead head;
        t.setPlayHead (&head);
        rig.setText ("Arpeggio Sync Mode", "Common Midi Channel");
        latchOneKeyPerLayer (rig, layer2Channel);
        // Both layers must have a latched note first, or an empty arpeggiator below would say
        // nothing about the event.
        ASSERT_EQ (t.getNoteInput().getArpeggiator (0).getNumNotes(), 1) << layer2Channel;
        ASSERT_EQ (t.getNoteInput().getArpeggiator (1).getNumNotes(), 1) << layer2Channel;

        t.handleEvent (EventId::arpeGroupHoldModeClear);
        rig.render (64);
        EXPECT_EQ (t.getNoteInput().getArpeggiator (0).getNumNotes(), 0) << layer2Channel;
        EXPECT_EQ (t.getNoteInput().getArpeggiator (1).getNumNotes(), layer2Channel == 1 ? 0 : 1) << layer2Channel;
        // The play head is declared after the rig and so is destroyed first. It is taken out here
        // so that the processor is not left pointing at it.
        t.setPlayHead (nullptr);
    }
}

TEST (TessaronAudio, ArpeggiatorStepsSetTheGateAndTieSourcesAndTakeThePedal)
{
    Rig rig;
    auto& t = *rig.processor;
    RunningPlayHead head;
    t.setPlayHead (&head);
    rig.setText ("Layer 1 Arpe Mode", "Up");
    // Step 2 gets the opposite of step 1, gate off and tie on, so both sources have to change when
    // the second step begins.
    rig.setText ("Layer 1 Arpe Gate Step 2", "false");
    rig.setText ("Layer 1 Arpe Tie Step 2", "true");
    rig.render (16);
    auto& matrix = t.getMatrix (0);

    // 1/16 at 120 bpm and 44.1 kHz: a step every 5512.5 samples; the
    // stopped transport starts the first step on the key's sample.
    rig.render (512, noteOnAt (0, 60));
    EXPECT_EQ (matrix.getSourceValue (ParameterModulationMatrix::arpeGate), 1.0f);
    EXPECT_EQ (matrix.getSourceValue (ParameterModulationMatrix::arpeTie), 0.0f);
    // Eleven more blocks bring the total to 6144 samples. That is past the second step at 5512.5
    // and before the third at 11025, so the values read below are those of step 2.
    for (int done = 512; done < 6144; done += 512)
        rig.render (512);
    EXPECT_EQ (matrix.getSourceValue (ParameterModulationMatrix::arpeGate), 0.0f);
    EXPECT_EQ (matrix.getSourceValue (ParameterModulationMatrix::arpeTie), 1.0f);

    // With the arpeggiator running the pedal holds its keys, not the voices.
    juce::MidiBuffer midi;
    // The pedal goes down one sample before the key is released. The arpeggiator must keep the
    // note, and the voices' own pedal must stay up.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 1);
    rig.render (64, midi);
    EXPECT_FALSE (t.getEngine()->getLayer (0).allocator.sustainDown);
    EXPECT_EQ (t.getNoteInput().getArpeggiator (0).getNumNotes(), 1);
    t.setPlayHead (nullptr);
}

TEST (TessaronMidi, NotesSetTheVelocityAndPitchSourcesThroughTheLayersCurve)
{
    Rig rig;
    auto& t = *rig.processor;
    rig.setText ("Layer 1 Velocity Dynamics Curve", "Convex3");
    auto& matrix = t.getMatrix (0);
    // Gives key 64 a pitch value of its own, so the source is seen to come from this table.
    matrix.setPitchScale (64, 0.75f, false);

    rig.render (64, noteOnAt (0, 64, 1, 64));
    const float expected = t.getVelocityCurves (0).apply (64.0f / 127.0f);
    EXPECT_EQ (t.getVelocityCurves (0).getCurve(), 0);
    // Makes sure the curve bends velocity 64 at all. With a straight curve the next check would
    // pass even if the curve were skipped.
    EXPECT_NE (expected, 64.0f / 127.0f);
    EXPECT_FLOAT_EQ (matrix.getSourceValue (ParameterModulationMatrix::velocity), expected);
    EXPECT_FLOAT_EQ (matrix.getSourceValue (ParameterModulationMatrix::pitch), 0.75f);

    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
    rig.render (64, off);
    // Letting go of the key sends both sources back to 0; they do not hold the last note's values.
    EXPECT_EQ (matrix.getSourceValue (ParameterModulationMatrix::velocity), 0.0f);
    EXPECT_EQ (matrix.getSourceValue (ParameterModulationMatrix::pitch), 0.0f);
}

TEST (TessaronMidi, ExpressionPressureAndPedalFeedTheListeningLayersSources)
{
    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        int source;
        float value;
    };
    // All messages are on channel 3. The pedal's 63 is below the half that counts as down, yet the
    // source must take 63 / 127, as it follows the position and not a switch.
    const Case cases[] = {
        { "expression", juce::MidiMessage::controllerEvent (3, 11, 100), ParameterModulationMatrix::expression, 100.0f / 127.0f },
        { "pressure", juce::MidiMessage::channelPressureChange (3, 90), ParameterModulationMatrix::channelPressure,
          90.0f / 127.0f },
        { "pedal", juce::MidiMessage::controllerEvent (3, 64, 63), ParameterModulationMatrix::sustain, 63.0f / 127.0f },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        auto& t = *rig.processor;
        // Layer 1 hears all channels, layer 2 this one and layer 3 another, so the checks cover
        // both ways of listening and the one that must stay at 0.
        t.parameterManager.setIntValue (LayerParameterLayout::indexOfCopy (1, ParameterId::midiChannel),
                                        3); // layer 2 on channel 3
        t.parameterManager.setIntValue (LayerParameterLayout::indexOfCopy (2, ParameterId::midiChannel),
                                        4); // layer 3 on channel 4
        juce::MidiBuffer midi;
        midi.addEvent (c.message, 0);
        rig.render (32, midi);
        EXPECT_FLOAT_EQ (t.getMatrix (0).getSourceValue (c.source), c.value) << c.name; // omni
        EXPECT_FLOAT_EQ (t.getMatrix (1).getSourceValue (c.source), c.value) << c.name;
        EXPECT_EQ (t.getMatrix (2).getSourceValue (c.source), 0.0f) << c.name;
    }
}

TEST (TessaronSettings, PresetFoldersAndSettingsFileAppearInTheSettingsFolder)
{
    const auto folder = testsupport::testHome().getChildFile (".config/Trelvik/Morvanta");
    {
        Rig rig;
        for (auto name : { "Presets", "Timbres", "Arpe", "Reverb", "Delay" })
            EXPECT_TRUE (folder.getChildFile (name).isDirectory()) << name;
        EXPECT_EQ (rig.processor->getDirectory ("arpeDirectory"), folder.getChildFile ("Arpe").getFullPathName());
        // Changed in the first instance, which ends with this scope. The file is looked for and
        // the next instance built after that.
        rig.setText ("Default Layer 2 Midi Channel", "6");
    }
    ASSERT_TRUE (folder.getChildFile ("Morvanta.ini").existsAsFile());

    // A new instance starts from the saved default.
    Rig next;
    EXPECT_EQ (next.processor->parameterManager.getTextValue (LayerParameterLayout::indexOfCopy (1, ParameterId::midiChannel)),
               "6");
    // The settings file outlives the instance, so the default is put back; later tests expect
    // layers that hear all channels.
    next.setText ("Default Layer 2 Midi Channel", "omni");
}

TEST (TessaronSettings, EachDefaultReachesTheParameterItGoverns)
{
    // Every default gets a value of its own, so one copied onto the wrong
    // layer or effect shows in the next instance.
    struct Case
    {
        juce::String defaultName, governed, value;
    };
    std::vector<Case> cases { { "Default Sound Quality", "Sound Quality", "High" },
                              { "Default Retrigger Mode", "Retrigger Mode", "SH-101" } };
    for (int L = 1; L <= 8; ++L)
    {
        // Layer 1 gets output 2 and channel 9, layer 8 output 9 and channel 16. Shifting by one
        // and by eight keeps every value inside its range and different from layer to layer.
        cases.push_back ({ "Default Layer " + juce::String (L) + " Audio Output Number",
                           "Layer " + juce::String (L) + " Audio Output Number", juce::String (L + 1) });
        cases.push_back ({ "Default Layer " + juce::String (L) + " Midi Channel", "Layer " + juce::String (L) + " Midi Channel",
                           juce::String (L + 8) });
    }
    // The effects count downwards, 10, 9 and 8, so swapping two of them would show.
    for (int k = 1; k <= 3; ++k)
        cases.push_back ({ "Default FX " + juce::String (k) + " Audio Output Number",
                           "FX " + juce::String (k) + " Audio Output Number", juce::String (11 - k) });

    // Lives outside the scope below, because the old values are needed after the first instance is
    // gone.
    std::vector<juce::String> saved;
    {
        Rig rig;
        for (const auto& c : cases)
        {
            // Read before the default is overwritten, and kept at the same position as its case.
            saved.push_back (rig.parameter (c.defaultName)->getTextValue());
            rig.setText (c.defaultName, c.value);
        }
    }

    Rig next;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        EXPECT_EQ (next.parameter (cases[i].governed)->getTextValue(), cases[i].value) << cases[i].governed;
        // Restored straight after its check. A failed EXPECT does not leave the loop, so the
        // remaining defaults are put back as well.
        next.setText (cases[i].defaultName, saved[i]);
    }
}
