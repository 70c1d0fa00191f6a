// The processor under three threads at once: the audio thread renders with
// notes held, a host thread automates the layers' note input and restores
// values, the message thread delivers the asynchronous updates. A lock taken
// in two orders deadlocks here within moments; the watchdog turns that into
// a failure instead of a hung test run.
#include "TessaronTestRig.h"
#include "dsp/ResetFade.h"
#include "engine/LayerVoiceParams.h"
#include "parameters/FloatParameter.h"
#include "parameters/IntParameter.h"
#include "parameters/StringParameter.h"
#include "presets/FilePreset.h"
#include "processor/MidiControl.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <semaphore>
#include <span>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "parameters/EventIds.h"
#include "parameters/ParameterIds.h"
#include "parameters/LayerParameterLayout.h"

using namespace tessarontest;

namespace
{
// How long the threads run: a couple of seconds by default, longer when asked
// (the ThreadSanitizer run sets MORVANTA_STRESS_SECONDS).
int runMilliseconds()
{
    const auto text = juce::SystemStats::getEnvironmentVariable ("MORVANTA_STRESS_SECONDS", {});
    const int seconds = text.getIntValue();
    return seconds > 0 ? seconds * 1000 : 1500;
}
} // namespace

TEST (TessaronThreads, AutomatingNoteInputWhileNotesPlayNeverDeadlocks)
{
    Rig rig;
    auto& t = *rig.processor;
    auto& pm = t.parameterManager;

    for (int L = 0; L < LayerParameterLayout::numLayers; ++L)
        pm.setBoolValue (LayerParameterLayout::indexOfCopy (L, ParameterId::enabled), true);
    // An arpeggiator that runs keeps its lock busy on the audio thread.
    pm.setIntValue (LayerParameterLayout::indexOfCopy (1, ParameterId::arpeMode), 1);
    pm.setIntValue (LayerParameterLayout::indexOfCopy (3, ParameterId::arpeMode), 3);
    pm.setIntValue (ParameterId::arpeggioSyncMode, 0);

    // Two slots, so the host's writes go through the host path.
    t.assignHostParameter (0, pm.getParameter (LayerParameterLayout::indexOfCopy (2, ParameterId::enabled)));
    t.assignHostParameter (1, pm.getParameter (LayerParameterLayout::indexOfCopy (1, ParameterId::volume)));

    std::atomic<bool> stop { false };
    std::atomic<int> audioBlocks { 0 }, hostRounds { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> out (22, 128);
        for (int block = 0; ! stop; ++block)
        {
            juce::MidiBuffer midi;
            const int key = 48 + block % 24;
            midi.addEvent (juce::MidiMessage::noteOn (1 + block % 3, key, (juce::uint8) 90), block % 128);
            if (block % 5 == 4)
                midi.addEvent (juce::MidiMessage::noteOff (1 + (block - 4) % 3, 48 + (block - 4) % 24), 64);
            if (block % 97 == 96)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 100);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 74 + block % 2, block % 128), 10);
            t.processBlock (out, midi);
            ++audioBlocks;
        }
    });

    std::thread host ([&] {
        Preset values;
        for (int round = 0; ! stop; ++round)
        {
            for (int L = 0; L < LayerParameterLayout::numLayers; ++L)
            {
                pm.setBoolValue (LayerParameterLayout::indexOfCopy (L, ParameterId::enabled), (round + L + 1) % 3 != 0);
                pm.setIntValue (LayerParameterLayout::indexOfCopy (L, ParameterId::midiChannel), (round + L + 1) % 4);
            }
            t.setParameter (0, (float) (round % 2));
            t.setParameter (1, (float) (round % 10) / 10.0f);
            pm.setIntValue (ParameterId::arpeggioSyncMode, round % 3);
            t.handleEvent (EventId::arpeGroupHoldModeClear);

            // Restoring a set of values, as a state or a preset does.
            if (round % 8 == 0)
                pm.captureValues (&values, t.presetKinds.globalPresetIndices);
            for (int i = 0; i < values.getNumValues(); i += 37)
                pm.setTextValue (values.getValueIndex (i), values.getValueText (i));
            ++hostRounds;
        }
    });

    // Watchdog: a deadlock leaves both threads stuck, so the run ends here.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) runMilliseconds();
    int lastAudio = -1, lastHost = -1;
    auto audioProgress = juce::Time::getMillisecondCounter(), hostProgress = audioProgress;
    auto* cutoff = pm.getParameter (LayerParameterLayout::indexOfCopy (1, ParameterId::vcfFrequency));
    for (int round = 0; juce::Time::getMillisecondCounter() < deadline; ++round)
    {
        testsupport::pumpMessages (20);
        // The editor: the step lamps, and MIDI learning while controllers come in.
        for (int L = 0; L < LayerParameterLayout::numLayers; ++L)
            EXPECT_LT (t.getNoteInput().getArpeggiator (L).getCurrentStep(), Arpeggiator::maxSteps);
        t.midiControl->setLearning (round % 4 == 1);
        if (round % 4 == 1)
            t.midiControl->selectLearnParameter (cutoff);
        if (round % 4 == 3)
            t.midiControl->clearAll();
        const auto now = juce::Time::getMillisecondCounter();
        if (audioBlocks != lastAudio)
            lastAudio = audioBlocks, audioProgress = now;
        if (hostRounds != lastHost)
            lastHost = hostRounds, hostProgress = now;
        if (now - audioProgress > testsupport::waitLimitMilliseconds || now - hostProgress > testsupport::waitLimitMilliseconds)
        {
            std::fprintf (stderr, "deadlock: audio at block %d, host at round %d\n", audioBlocks.load(), hostRounds.load());
            std::abort();
        }
    }
    stop = true;
    audio.join();
    host.join();

    EXPECT_GT (audioBlocks.load(), 10);
    EXPECT_GT (hostRounds.load(), 10);
}

