// Presets chosen in the browsers while their sound plays: every factory
// timbre loaded into layer 1 over the one before, between two blocks, first
// with a chord held and then while only the tail of a short chord rings; and
// every reverb and delay preset loaded while its effect's tail rings. The old
// sound must leave without a click (no step through the fade and the reset
// at its end more than 6 dB over its own largest step) and be gone 50 ms
// later. And the
// edited layer's settings that start its notes again from no voice, turned
// in the editor while a chord sounds: no click either.
#include "TessaronTestRig.h"
#include "dsp/ResetFade.h"
#include "engine/SwitchingSettings.h"
#include "parameters/EnumParameter.h"
#include "presets/FilePreset.h"
#include "support/SoundMeasures.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace
{
using tessarontest::Rig;
namespace sm = soundmeasures;

constexpr int blockSize = 256;

struct Player
{
    Rig rig;
    int pair = 0; // the output pair heard, from 0
    std::vector<float> left, right;

    int now() const { return (int) left.size(); }

    void play (double seconds, const juce::MidiBuffer& midi = {})
    {
        const int total = (int) (seconds * tessarontest::sampleRate);
        for (int done = 0; done < total; done += blockSize)
        {
            const int n = juce::jmin (blockSize, total - done);
            juce::MidiBuffer block;
            block.addEvents (midi, done, n, -done);
            const auto out = rig.render (n, block);
            left.insert (left.end(), out.getReadPointer (2 * pair), out.getReadPointer (2 * pair) + n);
            right.insert (right.end(), out.getReadPointer (2 * pair + 1), out.getReadPointer (2 * pair + 1) + n);
        }
    }

    // As the browser loads a file: values the file lacks take their defaults.
    void load (PresetKind kind, const juce::File& file, int layer = 0)
    {
        auto& t = *rig.processor;
        FilePreset preset;
        preset.load (file, &t.parameterManager, false);
        if (const auto* defaults = t.getDefaultPreset (t.getPresetCollection (kind)))
            preset.addMissingValues (*defaults);
        if (kind == PresetKind::global)
            t.applyGlobalPreset (preset);
        else if (kind == PresetKind::timbre)
            t.applyTimbrePreset (layer, preset);
        else if (kind == PresetKind::reverb)
            t.applyReverbPreset (preset);
        else
            t.applyDelayPreset (preset);
    }

    // Counts the sounding loads, and fails a click or an old sound less than
    // goneDb down 50 ms after the load (0: not judged).
    void expectClean (const juce::String& what, int at, double goneDb = 60.0)
    {
        const auto m = measure (at);
        if (! m.sounded)
            return;
        ++sounding;
        EXPECT_LE (m.stepOverUsualDb, 6.0) << what << ": a click at the load";
        // Under -80 dBFS what is left is the new sound's own settling.
        EXPECT_TRUE (m.fallDb >= goneDb || m.afterDbfs <= -80.0)
            << what << ": the old sound still plays 50 ms after the load, " << m.fallDb << " dB down";
    }
    int sounding = 0;

    sm::ChangeMeasure measure (int at) const
    {
        return sm::measureChange (left.data(), right.data(), now(), at, tessarontest::sampleRate);
    }
};

juce::MidiBuffer chord (bool on)
{
    juce::MidiBuffer midi;
    for (int key : { 60, 64, 67 })
        midi.addEvent (on ? juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, key), 0);
    return midi;
}

// The factory files of a folder, in the order of their paths.
juce::Array<juce::File> factoryFiles (const juce::String& folder, const juce::String& pattern)
{
    auto files =
        juce::File (MORVANTA_FACTORY_PRESETS).getChildFile (folder).findChildFiles (juce::File::findFiles, true, pattern);
    files.sort();
    return files;
}

