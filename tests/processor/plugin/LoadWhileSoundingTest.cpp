// A sound changed while it plays, through the shipped Morvanta.so as a host
// does it: every factory global preset and timbre loaded over the one before
// it between two blocks, once with a chord held and once while only its tail
// rings, and All Notes Off (controller 123) in the middle of a block. The old
// sound must leave without a click (no step through the fade and the reset
// at its end more than 6 dB over its own largest step) and be gone 50 ms
// later (60 dB down). And the first note after a load starts as it does on a
// fresh instance of the loaded sound.
#include "FactorySoundState.h"
#include "PluginRig.h"
#include "dsp/ResetFade.h"
#include "support/SoundMeasures.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using namespace pluginrig;
namespace sm = soundmeasures;

constexpr double clickDb = 6.0, goneDb = 60.0, silentDbfs = -80.0;
const std::vector<int> chord { 60, 64, 67 };

int samplesOf (double seconds) { return (int) (seconds * rate); }

juce::MidiBuffer chordEvents (bool on, int sample = 0)
{
    juce::MidiBuffer midi;
    for (int key : chord)
        midi.addEvent (on ? juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, key), sample);
    return midi;
}

struct Change
{
    juce::String what;
    sm::ChangeMeasure measure;
};

// Each file loaded over the one before: first while the chord is held, then
// after a short chord let go, while its release and effects ring.
std::vector<Change> loadEachOverTheLast (const std::vector<juce::File>& files)
{
    std::vector<Change> changes;
    Session s;
    if (s.plugin == nullptr || files.empty())
        return changes;
    restoreState (*s.plugin, stateFor (files.front()));
    s.plugin->prepare (rate, Session::hostBlock);
    for (size_t i = 0; i < files.size(); ++i)
    {
        const auto& next = files[(i + 1) % files.size()];
        const auto name = files[i].getFileNameWithoutExtension() + " -> " + next.getFileNameWithoutExtension();
        s.play (0.3, chordEvents (true));
        int at = s.now();
        restoreState (*s.plugin, stateFor (next));
        // The keys go up in the block right after the load.
        s.play (0.1, chordEvents (false));
        changes.push_back ({ name + " (chord held)", s.measure (at) });

        s.play (0.15, chordEvents (true));
        s.play (0.05, chordEvents (false));
        at = s.now();
        restoreState (*s.plugin, stateFor (next));
        s.play (0.1);
        changes.push_back ({ next.getFileNameWithoutExtension() + " reloaded (tail ringing)", s.measure (at) });
    }
    return changes;
}

// All Notes Off in the middle of a block with the chord held, each file in
// an instance of its own; the send effects' returns go to output pair 2 and
// ring on, as the layers' notes are all that stops.
std::vector<Change> allNotesOffOverEach (const std::vector<juce::File>& files)
{
    juce::StringPairArray returnsApart;
    for (const auto* fx : { "1", "2", "3" })
        returnsApart.set (juce::String ("FX ") + fx + " Audio Output Number", "2");
    std::vector<Change> changes;
    for (const auto& file : files)
    {
        Session s;
        if (s.plugin == nullptr)
            return changes;
        restoreState (*s.plugin, stateFor (file, returnsApart));
        s.plugin->prepare (rate, Session::hostBlock);
        s.play (0.3, chordEvents (true));
        const int offset = Session::hostBlock / 3;
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), offset);
        const int at = s.now() + offset;
        s.play (0.1, midi);
        changes.push_back ({ file.getFileNameWithoutExtension(), s.measure (at) });
    }
    return changes;
}

void expectNoClickAndGone (const std::vector<Change>& changes)
{
    int sounding = 0;
    for (const auto& c : changes)
    {
        if (! c.measure.sounded)
            continue;
        ++sounding;
        EXPECT_LE (c.measure.stepOverUsualDb, clickDb) << c.what << ": a click at the change";
        // Under -80 dBFS what is left is the new sound's own: its settings
        // landing on the cleared effects stir a few faint echoes.
        EXPECT_TRUE (c.measure.fallDb >= goneDb || c.measure.afterDbfs <= silentDbfs)
            << c.what << ": the old sound still plays 50 ms after the change, " << c.measure.fallDb << " dB down at "
            << c.measure.afterDbfs << " dBFS";
    }
    // The table is about sounds that were playing when they were changed.
    EXPECT_GE (sounding, (int) changes.size() / 2);
    if (std::getenv ("MORVANTA_CHANGE_TABLE") != nullptr)
    {
        std::vector<double> steps;
        for (const auto& c : changes)
            if (c.measure.sounded)
            {
                steps.push_back (c.measure.stepOverUsualDb);
                std::printf ("%-60s step %+6.1f dB  fall %6.1f dB  after %6.1f dBFS\n", c.what.toRawUTF8(),
                             c.measure.stepOverUsualDb, c.measure.fallDb, c.measure.afterDbfs);
            }
        std::sort (steps.begin(), steps.end());
        if (! steps.empty())
            std::printf ("median step %+.1f dB, worst %+.1f dB over %d changes\n", steps[steps.size() / 2], steps.back(),
                         (int) steps.size());
    }
}