namespace
{
bool engineSettingsEqual (Tessaron& a, Tessaron& b)
{
    const auto difference = firstSettingDifference (a, b);
    if (! difference.empty())
        ADD_FAILURE() << difference << " differs";
    return difference.empty();
}

// Two global presets that differ in every layer's continuous values and in
// their matrices, whose assigns follow the modulation wheel. The processor is
// left with a third set of values, so a change that never arrives shows.
std::vector<std::unique_ptr<Preset>> makeDifferingPresets (Tessaron& t)
{
    std::vector<std::unique_ptr<Preset>> presets;
    for (int variant = 0; variant < 3; ++variant)
    {
        for (int L = 0; L < LayerParameterLayout::numLayers; ++L)
            for (int j = ParameterGroups::layerSettings.first; j <= ParameterGroups::layerSettings.last; ++j)
                if (auto* p = dynamic_cast<FloatParameter*> (
                        t.parameterManager.getParameter (LayerParameterLayout::indexOfCopy (L, j))))
                    p->setNormalisedValue (0.3f + 0.2f * (float) variant, true);
        for (int L = 0; L < LayerParameterLayout::numLayers; ++L)
        {
            auto& matrix = t.getMatrix (L);
            matrix.clear();
            if (variant < 2)
                matrix.addAssign ({ ParameterModulationMatrix::modulation,
                                    variant == 0 ? ParameterId::volume : ParameterId::vcfFrequency, 0.25f },
                                  true);
        }
        if (variant < 2)
            presets.push_back (t.createGlobalPreset());
    }
    return presets;
}

// The send effects' and return strips' values, which go straight to the engine.
constexpr ParameterGroup mixer = ParameterGroups::sendEffects;
} // namespace

// A host's thread loads a global preset while a chord plays on layer 1, in
// blocks of 32, 64 and 128 samples (the fade then has only one block before
// its last). The silent layers need no fade: their
// values land while layer 1's old sound fades on its old settings, before the
// block where the fade ends, which then has only layer 1's and the mixer's to
// land. Once landed, everything equals the same load made in silence.
TEST (TessaronThreads, ALoadGivesTheSilentLayersTheirValuesWhileTheSoundingOnesFade)
{
    for (const int block : { 32, 64, 128 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (block));
        Rig kept, before, atOnce;
        const auto presets = makeDifferingPresets (*kept.processor);
        for (auto* rig : { &kept, &before, &atOnce })
            rig->processor->applyGlobalPreset (*presets[0]);
        atOnce.processor->applyGlobalPreset (*presets[1]);
        kept.render (block, noteOnAt (0, 60));
        for (int i = 0; i < 100; ++i)
            kept.render (block);
        ASSERT_EQ (kept.processor->getEngine()->getSoundingSources() & SynthEngine::allLayers, SynthEngine::layerSource (0));

        std::thread host ([&] { kept.processor->applyGlobalPreset (*presets[1]); });
        host.join();
        const int fade = ResetFade::lengthAt (sampleRate);
        int rendered = 0;
        for (; rendered + block < fade; rendered += block)
            kept.render (block);
        const auto silent = SynthEngine::allLayers & ~SynthEngine::layerSource (0);
        const auto settled = firstSettingDifference (*kept.processor, *atOnce.processor, silent);
        EXPECT_TRUE (settled.empty()) << settled << " has not landed before the fade's last block";
        const auto fading = firstSettingDifference (*kept.processor, *before.processor, SynthEngine::layerSource (0));
        EXPECT_TRUE (fading.empty()) << fading << " changed while its old sound faded";

        for (; rendered < fade + 2048; rendered += block)
            kept.render (block);
        EXPECT_TRUE (engineSettingsEqual (*kept.processor, *atOnce.processor));
    }
}