TEST (TimbreLoadSound, IntoThePlayingLayerLeavesWithoutClick)
{
    const auto files = factoryFiles ("Timbres", "*.vktmbr");
    ASSERT_FALSE (files.isEmpty());

    Player p;
    p.load (PresetKind::timbre, files.getLast());
    for (const auto& file : files)
    {
        p.play (0.3, chord (true));
        int at = p.now();
        p.load (PresetKind::timbre, file);
        p.play (0.1, chord (false));
        p.expectClean (file.getFileNameWithoutExtension() + " over a held chord", at);

        p.play (0.15, chord (true));
        p.play (0.05, chord (false));
        at = p.now();
        p.load (PresetKind::timbre, file);
        p.play (0.1);
        p.expectClean (file.getFileNameWithoutExtension() + " over its own tail", at);
    }
    EXPECT_GE (p.sounding, files.size());
}

// Every factory timbre loaded into the playing layer over the one before, a
// chord held: the voices the load's fade took down stop there without their
// release, and the note played with the load starts from silence as it does
// on a fresh processor that loaded the same timbre. A resonant filter at a
// low cutoff over itself, a sound that starts alike on every processor and
// opens within a millisecond: a voice that kept its filter's state rings on
// with the cut chord there, which must stand no more than 6 dB over a fresh start.
TEST (TimbreLoadSound, TheFirstNoteAfterItStartsAsOnAFreshInstance)
{
    const auto files = factoryFiles ("Timbres", "*.vktmbr");
    ASSERT_FALSE (files.isEmpty());
    juce::MidiBuffer next = chord (false);
    next.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
    const auto noteStart = [] (const Player& p, int from) {
        return sm::measureNoteStart (p.left.data(), p.right.data(), p.now(), from, tessarontest::sampleRate);
    };
    const auto loadOver = [&] (const juce::File& before, const juce::File& file, const juce::String& name, bool startsAlike) {
        Player fresh;
        fresh.load (PresetKind::timbre, file);
        fresh.play (0.05);
        const int freshAt = fresh.now();
        fresh.play (0.05, next);
        const auto alone = noteStart (fresh, freshAt);
        ASSERT_TRUE (alone.sounded) << name << ": the note does not sound on a fresh processor";

        Player p;
        p.load (PresetKind::timbre, before);
        p.play (0.3, chord (true));
        const int from = p.now() + ResetFade::lengthAt (tessarontest::sampleRate);
        p.load (PresetKind::timbre, file);
        p.play (0.1, next);
        const auto after = noteStart (p, from);
        ASSERT_TRUE (after.sounded) << name << ": the note after the load is lost";
        EXPECT_TRUE (sm::startsAsOnAFreshInstance (after, alone))
            << name << ": the note's first 0.1 ms at " << sm::dbOfFreshPeak (after.first, alone)
            << " dB of its peak, on a fresh processor " << sm::dbOfFreshPeak (alone.first, alone) << " dB";
        if (! startsAlike)
            return;
        std::printf ("%s over itself: the next note's first ms at %.1f dB of its peak, on a fresh processor %.1f dB\n",
                     name.toRawUTF8(), sm::dbOfFreshPeak (after.onset, alone), sm::dbOfFreshPeak (alone.onset, alone));
        EXPECT_TRUE (sm::ringsAsOnAFreshInstance (after, alone))
            << name << ": the note rings on with the filter of the chord the load cut";
    };
    for (int i = 0; i < files.size(); ++i)
        loadOver (files[(i + files.size() - 1) % files.size()], files[i], files[i].getFileNameWithoutExtension(), false);

    const juce::TemporaryFile resonant ("Resonant Low.vktmbr");
    ASSERT_TRUE (resonant.getFile().replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<Preset name="Resonant Low" author="Test" id="0" version="1.0">
  <param name="VCA Source" value="ENV2"/>
  <param name="ENV2 Attack" value="0"/>
  <param name="ENV2 Sustain" value="1.0"/>
  <param name="ENV2 Release" value="0.6"/>
  <param name="VCF Resonance" value="1.0"/>
  <param name="VCF Frequency" value="0.2"/>
</Preset>
)"));
    loadOver (resonant.getFile(), resonant.getFile(), "Resonant Low", true);
}