juce::File factoryTimbre (const juce::String& name)
{
    for (const auto& f : factoryPresets ("Timbres", "*.vktmbr"))
        if (f.getFileNameWithoutExtension() == name)
            return f;
    ADD_FAILURE() << name.toStdString();
    return {};
}

// A note played in the block right after a load made while a chord sounds:
// it is not lost, and it is the new sound, as loud and as bright as the same
// note played after the same load into silence.
TEST (LoadWhileSounding, TheNextNotePlaysTheNewSound)
{
    const auto from = factoryTimbre ("Deep Sine"), to = factoryTimbre ("Fat Saw Bass");
    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 10);

    // The note after the load: what it plays from its first sound on.
    const auto playNote = [&] (bool chordFirst) {
        Session s;
        restoreState (*s.plugin, stateFor (chordFirst ? from : to));
        s.plugin->prepare (rate, Session::hostBlock);
        if (chordFirst)
        {
            s.play (0.3, chordEvents (true));
            restoreState (*s.plugin, stateFor (to));
            juce::MidiBuffer midi (note);
            midi.addEvents (chordEvents (false), 0, 1, 0);
            s.play (0.5, midi);
        }
        else
            s.play (0.5, note);
        const auto start = (int) (chordFirst ? samplesOf (0.3) : 0);
        int onset = start + samplesOf (0.02); // past the fade of the chord
        while (onset < s.now() && std::abs (s.left[(size_t) onset]) < 1.0e-4f)
            ++onset;
        const int length = samplesOf (0.3);
        EXPECT_LE (onset + length, s.now()) << "the note after the load is lost";
        std::vector<float> l (s.left.begin() + juce::jmin (onset, s.now()),
                              s.left.begin() + juce::jmin (onset + length, s.now()));
        std::vector<float> r (s.right.begin() + juce::jmin (onset, s.now()),
                              s.right.begin() + juce::jmin (onset + length, s.now()));
        return std::pair { l, r };
    };
    const auto [afterLeft, afterRight] = playNote (true);
    const auto [aloneLeft, aloneRight] = playNote (false);
    ASSERT_FALSE (afterLeft.empty());
    ASSERT_FALSE (aloneLeft.empty());
    const int n = (int) juce::jmin (afterLeft.size(), aloneLeft.size());
    const double after = sm::loudness (afterLeft.data(), afterRight.data(), n, rate);
    const double alone = sm::loudness (aloneLeft.data(), aloneRight.data(), n, rate);
    // Its oscillators start at phases of their own: a dB or two either way.
    EXPECT_NEAR (after, alone, 2.0);
    const double afterHz = sm::Spectrum (afterLeft.data(), afterRight.data(), n, rate).centroidHz();
    const double aloneHz = sm::Spectrum (aloneLeft.data(), aloneRight.data(), n, rate).centroidHz();
    // The old sound's centroid lies some 1.4 octaves lower.
    EXPECT_NEAR (afterHz / aloneHz, 1.0, 0.1) << afterHz << " Hz against " << aloneHz << " Hz";
}