// Another thread loads presets and sets values while blocks render. Its
// changes reach the engine at block starts; once it stops and the blocks have
// taken what it left, the engine holds what a fresh one given the same final
// values holds: no change lost, none overtaken by an older one.
TEST (TessaronThreads, ChangesFromAnotherThreadReachTheEngineWithTheirLastValues)
{
    Rig rig, fresh;
    auto& t = *rig.processor;
    const auto presets = makeDifferingPresets (t);
    juce::MidiBuffer wheel;
    wheel.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 0);
    rig.render (128, wheel);
    fresh.render (128, wheel);

    std::atomic<bool> stop { false }, writerDone { false };
    std::atomic<int> audioBlocks { 0 }, rounds { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> out (22, 128);
        while (! writerDone)
        {
            juce::MidiBuffer midi;
            if (audioBlocks % 50 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + audioBlocks % 12, (juce::uint8) 100), 0);
            t.processBlock (out, midi);
            ++audioBlocks;
        }
        // The writer has stopped: the next blocks take what it left.
        for (int block = 0; block < 64; ++block)
        {
            juce::MidiBuffer none;
            t.processBlock (out, none);
        }
    });

    int lastRound = 0;
    std::thread writer ([&] {
        int round = 0;
        for (; ! stop; ++round)
        {
            t.applyGlobalPreset (*presets[(size_t) (round % 2)]);
            for (int i = mixer.first; i <= mixer.last; ++i)
                if (auto* p = t.parameterManager.getParameter (i))
                    p->setNormalisedValue ((float) ((round + i) % 7) / 6.0f, true);
            ++rounds;
        }
        lastRound = round - 1;
        writerDone = true;
    });

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmin (runMilliseconds(), 1000);
    while (juce::Time::getMillisecondCounter() < deadline || rounds < 3 || audioBlocks < 10)
        testsupport::pumpMessages (20);
    stop = true;
    writer.join();
    audio.join();

    fresh.processor->applyGlobalPreset (*presets[(size_t) (lastRound % 2)]);
    for (int i = mixer.first; i <= mixer.last; ++i)
        if (auto* p = fresh.processor->parameterManager.getParameter (i))
            p->setValueFrom (t.parameterManager.getParameter (i), true);
    EXPECT_TRUE (engineSettingsEqual (t, *fresh.processor));
}

namespace
{
// A layer value a thread sets, on a parameter its layer's matrix may modulate.
struct LayerValue
{
    int layer, local;
    float value;
};

// Modulation wheel assigns on some of the values, and the wheel moved on every
// layer's channel, so a modulated value differs from its parameter's.
void modulateSome (Rig& rig)
{
    auto& t = *rig.processor;
    t.getMatrix (0).addAssign ({ ParameterModulationMatrix::modulation, ParameterId::volume, 0.25f }, true);
    t.getMatrix (3).addAssign ({ ParameterModulationMatrix::modulation, ParameterId::vcfFrequency, -0.5f }, true);
    t.getMatrix (3).addAssign ({ ParameterModulationMatrix::expression, ParameterId::vcfFrequency, 0.125f }, true);
    juce::MidiBuffer controllers;
    for (int channel = 1; channel <= 16; ++channel)
    {
        controllers.addEvent (juce::MidiMessage::controllerEvent (channel, 1, 80), 0);
        controllers.addEvent (juce::MidiMessage::controllerEvent (channel, 11, 30), 0);
    }
    rig.render (128, controllers);
}

void setLayerValues (Tessaron& t, std::span<const LayerValue> values)
{
    for (const auto& v : values)
        t.parameterManager.getParameter (LayerParameterLayout::indexOfCopy (v.layer, v.local))
            ->setNormalisedValue (v.value, true);
    // A new assign resends its target's value, which this batch must read through it.
    t.getMatrix (2).addAssign ({ ParameterModulationMatrix::modulation, ParameterId::vcfResonance, 0.5f }, true);
}
} // namespace