TEST (EffectLoadSound, OverTheEffectsTailLeavesWithoutClick)
{
    for (const auto kind : { PresetKind::reverb, PresetKind::delay })
    {
        const bool reverb = kind == PresetKind::reverb;
        const auto files = factoryFiles (reverb ? "Reverb" : "Delay", reverb ? "*.vkfx1" : "*.vkfx2");
        ASSERT_FALSE (files.isEmpty());

        // A held chord that stops dead, sent in full to the effect, whose
        // return alone is heard, on pair 2: when the load comes, the chord has
        // ended and only the effect sounds.
        Player p;
        const juce::String fx = reverb ? "1" : "2";
        p.rig.setText ("FX " + fx + " Audio Output Number", "2");
        p.pair = 1;
        p.rig.setText ("FX " + fx + " State", "on");
        p.rig.setText ("Layer 1 FX" + fx + " Send", "1.0");
        p.rig.setText ("Layer 1 ENV2 Sustain", "1.0");
        p.rig.setText ("Layer 1 ENV2 Release", "0.0");
        for (const auto& file : files)
        {
            p.play (0.8, chord (true));
            // The reverb rings on by itself; the delay's echoes of the chord
            // go on for one delay time.
            p.play (reverb ? 0.15 : 0.03, chord (false));
            const int at = p.now();
            p.load (kind, file);
            p.play (0.1);
            // The reset empties the reverb's queued block and filters too:
            // nothing of the faded tail comes back.
            p.expectClean (file.getFileNameWithoutExtension() + " over the tail", at, 60.0);
        }
        EXPECT_GE (p.sounding, files.size());
    }
}

// A host that loads a global preset from its own thread while its audio
// thread plays: the load waits for the next block, which fades the old sound.
TEST (GlobalLoadSound, FromAnotherThreadLeavesWithoutClick)
{
    const auto files = factoryFiles ("Presets", "*.vkprst");
    ASSERT_FALSE (files.isEmpty());

    Player p;
    p.load (PresetKind::global, files.getLast());
    for (const auto& file : files)
    {
        p.play (0.3, chord (true));
        const int at = p.now();
        std::thread host ([&] { p.load (PresetKind::global, file); });
        host.join();
        p.play (0.1, chord (false));
        p.expectClean (file.getFileNameWithoutExtension() + " from the host's thread", at, 60.0);
    }
    EXPECT_GE (p.sounding, files.size() / 2);
}
// A note played in the block right after a host's thread loaded a global
// preset over a chord waits for the fade and for the load's values to land:
// at most 50 ms, in short host blocks as in long ones (in the shortest the
// values land over several blocks). And it is not lost: it peaks as the same
// note does on the new sound alone.
TEST (GlobalLoadSound, TheNextNoteWaitsLittleAtAnyBlockSize)
{
    const auto presets = juce::File (MORVANTA_FACTORY_PRESETS).getChildFile ("Presets");
    const auto from = presets.getChildFile ("Pad/Warm Pad.vkprst"), to = presets.getChildFile ("Lead/Sync Lead.vkprst");
    ASSERT_TRUE (from.existsAsFile() && to.existsAsFile());
    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 0);
    for (const int block : { 32, 256, 1024 })
    {
        const auto playAfter = [&] (bool chordFirst) {
            Player p;
            p.rig.processor->prepareToPlay (tessarontest::sampleRate, block);
            p.load (PresetKind::global, chordFirst ? from : to);
            std::vector<float> level;
            const auto render = [&] (const juce::MidiBuffer& midi) {
                const auto out = p.rig.render (block, midi);
                for (int i = 0; i < block; ++i)
                    level.push_back (std::abs (out.getSample (0, i)) + std::abs (out.getSample (1, i)));
            };
            if (chordFirst)
            {
                render (chord (true));
                while (level.size() < 13000)
                    render ({});
                std::thread host ([&] { p.load (PresetKind::global, to); });
                host.join();
            }
            const int at = (int) level.size();
            auto midi = chord (false);
            midi.addEvents (note, 0, -1, 0);
            render (midi);
            while ((int) level.size() < at + 13000)
                render ({});
            return std::pair { std::vector<float> (level.begin() + at, level.end()), chordFirst ? 400 : 0 };
        };
        const auto [after, fadeEnd] = playAfter (true);
        const auto [alone, start] = playAfter (false);
        // Past the chord's fade, the note's onset: a twentieth of its peak.
        const float top = *std::max_element (after.begin() + fadeEnd, after.end());
        EXPECT_GT (top, 0.5f * *std::max_element (alone.begin() + start, alone.end()))
            << "blocks of " << block << ": the note after the load is lost";
        int onset = fadeEnd;
        while (onset < (int) after.size() && after[(size_t) onset] < 0.05f * top)
            ++onset;
        EXPECT_LE (onset, (int) (0.05 * tessarontest::sampleRate)) << "blocks of " << block;
    }
}

