// The morvanta-host command as a user runs it: on the fixture plug-in, on a
// plug-in no one here wrote (Debian's amsynth), and on bad input.
#include "support/TestSupport.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

namespace
{
// An absolute path outside the build tree. The test that uses it first asserts that the file
// exists, so a missing package is reported as such and not as a failed load.
const juce::String amsynthPlugin = "/usr/lib/vst/amsynth_vst.so";

struct Run
{
    // Stays at -1 when the process could not be started, so a tool that did not run cannot pass
    // for a success. Tests that expect failure would accept -1 too, which is why they also demand
    // some output.
    int exitCode = -1;
    juce::String output;
};

// Leak checking is left to our own code: a foreign plug-in's leaks are not ours.
Run runHost (const juce::StringArray& arguments)
{
    // Going through env sets the variable for the child alone and leaves the test process as it
    // is. Arguments stay separate array entries, so a path with spaces needs no quoting.
    juce::StringArray command { "/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", MORVANTA_HOST_TOOL };
    command.addArray (arguments);
    juce::ChildProcess child;
    Run run;
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    // Reads until the child closes its output, and only then waits. In the other order a child
    // with more output than the pipe holds would block on writing while the test waits for it to
    // end.
    run.output = child.readAllProcessOutput();
    child.waitForProcessToFinish (testsupport::waitLimitMilliseconds);
    run.exitCode = (int) child.getExitCode();
    return run;
}

// Peak level of a rendered file, with its channel count.
float peakOf (const juce::File& wav, int& channels)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
    // -1 fails both kinds of check made on the peak, greater than a threshold and equal to 0, so
    // an unreadable file cannot pass as a silent one. The channel count is left as the caller set
    // it.
    if (reader == nullptr)
        return -1.0f;
    channels = (int) reader->numChannels;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    // One peak over all channels: a 22-channel file counts as loud as soon as a single channel is.
    return buffer.getMagnitude (0, buffer.getNumSamples());
}

const juce::File demoMidi() { return juce::File (MORVANTA_SOURCE_DIR).getChildFile ("tools/demo/demo.mid"); }
} // namespace

TEST (HostTool, InfoOfTheFixturePlugin)
{
    const auto run = runHost ({ "info", MORVANTA_FIXTURE_PLUGIN });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // Each text is looked for anywhere in the output, so the order of the lines is not checked.
    // "128: Slot 128 = " stops before the value, which is left open.
    for (auto line : { "unique id: VK11", "version: 0x00010001", "vst version: 2400", "inputs: 0", "outputs: 22", "programs: 0",
                       "parameters: 128", "flags: HasEditor CanReplacing ProgramChunks IsSynth", "22: VK11 (stereo)",
                       "128: Slot 128 = ", "receiveVstTimeInfo=1" })
        EXPECT_TRUE (run.output.contains (line)) << line;
}