// Values and an assign set on another thread while blocks render are taken up
// at the next block's start, through the matrices as they are then: the engine
// and the sound end as where the same changes are made at once.
TEST (TessaronThreads, ABlockTakesUpKeptValuesAsTheSameChangesMadeAtOnce)
{
    // Modulated: layer 1's volume, layer 4's cutoff (by two sources) and
    // layer 3's resonance (by the new assign).
    const LayerValue values[] = {
        { 0, ParameterId::volume, 0.5f },         { 1, ParameterId::volume, 0.75f },
        { 3, ParameterId::vcfFrequency, 0.625f }, { 0, ParameterId::vcfFrequency, 0.375f },
        { 2, ParameterId::vcfResonance, 0.25f },  { 7, ParameterId::vcfResonance, 0.875f },
        { 5, ParameterId::lfo1Rate, 0.125f },
    };
    Rig kept, atOnce;
    modulateSome (kept);
    modulateSome (atOnce);

    std::thread editor ([&] { setLayerValues (*kept.processor, values); }); // left to the next block
    editor.join();
    kept.render (128);
    setLayerValues (*atOnce.processor, values);
    atOnce.render (128);
    EXPECT_TRUE (engineSettingsEqual (*kept.processor, *atOnce.processor));

    juce::MidiBuffer notes;
    for (int channel = 1; channel <= 8; ++channel)
        notes.addEvent (juce::MidiMessage::noteOn (channel, 60, (juce::uint8) 100), 0);
    const auto heard = kept.render (512, notes);
    const auto expected = atOnce.render (512, notes);
    for (int c = 0; c < heard.getNumChannels(); ++c)
        ASSERT_EQ (std::memcmp (heard.getReadPointer (c), expected.getReadPointer (c), sizeof (float) * 512), 0)
            << "output channel " << c;
}

namespace
{
// A listener that keeps the thread calling it inside the call until released.
// The keyboard state and the parameter store call their listeners under their
// locks, so that thread holds the lock meanwhile.
struct HoldingListener : juce::MidiKeyboardState::Listener, Parameter::Listener, IncomingNoteFilter::Listener
{
    juce::WaitableEvent entered, released;
    std::atomic<bool> holding { true };

    void hold()
    {
        if (! holding.exchange (false))
            return;
        entered.signal();
        released.wait (-1);
    }
    void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override { hold(); }
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override {}
    void parameterChanged (Parameter*) override { hold(); }
    // On the audio thread, with every lock a block takes held.
    void noteOn (IncomingNoteFilter*, int, int, float) override { hold(); }
    void noteOff (IncomingNoteFilter*, int, int, float) override {}
};

// Whether the thread sleeps, as one blocked on a lock does (the kernel's
// state letter follows the command name's closing parenthesis).
bool threadSleeps (pid_t thread)
{
    std::ifstream stat ("/proc/self/task/" + std::to_string (thread) + "/stat");
    std::string line;
    std::getline (stat, line);
    const auto close = line.rfind (')');
    return close != std::string::npos && line.compare (close, 3, ") S") == 0;
}

// Renders one block on a thread of its own and waits a while for it: true when
// it finished. A block that waits for a lock another thread holds does not
// finish; the caller releases that thread and then joins the audio thread.
bool blockFinishes (Tessaron& t, std::thread& audio, juce::MidiBuffer midi = {})
{
    auto finished = std::make_shared<juce::WaitableEvent>();
    audio = std::thread ([&t, finished, midi]() mutable {
        juce::AudioBuffer<float> out (22, 128);
        t.processBlock (out, midi);
        finished->signal();
    });
    return finished->wait (testsupport::waitLimitMilliseconds);
}
} // namespace

// The editor's keyboard plays on the message thread under the keyboard state's
// lock; the audio thread takes the keyboard's notes and leaves the host's
// without it, so a block renders while the keyboard is busy.
TEST (TessaronThreads, TheAudioThreadRendersWhileTheKeyboardStateIsHeld)
{
    Rig rig;
    auto& t = *rig.processor;
    HoldingListener holder;
    t.keyboardState.addListener (&holder);
    std::thread keyboard ([&] { t.keyboardState.noteOn (1, 60, 0.8f); });
    ASSERT_TRUE (holder.entered.wait (testsupport::waitLimitMilliseconds));

    std::thread audio;
    EXPECT_TRUE (blockFinishes (t, audio, noteOnAt (0, 64))) << "the block waited for the keyboard state";
    holder.released.signal();
    keyboard.join();
    audio.join();
    t.keyboardState.removeListener (&holder);

    // The host's key reaches the keyboard state on the message thread ...
    EXPECT_FALSE (t.keyboardState.isNoteOn (1, 64));
    t.keyboardNotes.showPlayedNotes();
    EXPECT_TRUE (t.keyboardState.isNoteOn (1, 64));
    // ... and the keyboard's key sounds in the next block.
    juce::MidiBuffer hostOff;
    hostOff.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
    rig.render (128, hostOff);
    EXPECT_GT (peak (rig.render (2048), 0, 0, 2048), 1e-3f);
    t.keyboardNotes.showPlayedNotes();
    EXPECT_FALSE (t.keyboardState.isNoteOn (1, 64));
    EXPECT_TRUE (t.keyboardState.isNoteOn (1, 60));
}