// The editor turns a setting of the edited layer (layer 1) that stops its
// notes, over a held chord: from the message thread while the audio thread
// plays, whose next block takes the change up, or from the audio thread
// between two blocks. Layer 1 alone is heard; the other layers, which play
// the chord too, and the returns sound on pair 2.
TEST (VoiceSettingSound, ChangedOverAChordWithoutClick)
{
    const auto files = factoryFiles ("Timbres", "*.vktmbr");
    ASSERT_FALSE (files.isEmpty());
    const juce::StringArray settings { "Polyphony Mode", "Polyphony Voices", "Polyphony Mono Mode", "Unisono Voices" };

    for (const bool fromMessageThread : { true, false })
    {
        Player p;
        for (int L = 2; L <= 8; ++L)
            p.rig.setText ("Layer " + juce::String (L) + " Audio Output Number", "2");
        for (const auto* fx : { "1", "2", "3" })
            p.rig.setText (juce::String ("FX ") + fx + " Audio Output Number", "2");
        for (const auto& file : files)
        {
            p.load (PresetKind::timbre, file);
            for (const auto& setting : settings)
            {
                auto* shown = p.rig.processor->parameterManager.findParameterByName (setting);
                ASSERT_NE (shown, nullptr) << setting;
                p.play (0.3, chord (true));
                const int at = p.now();
                // To the other end of its range, a change whatever it was.
                const float value = shown->getNormalisedValue() < 0.5f ? 1.0f : 0.0f;
                if (fromMessageThread)
                    std::thread ([&] { shown->setNormalisedValue (value, true); }).join();
                else
                    shown->setNormalisedValue (value, true);
                p.play (0.1, chord (false));
                // The notes stop: 50 ms later the chord has gone.
                p.expectClean (file.getFileNameWithoutExtension() + ": " + setting
                                   + (fromMessageThread ? " from the editor" : " between two blocks"),
                               at);
            }
        }
        EXPECT_GE (p.sounding, files.size() * settings.size() / 2);
    }
}
} // namespace

// The switches the engine declares of the voices' signal path (the edited
// layer's, and Sound Quality, every layer's), turned in the editor from each
// setting to each other over every factory timbre's held chord: no click, no
// audible step in the 30 ms from the switch (the whole dip) more than 12 dB
// over the larger of the old sound's own steps and the new one's once settled.
namespace
{
std::vector<int32_t> declaredVoiceSwitches()
{
    std::vector<int32_t> ids;
    for (const auto& s : switchingSettings)
        if (s.dip == SwitchDip::voices)
            ids.push_back (s.id);
    return ids;
}

// A parameter's name by its index, from the parameter table itself.
juce::String parameterName (int32_t id)
{
    static const auto table = juce::parseXML (juce::File (MORVANTA_RESOURCES_DIR).getChildFile ("parameters.xml"));
    if (table != nullptr)
        for (auto* param : table->getChildWithTagNameIterator ("param"))
            if (param->getIntAttribute ("index", -1) == id)
                return param->getStringAttribute ("name");
    return "Setting" + juce::String (id);
}
} // namespace

