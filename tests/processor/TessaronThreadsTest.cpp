// The processor under three threads at once: the audio thread renders with
// notes held, a host thread automates the layers' note input and restores
// values, the message thread delivers the asynchronous updates. A lock taken
// in two orders deadlocks here within moments; the watchdog turns that into
// a failure instead of a hung test run.
#include "TessaronTestRig.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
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

    for (int L = 1; L <= 8; ++L)
        pm.setBoolValue (1000 * L + 5, true);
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
            t.processBlock (out, midi);
            ++audioBlocks;
        }
    });

    std::thread host ([&] {
        Preset values;
        for (int round = 0; ! stop; ++round)
        {
            for (int L = 1; L <= 8; ++L)
            {
                pm.setBoolValue (1000 * L + 5, (round + L) % 3 != 0);
                pm.setIntValue (1000 * L + 4, (round + L) % 4);
            }
            t.setParameter (0, (float) (round % 2));
            t.setParameter (1, (float) (round % 10) / 10.0f);
            pm.setIntValue (ParameterId::arpeggioSyncMode, round % 3);
            t.handleEvent (36);

            // Restoring a set of values, as a state or a preset does.
            if (round % 8 == 0)
                pm.captureValues (&values, t.globalPresetIndices);
            for (int i = 0; i < values.getNumValues(); i += 37)
                pm.setTextValue (values.getValueIndex (i), values.getValueText (i));
            ++hostRounds;
        }
    });

    // Watchdog: a deadlock leaves both threads stuck, so the run ends here.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) runMilliseconds();
    int lastAudio = -1, lastHost = -1;
    auto audioProgress = juce::Time::getMillisecondCounter(), hostProgress = audioProgress;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        testsupport::pumpMessages (20);
        const auto now = juce::Time::getMillisecondCounter();
        if (audioBlocks != lastAudio)
            lastAudio = audioBlocks, audioProgress = now;
        if (hostRounds != lastHost)
            lastHost = hostRounds, hostProgress = now;
        if (now - audioProgress > 10000 || now - hostProgress > 10000)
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