// A key zone's beginning set above its end moves the end along, on the audio
// thread when another thread made the change while blocks render. That thread
// sets the end through the lock-free table: the store's lock may be held, and
// a writer waiting for it keeps new readers out.
TEST (TessaronThreads, TheAudioThreadMovesAZonesEndWhileTheParameterStoreIsHeld)
{
    Rig rig;
    auto& t = *rig.processor;
    auto& pm = t.parameterManager;
    const int beginning = LayerParameterLayout::indexOfCopy (1, ParameterId::zoneBeginning);
    const int end = LayerParameterLayout::indexOfCopy (1, ParameterId::zoneEnd);
    pm.setIntValue (end, 60);
    std::thread first;
    ASSERT_TRUE (blockFinishes (t, first));
    first.join();
    pm.setIntValue (beginning, 72); // left to the audio thread's next block

    HoldingListener holder;
    pm.addListener (ParameterId::masterVolume, &holder);
    std::thread reader ([&] { pm.setIntValue (ParameterId::masterVolume, 50); });
    ASSERT_TRUE (holder.entered.wait (testsupport::waitLimitMilliseconds));
    std::atomic<pid_t> writerId { 0 };
    std::thread writer ([&] {
        writerId = ::gettid();
        pm.addParameter (new IntParameter (ParameterId::masterVolume, "taken", 0, 1, 0));
    });
    EXPECT_TRUE (testsupport::repeatUntil ([&] { return writerId != 0 && threadSleeps (writerId); }))
        << "the writer never queued up behind the reader";

    std::thread audio;
    EXPECT_TRUE (blockFinishes (t, audio)) << "the block waited for the parameter store";
    holder.released.signal();
    reader.join();
    writer.join();
    audio.join();
    pm.getParameter (ParameterId::masterVolume)->removeListener (&holder);
    EXPECT_EQ (pm.getIntValue (end), 72);
}

// The editor learns and loads the MIDI map under its lock; a block with a
// mapped controller in it goes on meanwhile and moves the parameter.
TEST (TessaronThreads, ABlockWithAMappedControllerNeverWaitsForAnEditOfTheMap)
{
    Rig rig;
    auto& t = *rig.processor;
    auto* cutoff = t.parameterManager.getParameter (LayerParameterLayout::indexOfCopy (0, ParameterId::vcfFrequency));
    ASSERT_NE (cutoff, nullptr);
    t.midiControl->assignController (74, cutoff, false);
    rig.render (128);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 127), 0);
    {
        testsupport::LockHeldElsewhere editing (t.midiControl->getLock());
        rig.render (128, midi);
        EXPECT_TRUE (editing.release()) << "the block waited for the MIDI map's lock";
    }
    EXPECT_FLOAT_EQ (cutoff->getNormalisedValue(), 1.0f);
}

namespace
{
// What the host hears: the last slot and value it was told about. It keeps a
// call for the held slot inside until released, as a host may that records
// automation on another thread.
struct HostSink : HostNotificationSink
{
    std::atomic<int> lastSlot { -1 }, calls { 0 }, displays { 0 };
    std::atomic<float> lastValue { -1.0f };
    int heldSlot = -1;
    juce::WaitableEvent entered, released;

    void automate (int slot, float value) override
    {
        lastSlot = slot;
        lastValue = value;
        ++calls;
        if (slot == heldSlot)
        {
            entered.signal();
            released.wait (-1);
        }
    }
    void beginEdit (int) override {}
    void endEdit (int) override {}
    void updateDisplay() override { ++displays; }
};

// Layer 1's cutoff on controller 74 and in host slot 5.
Parameter* mapCutoff (Tessaron& t)
{
    auto* cutoff = t.parameterManager.getParameter (LayerParameterLayout::indexOfCopy (0, ParameterId::vcfFrequency));
    t.midiControl->assignController (74, cutoff, false);
    t.assignHostParameter (5, cutoff);
    return cutoff;
}

juce::MidiBuffer cutoffController (int value)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, value), 0);
    return midi;
}
} // namespace