// The host state that plays a timbre on all eight layers.
juce::XmlElement stateOnEveryLayer (const juce::File& timbre)
{
    auto state = stateFor (timbre);
    auto* sound = state.getChildByAttribute ("name", "ParametersState");
    if (sound == nullptr)
        return state;
    juce::StringPairArray layerOne;
    for (auto* param : sound->getChildWithTagNameIterator ("param"))
        if (const auto name = param->getStringAttribute ("name"); name.startsWith ("Layer 1 "))
            layerOne.set (name.fromFirstOccurrenceOf ("Layer 1 ", false, false), param->getStringAttribute ("value"));
    auto* extra = sound->getChildByName ("ExtraData");
    auto* matrices = extra != nullptr ? extra->getChildByName ("ModulationMatrixes") : nullptr;
    auto* firstMatrix = matrices != nullptr ? matrices->getChildByName ("ModulationMatrix") : nullptr;
    for (int layer = 1; layer <= 8; ++layer)
    {
        const auto prefix = "Layer " + juce::String (layer) + " ";
        addValue (*sound, prefix + "Enabled", "true");
        if (layer == 1)
            continue;
        for (auto& name : layerOne.getAllKeys())
            addValue (*sound, prefix + name, layerOne[name]);
        if (firstMatrix != nullptr)
        {
            auto* copy = new juce::XmlElement (*firstMatrix);
            copy->setAttribute ("layer", layer - 1);
            matrices->addChildElement (copy);
        }
    }
    return state;
}