TEST (HostTool, RendersTheDemoThroughTheFixture)
{
    testsupport::TempFolder temp;
    // The test does not create the folder "out", so the render succeeds only if the tool makes
    // missing parent folders.
    const auto wav = temp / "out/demo.wav";
    const auto run =
        runHost ({ "render", MORVANTA_FIXTURE_PLUGIN, demoMidi().getFullPathName(), wav.getFullPathName(), "--block", "300" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("wrote " + wav.getFullPathName()));
    EXPECT_TRUE (run.output.contains ("rendering: ")); // a progress line
    // Without --pair or --all the file holds one stereo pair, hence 2 channels below.
    int channels = 0;
    EXPECT_GT (peakOf (wav, channels), 0.1f);
    EXPECT_EQ (channels, 2);

    // All 22 outputs; the fixture leaves pair 2 silent.
    const auto all = temp / "all.wav";
    ASSERT_EQ (runHost ({ "render", MORVANTA_FIXTURE_PLUGIN, demoMidi().getFullPathName(), all.getFullPathName(), "--all",
                          "--tail", "0" })
                   .exitCode,
               0);
    EXPECT_GT (peakOf (all, channels), 0.1f);
    EXPECT_EQ (channels, 22);
    // The silent pair shows that --pair really selects: the default render above is loud, so an
    // ignored option would give a peak above 0.
    const auto pair2 = temp / "pair2.wav";
    ASSERT_EQ (runHost ({ "render", MORVANTA_FIXTURE_PLUGIN, demoMidi().getFullPathName(), pair2.getFullPathName(), "--pair", "2",
                          "--tempo", "90" })
                   .exitCode,
               0);
    EXPECT_EQ (peakOf (pair2, channels), 0.0f);
}

TEST (HostTool, LoadsAndRendersAForeignPlugin)
{
    ASSERT_TRUE (juce::File (amsynthPlugin).existsAsFile())
        << "Debian's amsynth is not installed (scripts/install-deps.sh installs it)";
    const auto info = runHost ({ "info", amsynthPlugin });
    ASSERT_EQ (info.exitCode, 0) << info.output;
    EXPECT_TRUE (info.output.contains ("effect name: amsynth"));
    EXPECT_TRUE (info.output.contains ("outputs: 2"));
    EXPECT_TRUE (info.output.contains ("flags: HasEditor CanReplacing ProgramChunks IsSynth"));

    testsupport::TempFolder temp;
    const auto wav = temp / "amsynth.wav";
    const auto render =
        runHost ({ "render", amsynthPlugin, demoMidi().getFullPathName(), wav.getFullPathName(), "--tail", "0.5" });
    ASSERT_EQ (render.exitCode, 0) << render.output;
    int channels = 0;
    EXPECT_GT (peakOf (wav, channels), 0.01f);
}

TEST (HostTool, BadInputGivesOneLineErrorAndFailure)
{
    testsupport::TempFolder temp;
    const auto notPlugin = temp / "notes.txt";
    notPlugin.replaceWithText ("not a plug-in");
    const auto brokenMidi = temp / "broken.mid";
    brokenMidi.replaceWithText ("MThd garbage");
    // A genuine shared library, so unlike the text file it can be loaded, and the failure has to
    // come from the missing plug-in entry point.
    const auto noEntry = juce::File ("/usr/lib/x86_64-linux-gnu/libz.so.1");
    const auto out = (temp / "x.wav").getFullPathName();
    const auto demo = demoMidi().getFullPathName();

    // The fixture's 22 outputs make 11 pairs, so pair 12 is the first one past the end. "--rate"
    // comes last with no value after it, and the lone "info" lacks its path.
    const juce::StringArray cases[] = {
        { "info", (temp / "missing.so").getFullPathName() },
        { "info", notPlugin.getFullPathName() },
        { "info", noEntry.getFullPathName() },
        { "render", MORVANTA_FIXTURE_PLUGIN, brokenMidi.getFullPathName(), out },
        { "render", MORVANTA_FIXTURE_PLUGIN, (temp / "missing.mid").getFullPathName(), out },
        { "render", MORVANTA_FIXTURE_PLUGIN, demo, out, "--pair", "12" },
        { "render", MORVANTA_FIXTURE_PLUGIN, demo, out, "--block", "-3" },
        { "render", MORVANTA_FIXTURE_PLUGIN, demo, out, "--rate" },
        { "info" },
        { "frobnicate", "x" },
    };
    for (const auto& args : cases)
    {
        const auto run = runHost (args);
        EXPECT_NE (run.exitCode, 0) << args.joinIntoString (" ");
        EXPECT_FALSE (run.output.isEmpty()) << args.joinIntoString (" ");
        // Only the bare "info" has a single argument. It must fail and print something, but it is
        // exempt from the one-line rule.
        if (args.size() > 1)
        {
            // Debug builds of the framework print their version banner at start-up.
            auto lines = juce::StringArray::fromLines (run.output.trim());
            lines.removeString (juce::SystemStats::getJUCEVersion());
            // A wrong line count does not stop the test. Reading lines[0] is still fine then,
            // because StringArray gives an empty string for an index it does not have.
            EXPECT_EQ (lines.size(), 1) << run.output;
            EXPECT_TRUE (lines[0].startsWith ("error: ") || lines[0].startsWith ("usage: ")) << run.output;
        }
    }
    // All the render cases name this one output file, so a single check at the end shows that none
    // of them left a file behind.
    EXPECT_FALSE ((temp / "x.wav").exists());
}

TEST (HostTool, DemoMidiIsReproducible)
{
    testsupport::TempFolder temp;
    const auto fresh = temp / "demo.mid";
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { MORVANTA_MAKE_DEMO_MIDI, fresh.getFullPathName() }));
    child.waitForProcessToFinish (testsupport::waitLimitMilliseconds);
    ASSERT_EQ (child.getExitCode(), 0u);
    // Compared byte for byte with the file in the source tree, so a change to the generator's
    // output needs demo.mid written anew along with it.
    EXPECT_TRUE (fresh.hasIdenticalContentTo (demoMidi()));
}