// A controller that moves a parameter in a host slot tells the host about it
// from the audio thread, which finds the slot while another thread assigns
// slots under their lock.
TEST (TessaronThreads, AControllerTellsTheHostItsSlotWhileTheSlotsAreAssigned)
{
    Rig rig;
    auto& t = *rig.processor;
    mapCutoff (t);
    HostSink host;
    t.setHostNotificationSink (&host);
    rig.render (128);
    {
        testsupport::LockHeldElsewhere assigning (t.getHostSlots().getLock());
        rig.render (128, cutoffController (0));
        EXPECT_TRUE (assigning.release()) << "the block waited for the host slots' lock";
    }
    t.setHostNotificationSink (nullptr);
    EXPECT_EQ (host.calls.load(), 1);
    EXPECT_EQ (host.lastSlot.load(), 5);
    EXPECT_EQ (host.lastValue.load(), 0.0f);
}

// The host withdraws its sink on one thread while its call for another
// thread's change has not returned: the withdrawal waits for that call, the
// audio thread does not, and tells the sink that takes over.
TEST (TessaronThreads, AControllerTellsTheHostWhileTheHostSwapsItsSinkBehindACall)
{
    Rig rig;
    auto& t = *rig.processor;
    mapCutoff (t);
    auto* resonance = t.parameterManager.getParameter (LayerParameterLayout::indexOfCopy (0, ParameterId::vcfResonance));
    t.assignHostParameter (6, resonance);
    HostSink recording, next;
    recording.heldSlot = 6;
    t.setHostNotificationSink (&recording);
    rig.render (128);

    std::thread editor ([&] { resonance->setNormalisedValue (0.9f, true); });
    ASSERT_TRUE (recording.entered.wait (testsupport::waitLimitMilliseconds));
    std::thread closing ([&] { t.setHostNotificationSink (&next); });
    // The swap has started once a call made now reaches the sink that takes over.
    EXPECT_TRUE (testsupport::repeatUntil ([&] {
        t.notifyHostDisplay();
        return next.displays.load() > 0;
    })) << "the swap never started";

    std::thread audio;
    EXPECT_TRUE (blockFinishes (t, audio, cutoffController (0))) << "the block waited for the host's sink";
    recording.released.signal();
    editor.join();
    closing.join();
    audio.join();
    t.setHostNotificationSink (nullptr);
    EXPECT_EQ (next.lastSlot.load(), 5);
    EXPECT_EQ (next.lastValue.load(), 0.0f);
    EXPECT_EQ (recording.calls.load(), 1);
}

// The host holds a call for a change made on another thread until the thread
// that withdraws the sink returns (it closes the instance under the host's
// lock): the withdrawal gives up within its bound and says that a call is
// still under way, so the sink is not freed under it.
TEST (TessaronThreads, TheHostsSinkIsWithdrawnInTimeBehindACallItHolds)
{
    Rig rig;
    auto& t = *rig.processor;
    auto* resonance = t.parameterManager.getParameter (LayerParameterLayout::indexOfCopy (0, ParameterId::vcfResonance));
    t.assignHostParameter (6, resonance);
    HostSink holding;
    holding.heldSlot = 6;
    t.setHostNotificationSink (&holding);

    std::thread editor ([&] { resonance->setNormalisedValue (0.9f, true); });
    ASSERT_TRUE (holding.entered.wait (testsupport::waitLimitMilliseconds));
    std::atomic<int> answer { -1 };
    juce::WaitableEvent answered;
    std::thread closing ([&] {
        answer = t.setHostNotificationSink (nullptr) ? 1 : 0;
        answered.signal();
    });
    const bool gaveUp = answered.wait (testsupport::waitLimitMilliseconds);
    holding.released.signal();
    editor.join();
    closing.join();
    EXPECT_TRUE (gaveUp) << "the withdrawal waited for the held call";
    EXPECT_EQ (answer.load(), 0) << "the withdrawal answered that no call was under way";
    EXPECT_TRUE (t.setHostNotificationSink (nullptr)) << "a call still counted after it returned";
    EXPECT_EQ (holding.calls.load(), 1);
}

// A layer's name, changed on another thread while blocks render, is routed
// at the next block's start, which reads it as a number without the lock
// that its text sits under.
TEST (TessaronThreads, ABlockRoutesANameWhileItsTextIsLocked)
{
    Rig rig;
    auto& t = *rig.processor;
    auto* name = dynamic_cast<StringParameter*> (
        t.parameterManager.getParameter (LayerParameterLayout::indexOfCopy (0, ParameterId::timbrePresetName)));
    ASSERT_NE (name, nullptr);
    rig.render (128);
    std::thread editor ([&] { name->setTextValue ("0.25", true); }); // left to the next block
    editor.join();
    {
        testsupport::LockHeldElsewhere writing (name->getLock());
        rig.render (128);
        EXPECT_TRUE (writing.release()) << "the block waited for the name's lock";
    }
    EXPECT_EQ (name->getNormalisedValue(), 0.25f);
}