// A load over a held chord stops the chord's voices without their release;
// the next note, played in the block after the load, starts from silence as
// the same note does on a fresh instance of the loaded state: its first
// samples lie where the gate has only begun to open. A voice that kept the cut
// note's VCA level sounded them at once, up to 10 dB over the note's peak.
// Every factory global preset and timbre over the one before and a timbre on
// all eight layers, the load faded (made between blocks on the audio thread)
// and made at once (the host stops processing for it), in blocks of 32, 256
// and 4096. A resonant filter at a low cutoff over itself, a sound that
// starts alike on every instance, opening within a millisecond: there a voice
// that kept its filter's state rings on with the cut chord in the note's first
// millisecond, which must stand no more than 6 dB over a fresh start.
TEST (LoadWhileSounding, TheFirstNoteAfterALoadStartsAsOnAFreshInstance)
{
    enum class Load
    {
        faded,
        atOnce
    };
    struct Case
    {
        juce::String name;
        juce::XmlElement from, to;
        int block;
        // The sound starts alike on every instance: its first ms is held too.
        bool startsAlike = false;
    };
    const int blocks[] = { 32, 256, 4096 };
    std::vector<Case> cases;
    auto files = factoryPresets ("Presets", "*.vkprst");
    const auto timbres = factoryPresets ("Timbres", "*.vktmbr");
    files.insert (files.end(), timbres.begin(), timbres.end());
    for (size_t n = 0; n < files.size(); ++n)
    {
        const auto& from = files[n];
        const auto& to = files[(n + 1) % files.size()];
        cases.push_back ({ from.getFileNameWithoutExtension() + " -> " + to.getFileNameWithoutExtension(), stateFor (from),
                           stateFor (to), blocks[n % 3] });
    }
    // A poly sound over another of as many voices, and a mono one over another.
    for (const auto& [from, to] : { std::pair { "Soft Horns", "Synth Brass" }, std::pair { "Fat Saw Bass", "Saw Lead" } })
        for (const int block : blocks)
            cases.push_back ({ juce::String ("eight layers of ") + from + " -> " + to, stateOnEveryLayer (factoryTimbre (from)),
                               stateOnEveryLayer (factoryTimbre (to)), block });

    juce::StringPairArray resonant;
    for (const auto& [name, value] : { std::pair { "Master Volume", "0.5" },
                                       { "Layer 1 Polyphony Voices", "16" },
                                       { "Layer 1 VCA Source", "ENV2" },
                                       { "Layer 1 ENV2 Attack", "0" },
                                       { "Layer 1 ENV2 Sustain", "1.0" },
                                       { "Layer 1 ENV2 Release", "0.6" },
                                       { "Layer 1 VCF Resonance", "1.0" },
                                       { "Layer 1 VCF Frequency", "0.2" } })
        resonant.set (name, value);
    for (int layer = 2; layer <= 8; ++layer)
        resonant.set ("Layer " + juce::String (layer) + " Enabled", "false");
    for (const int block : blocks)
        cases.push_back (
            { "a resonant low filter over itself", makeState (resonant, {}), makeState (resonant, {}), block, true });

    juce::MidiBuffer nextNote = chordEvents (false);
    nextNote.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
    const auto table = std::getenv ("MORVANTA_CHANGE_TABLE") != nullptr;
    double worstOnsetDb = -1.0e9;
    for (const auto& c : cases)
    {
        Session fresh;
        fresh.blockSize = c.block;
        restoreState (*fresh.plugin, c.to);
        // The state as a host keeps it, with every value: loaded over another
        // sound, it leaves nothing of that sound's settings.
        void* data = nullptr;
        const auto size = fresh.plugin->dispatch (vst::opGetChunk, vst::chunkBank, 0, &data);
        ASSERT_GT (size, 0);
        juce::MemoryBlock loaded (data, (size_t) size);
        fresh.plugin->prepare (rate, c.block);
        fresh.play (0.05);
        const int freshAt = fresh.now();
        fresh.play (0.05, nextNote);
        const auto alone = fresh.noteStartFrom (freshAt);
        ASSERT_TRUE (alone.sounded) << c.name << ": the note does not sound on a fresh instance";
        EXPECT_TRUE (sm::startsAsOnAFreshInstance (alone, alone))
            << c.name << ": on a fresh instance the note starts " << sm::dbOfFreshPeak (alone.first, alone) << " dB of its peak";
        for (const auto load : { Load::faded, Load::atOnce })
        {
            Session s;
            s.blockSize = c.block;
            restoreState (*s.plugin, c.from);
            s.plugin->prepare (rate, c.block);
            s.play (0.3, chordEvents (true));
            // Faded, the note waits for the fade to take the chord to silence.
            const int from = s.now() + (load == Load::faded ? ResetFade::lengthAt (rate) : 0);
            if (load == Load::atOnce)
                s.plugin->release();
            s.plugin->dispatch (vst::opSetChunk, vst::chunkBank, (vst::IntPtr) loaded.getSize(), loaded.getData());
            if (load == Load::atOnce)
                s.plugin->prepare (rate, c.block);
            s.play (0.1, nextNote);
            const auto what = c.name + (load == Load::faded ? ", faded" : ", at once") + ", blocks of " + juce::String (c.block);
            const auto after = s.noteStartFrom (from);
            ASSERT_TRUE (after.sounded) << what << ": the note after the load is lost";
            if (table)
                std::printf ("%-70s first 0.1 ms at %+7.1f dB of the note's peak (fresh %+7.1f dB), first ms %+7.1f dB "
                             "(fresh %+7.1f dB)\n",
                             what.toRawUTF8(), sm::dbOfFreshPeak (after.first, alone), sm::dbOfFreshPeak (alone.first, alone),
                             sm::dbOfFreshPeak (after.onset, alone), sm::dbOfFreshPeak (alone.onset, alone));
            EXPECT_TRUE (sm::startsAsOnAFreshInstance (after, alone))
                << what << ": the note's first 0.1 ms at " << sm::dbOfFreshPeak (after.first, alone)
                << " dB of its peak, its first ms at " << sm::dbOfFreshPeak (after.onset, alone) << " dB; on a fresh instance "
                << sm::dbOfFreshPeak (alone.first, alone) << " and " << sm::dbOfFreshPeak (alone.onset, alone) << " dB";
            if (! c.startsAlike)
                continue;
            EXPECT_TRUE (sm::ringsAsOnAFreshInstance (after, alone))
                << what << ": the note rings on with the filter of the chord the load cut";
            worstOnsetDb =
                std::max (worstOnsetDb, sm::dbOfFreshPeak (after.onset, alone) - sm::dbOfFreshPeak (alone.onset, alone));
        }
    }
    std::printf ("a resonant low filter over itself: the next note's first ms at most %+.1f dB over a fresh instance's\n",
                 worstOnsetDb);
}

TEST (LoadWhileSounding, GlobalPresetsLeaveWithoutClick)
{
    expectNoClickAndGone (loadEachOverTheLast (factoryPresets ("Presets", "*.vkprst")));
}

TEST (LoadWhileSounding, TimbresLeaveWithoutClick)
{
    expectNoClickAndGone (loadEachOverTheLast (factoryPresets ("Timbres", "*.vktmbr")));
}

TEST (LoadWhileSounding, AllNotesOffStopsGlobalPresetsWithoutClick)
{
    expectNoClickAndGone (allNotesOffOverEach (factoryPresets ("Presets", "*.vkprst")));
}

TEST (LoadWhileSounding, AllNotesOffStopsTimbresWithoutClick)
{
    expectNoClickAndGone (allNotesOffOverEach (factoryPresets ("Timbres", "*.vktmbr")));
}
} // namespace