class VoiceSwitchSound : public ::testing::TestWithParam<int32_t>
{};

TEST_P (VoiceSwitchSound, TurnedOverAChordWithoutClick)
{
    const auto files = factoryFiles ("Timbres", "*.vktmbr");
    ASSERT_FALSE (files.isEmpty());
    Player p;
    for (int L = 2; L <= 8; ++L)
        p.rig.setText ("Layer " + juce::String (L) + " Audio Output Number", "2");
    for (const auto* fx : { "1", "2", "3" })
        p.rig.setText (juce::String ("FX ") + fx + " Audio Output Number", "2");
    // A layer's index is the edited layer's control.
    auto* shown = p.rig.processor->parameterManager.getParameter (GetParam());
    ASSERT_NE (shown, nullptr);
    const auto* choice = dynamic_cast<const EnumParameter*> (shown);
    const int choices = choice != nullptr ? choice->getNumItems() : 2;
    const auto name = shown->getName();

    int sounding = 0, over = 0;
    double worst = -1000.0, worstStep = 0.0, largestClick = 0.0;
    const auto order = sm::eachMoveOnce (choices);
    for (const auto& file : files)
    {
        p.load (PresetKind::timbre, file);
        shown->setIntValue (order[0], true);
        p.play (0.3, chord (true));
        std::vector<std::pair<juce::String, int>> switches;
        for (size_t k = 1; k < order.size(); ++k)
        {
            switches.push_back (
                { file.getFileNameWithoutExtension() + ": " + juce::String (order[k - 1]) + " -> " + juce::String (order[k]),
                  p.now() });
            shown->setIntValue (order[k], true);
            p.play (0.15);
        }
        p.play (0.05, chord (false));
        for (const auto& [what, at] : switches)
        {
            const auto m = sm::measureChange (p.left.data(), p.right.data(), p.now(), at, tessarontest::sampleRate, 0.03, 0.05);
            if (! m.sounded)
                continue;
            ++sounding;
            const bool click = m.stepOverUsualDb > 12.0 && m.largestStep > sm::inaudibleStep;
            EXPECT_FALSE (click) << what << ": a click at the switch, " << m.stepOverUsualDb << " dB";
            if (click)
            {
                ++over;
                largestClick = std::max (largestClick, m.largestStep);
            }
            if (m.stepOverUsualDb > worst)
            {
                worst = m.stepOverUsualDb;
                worstStep = m.largestStep;
            }
        }
    }
    EXPECT_GE (sounding, files.size() * (choices - 1) / 2);
    std::printf ("%s: %d of %d switches over 12 dB, worst %+.1f dB (a step of %.3f), largest click %.3f\n", name.toRawUTF8(),
                 over, sounding, worst, worstStep, largestClick);
}

INSTANTIATE_TEST_SUITE_P (VoicePath, VoiceSwitchSound, ::testing::ValuesIn (declaredVoiceSwitches()),
                          [] (const auto& each) { return parameterName (each.param).removeCharacters (" ").toStdString(); });