// The user's release of latched notes, and a read of the sync mode, come while
// a block stands inside the note input holding the audio lock and every
// arpeggiator's lock: they take none of those, and the release reaches the
// arpeggiators at the next block's start.
TEST (TessaronThreads, ReleasingLatchedNotesNeverTakesALockOfARenderingBlock)
{
    for (const auto& c : latchReleaseCases)
    {
        // The key that holds the block joins layer 1's latched notes, so only
        // the releases that empty layer 1 show what reached it.
        if (c.layer1Notes != 0)
            continue;
        Rig rig;
        auto& t = *rig.processor;
        RunningPlayHead head;
        latchForRelease (rig, head, c);

        HoldingListener holder;
        auto& filter = t.getNoteInput().getNoteFilter (0);
        filter.addListener (&holder);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, 72), 1);
        std::thread audio ([&] {
            juce::AudioBuffer<float> out (22, 64);
            t.processBlock (out, midi);
        });
        ASSERT_TRUE (holder.entered.wait (testsupport::waitLimitMilliseconds)) << c.name;

        juce::WaitableEvent done;
        int syncMode = -1;
        std::thread user ([&] {
            t.handleEvent (c.event);
            syncMode = t.getNoteInput().getSyncMode();
            done.signal();
        });
        EXPECT_TRUE (done.wait (testsupport::waitLimitMilliseconds))
            << c.name << ": the user's release waited for the rendering block";
        holder.released.signal();
        audio.join();
        user.join();
        EXPECT_EQ (syncMode, c.syncMode) << c.name;
        filter.removeListener (&holder);

        rig.render (64);
        expectLatchedNotesLeft (rig, c);
    }
}

// The audio thread posts nothing to the message queue, whose lock the message
// thread takes for every message: the asynchronous notices of what it changed
// (a learned zone, a note's source values, a mapped controller's value) wait
// until the editor's refresh delivers them, and then reach their listeners.
TEST (TessaronThreads, TheAudioThreadLeavesItsNoticesToTheMessageThread)
{
    Rig rig;
    auto& t = *rig.processor;
    auto& pm = t.parameterManager;

    struct Counter : Parameter::Listener, juce::ChangeListener, MidiControl::Listener
    {
        std::atomic<int> parameterNotices { 0 }, matrixNotices { 0 }, controllerNotices { 0 };
        void parameterChanged (Parameter*) override { ++parameterNotices; }
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++matrixNotices; }
        void controlledValueChanged (MidiControl*) override { ++controllerNotices; }
    } counter;
    const int beginning = LayerParameterLayout::indexOfCopy (0, ParameterId::zoneBeginning);
    pm.addAsyncListener (beginning, &counter);
    auto& broadcaster = t.getMatrix (0).getSourceValueBroadcaster();
    broadcaster.addChangeListener (&counter);
    mapCutoff (t);
    t.midiControl->addListener (&counter);

    rig.render (128, noteOnAt (0, 60));
    pm.setIntValue (ParameterId::zoneLearn, 2);
    testsupport::pumpMessages (100); // what the processor's start posted
    counter.parameterNotices = 0;
    counter.matrixNotices = 0;
    counter.controllerNotices = 0;
    auto midi = noteOnAt (0, 50);
    midi.addEvents (cutoffController (100), 0, -1, 0);
    rig.render (128, midi);
    ASSERT_EQ (pm.getIntValue (beginning), 50);
    testsupport::pumpMessages (100);
    EXPECT_EQ (counter.parameterNotices.load(), 0);
    EXPECT_EQ (counter.matrixNotices.load(), 0);
    EXPECT_EQ (counter.controllerNotices.load(), 0);

    t.audioThreadNotices.deliver();
    EXPECT_TRUE (testsupport::pumpUntil (
        [&] { return counter.parameterNotices > 0 && counter.matrixNotices > 0 && counter.controllerNotices > 0; }));
    t.midiControl->removeListener (&counter);
    broadcaster.removeChangeListener (&counter);
    pm.removeAsyncListener (beginning, &counter);
}

namespace
{
long minorFaultsOfThisThread()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}
} // namespace