namespace
{
// Layers 1 and 3 alone, each on an output pair of its own (1 and 2), the
// send effects on pair 3.
void layersOneAndThreeApart (Player& p)
{
    for (int L = 1; L <= 8; ++L)
    {
        p.rig.setText ("Layer " + juce::String (L) + " Enabled", L == 1 || L == 3 ? "on" : "off");
        p.rig.setText ("Layer " + juce::String (L) + " Audio Output Number", L == 3 ? "2" : "1");
    }
    for (const auto* fx : { "1", "2", "3" })
        p.rig.setText (juce::String ("FX ") + fx + " Audio Output Number", "3");
}

// A timbre loaded into layer 3 while layers 1 and 3 hold a chord: layer 1
// carries on sample for sample as it does without the load; layer 3 fades
// out without a click, and its next note, in the block right after, plays
// at the fade's end (the timbre's values land there, with its reset).
TEST (TimbreLoadSound, IntoLayerThreeLeavesLayerOneUntouched)
{
    const auto files = factoryFiles ("Timbres", "*.vktmbr");
    ASSERT_GE (files.size(), 2);
    const int fade = ResetFade::lengthAt (tessarontest::sampleRate);
    juce::MidiBuffer next = chord (false);
    next.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 0);
    std::vector<float> layerOne[2];
    for (const bool withLoad : { false, true })
    {
        for (const int pair : { 0, 1 })
        {
            Player p;
            layersOneAndThreeApart (p);
            p.pair = pair;
            p.load (PresetKind::timbre, files[0], 2);
            p.play (0.3, chord (true));
            const int at = p.now();
            if (withLoad)
                p.load (PresetKind::timbre, files[1], 2);
            p.play (0.2, next);
            if (pair == 0)
            {
                layerOne[withLoad ? 1 : 0] = p.left;
                continue;
            }
            if (! withLoad)
                continue;
            const auto m = p.measure (at);
            ASSERT_TRUE (m.sounded);
            EXPECT_LE (m.stepOverUsualDb, 6.0) << "a click as layer 3 fades";
            int onset = at + fade;
            while (onset < p.now() && std::abs (p.left[(size_t) onset]) + std::abs (p.right[(size_t) onset]) < 1.0e-5f)
                ++onset;
            std::printf ("the note after the timbre load sounds %.1f ms after it\n",
                         1000.0 * (onset - at) / tessarontest::sampleRate);
            EXPECT_LT (onset, p.now()) << "the note after the load is lost";
            EXPECT_LE (onset - at, fade + (int) (0.002 * tessarontest::sampleRate));
        }
    }
    ASSERT_FALSE (layerOne[0].empty());
    EXPECT_TRUE (layerOne[0] == layerOne[1]) << "the load into layer 3 touched layer 1";
}

// A timbre loaded over a chord that feeds the reverb, then the reverb's
// preset loaded again 4 ms later, while the timbre's fade still runs, for
// every factory reverb: the reverb joins the fade where it stands and fades
// its whole length, to the sample where the reset of both falls, so its
// return, on a pair of its own, steps no more than the loads' usual 6 dB over
// its own largest step (cut at the timbre's end, half way down, it steps some
// 11 dB over).
TEST (ReverbLoadSound, JoiningATimbresFadeLateStillFadesWhole)
{
    const auto timbres = factoryFiles ("Timbres", "*.vktmbr");
    const auto reverbs = factoryFiles ("Reverb", "*.vkfx1");
    ASSERT_GE (timbres.size(), 2);
    ASSERT_GE (reverbs.size(), 2);
    double worst = -100.0;
    for (const auto& reverb : reverbs)
    {
        Player p;
        p.rig.setText ("FX 1 State", "on");
        p.rig.setText ("Layer 1 FX1 Send", "1.0");
        p.rig.setText ("FX 1 Audio Output Number", "2");
        p.pair = 1;
        p.load (PresetKind::reverb, reverb);
        p.load (PresetKind::timbre, timbres[0]);
        p.play (0.5, chord (true));
        p.load (PresetKind::timbre, timbres[1]);
        p.play (0.004);
        const int at = p.now();
        p.load (PresetKind::reverb, reverb);
        p.play (0.1, chord (false));
        const auto m = p.measure (at);
        if (! m.sounded)
            continue;
        worst = juce::jmax (worst, m.stepOverUsualDb);
        EXPECT_LE (m.stepOverUsualDb, 6.0) << reverb.getFileNameWithoutExtension()
                                           << ": the reverb was cut in the middle of its fade";
    }
    std::printf ("reverb loads 4 ms after a timbre load: largest step %.1f dB over the usual\n", worst);
    EXPECT_GT (worst, -100.0) << "no reverb rang";
}
} // namespace