// Switching the send effects on from another thread while blocks render
// faults their lines' pages in on that thread, before the blocks can take the
// change up, so the audio thread's first lap through the lines takes no page
// fault (a count, not a time). The sanitizers' own shadow pages fault there
// too, so they only run it (the thread sanitizer watches the two threads).
TEST (TessaronThreads, SendEffectsSwitchedOnElsewhereLeaveTheAudioThreadNoPageFaults)
{
    Rig rig;
    auto& t = *rig.processor;
    auto& pm = t.parameterManager;
    std::binary_semaphore counting { 0 };
    long faults = -1;
    std::thread audio ([&] {
        juce::AudioBuffer<float> out (22, 128);
        const auto renderBlocks = [&] (int count) {
            for (int block = 0; block < count; ++block)
            {
                auto midi = block == 0 ? noteOnAt (0, 60) : juce::MidiBuffer();
                t.processBlock (out, midi);
            }
        };
        // A note sounds, so everything but the effects has been written once.
        renderBlocks (64);
        const long before = minorFaultsOfThisThread();
        counting.release();
        const auto& engine = *t.getEngine();
        for (int block = 0; block < 100000 && ! (engine.isEffectOn (0) && engine.isEffectOn (1) && engine.isEffectOn (2));
             ++block)
            renderBlocks (1);
        renderBlocks (400); // over a second: the lines' first lap by many pages
        faults = minorFaultsOfThisThread() - before;
    });
    counting.acquire();
    pm.setBoolValue (ParameterId::fx1State, true);
    pm.setBoolValue (ParameterId::fx2State, true);
    pm.setBoolValue (ParameterId::fx3State, true);
    audio.join();

    EXPECT_TRUE (t.getEngine()->isEffectOn (0) && t.getEngine()->isEffectOn (2));
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
    // A lap through lines nobody faulted in costs hundreds of faults; a
    // loaded system moving a page of ours now and then costs one or two.
    EXPECT_LE (faults, 4);
#endif
}

// A global preset, or a timbre into layer 1, loaded from the host's thread
// over a chord, which fades out; the next chord plays the new sound's layers
// and inserts, which never rendered before. The load faults their pages in
// on its own thread, so the audio thread's blocks through the fade and the
// new sound's first second take no page fault (a count, not a time).
TEST (TessaronThreads, ALoadElsewhereLeavesTheAudioThreadNoPageFaults)
{
    const auto factory = juce::File (MORVANTA_FACTORY_PRESETS);
    const std::pair<PresetKind, const char*> loads[] = {
        { PresetKind::global, "Presets/Pad/Air And Glass.vkprst" },
        { PresetKind::global, "Presets/Stack/Brass And Strings Stack.vkprst" },
        { PresetKind::global, "Presets/Stack/Three Layer Epic.vkprst" },
        { PresetKind::timbre, "Timbres/Keys/Tine Keys.vktmbr" },
    };
    for (const auto& [kind, name] : loads)
    {
        const auto file = factory.getChildFile (name);
        ASSERT_TRUE (file.existsAsFile()) << name;
        Rig rig;
        auto& t = *rig.processor;
        FilePreset preset;
        preset.load (file, &t.parameterManager, false);
        if (const auto* defaults = t.getDefaultPreset (t.getPresetCollection (kind)))
            preset.addMissingValues (*defaults);

        std::binary_semaphore loaded { 0 }, counting { 0 };
        long faults = -1;
        float heard = 0.0f;
        std::thread audio ([&] {
            juce::AudioBuffer<float> out (22, 128);
            juce::MidiBuffer chord, again;
            for (const int key : { 48, 55, 60, 64, 67, 72 })
            {
                chord.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
                again.addEvent (juce::MidiMessage::noteOff (1, key), 0);
            }
            again.addEvents (chord, 0, -1, 0);
            for (int block = 0; block < 64; ++block)
            {
                auto midi = block == 0 ? chord : juce::MidiBuffer();
                t.processBlock (out, midi);
            }
            const long before = minorFaultsOfThisThread();
            counting.release();
            loaded.acquire();
            for (int block = 0; block < 400; ++block)
            {
                auto midi = block == 10 ? again : juce::MidiBuffer();
                t.processBlock (out, midi);
                for (int ch = 0; ch < out.getNumChannels(); ++ch)
                    heard = std::max (heard, block > 10 ? out.getMagnitude (ch, 0, 128) : 0.0f);
            }
            faults = minorFaultsOfThisThread() - before;
        });
        counting.acquire();
        if (kind == PresetKind::global)
            t.applyGlobalPreset (preset);
        else
            t.applyTimbrePreset (0, preset);
        loaded.release();
        audio.join();

        EXPECT_GT (heard, 0.01f) << name << ": the held chord does not play on the new sound";
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
        EXPECT_LE (faults, 4) << name;
#endif
    }
}
