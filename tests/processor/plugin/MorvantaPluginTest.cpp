// The shipped Morvanta.so, driven only as a host drives it: dlopen,
// VSTPluginMain, the dispatcher, state chunks and processReplacing.
#include "PluginRig.h"
#include "support/TestSupport.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>

namespace
{
using namespace pluginrig;

// Frequency of a steady tone on channel 0 from the autocorrelation peak ten
// periods away (lag search around the expected period).
double measureFrequency (const juce::AudioBuffer<float>& b, int start, int length, double expected)
{
    const double tenPeriods = 10.0 * rate / expected;
    const int low = (int) (tenPeriods * 0.98), high = (int) (tenPeriods * 1.02);
    const float* x = b.getReadPointer (0);
    auto correlation = [&] (int lag) {
        double sum = 0.0;
        for (int i = start; i < start + length; ++i)
            sum += (double) x[i] * x[i + lag];
        return sum;
    };
    int best = low;
    double bestValue = -1.0e300;
    for (int lag = low; lag <= high; ++lag)
        if (const double c = correlation (lag); c > bestValue)
            bestValue = c, best = lag;
    const double a = correlation (best - 1), c = correlation (best + 1);
    const double shift = 0.5 * (a - c) / (a - 2.0 * bestValue + c);
    return 10.0 * rate / (best + shift);
}
} // namespace

TEST (MorvantaPlugin, NoteStartsAtItsSampleOnOutputPairOne)
{
    auto p = loadMorvanta();
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getRecord().numParams, 128);
    EXPECT_EQ (p->getText (vst::opGetParamName, 127), "Parameter 128");
    p->prepare (rate, 256);

    auto out = run (*p, 256, note (100, 69));
    EXPECT_EQ (peak (out, 0, 0, 100), 0.0f);
    EXPECT_EQ (peak (out, 1, 0, 100), 0.0f);
    EXPECT_GT (peak (out, 0, 100, 256), 1.0e-4f);
    EXPECT_GT (peak (out, 1, 100, 256), 1.0e-4f);
    for (int ch = 2; ch < 22; ++ch)
        EXPECT_EQ (peak (out, ch, 0, 256), 0.0f) << ch;
}

TEST (MorvantaPlugin, KeyA4SoundsAt440HertzWithinTheDetune)
{
    auto p = loadMorvanta();
    ASSERT_NE (p, nullptr);
    p->prepare (rate, 512);

    juce::AudioBuffer<float> all (22, 44100);
    all.clear();
    for (int done = 0; done < all.getNumSamples(); done += 512)
    {
        auto block = run (*p, 512, done == 0 ? note (0, 69) : juce::MidiBuffer());
        for (int ch = 0; ch < 2; ++ch)
            all.copyFrom (ch, done, block, ch, 0, juce::jmin (512, all.getNumSamples() - done));
    }
    const double f = measureFrequency (all, 11025, 16384, 440.0);
    const double cents = 1200.0 * std::log2 (f / 440.0);
    EXPECT_GE (cents, -0.5) << f;
    EXPECT_LE (cents, 10.4) << f;
}

TEST (MorvantaPlugin, RestoredRoutingMovesLayerThreeToOutputEleven)
{
    auto p = loadMorvanta();
    ASSERT_NE (p, nullptr);
    juce::StringPairArray sound, other;
    sound.set ("Layer 3 Enabled", "true");
    other.set ("Layer 3 Midi Channel", "2");
    other.set ("Layer 3 Audio Output Number", "11");
    other.set ("Layer 1 Midi Channel", "1");
    restoreState (*p, sound, other);
    p->prepare (rate, 256);

    auto out = run (*p, 256, note (40, 72, 2));
    EXPECT_EQ (peak (out, 20, 0, 40), 0.0f);
    EXPECT_GT (peak (out, 20, 40, 256), 1.0e-4f);
    EXPECT_GT (peak (out, 21, 40, 256), 1.0e-4f);
    for (int ch = 0; ch < 20; ++ch)
        EXPECT_EQ (peak (out, ch, 0, 256), 0.0f) << ch;
}

TEST (MorvantaPlugin, ArpeggiatorStepsOnTheHostGridAndPlaysWhileStopped)
{
    // 1/16 at 120 bpm: a step every 5512.5 samples.
    juce::StringPairArray sound, other;
    sound.set ("Layer 1 Arpe Mode", "Up");
    sound.set ("Layer 1 Arpe Rate Rhythmic Value", "1/16");
    sound.set ("Layer 1 Arpe Gate", "0.250000000");

    // The first sound comes out of digital silence: its first non-zero sample.
    auto firstSound = [] (const juce::AudioBuffer<float>& b, int n) {
        for (int i = 0; i < n; ++i)
            if (b.getSample (0, i) != 0.0f)
                return i;
        return -1;
    };
    auto onsets = [] (const juce::AudioBuffer<float>& b, int n) {
        // A sound after at least 200 silent samples.
        std::vector<int> found;
        int silent = 1000;
        for (int i = 0; i < n; ++i)
        {
            if (std::abs (b.getSample (0, i)) > 1.0e-3f)
            {
                if (silent >= 200)
                    found.push_back (i);
                silent = 0;
            }
            else
                ++silent;
        }
        return found;
    };

    {
        auto p = loadMorvanta();
        ASSERT_NE (p, nullptr);
        restoreState (*p, sound, {});
        p->setTempo (120.0);
        p->setPlaying (true);
        p->prepare (rate, 22050);
        // The key lands between two steps; the first step is the grid's next one.
        auto out = run (*p, 22050, note (1000, 60));
        const auto found = onsets (out, 22050);
        ASSERT_GE (found.size(), 2u);
        EXPECT_NEAR (firstSound (out, 22050), 5512.5, 1.0);
        EXPECT_NEAR (found[1] - found[0], 5512, 2);
    }
    {
        auto p = loadMorvanta();
        ASSERT_NE (p, nullptr);
        restoreState (*p, sound, {});
        p->setTempo (120.0);
        p->setPlaying (false);
        p->prepare (rate, 22050);
        auto out = run (*p, 22050, note (1000, 60));
        const auto found = onsets (out, 22050);
        ASSERT_GE (found.size(), 2u);
        EXPECT_EQ (firstSound (out, 22050), 1000);
        EXPECT_NEAR (found[1] - found[0], 5512, 2);
    }
}

TEST (MorvantaPlugin, AllNotesOffSilencesAndLearnedControllerWorksOnAnyChannel)
{
    auto p = loadMorvanta();
    ASSERT_NE (p, nullptr);
    restoreState (*p, {}, {}, "7", "Master Volume");
    // Master Volume into slot 1 is not possible through the VST boundary; its
    // value is visible through a learned CC's effect on the level instead.
    p->prepare (rate, 512);

    run (*p, 512, note (0, 60));
    auto loud = run (*p, 512);
    juce::MidiBuffer quiet;
    quiet.addEvent (juce::MidiMessage::controllerEvent (9, 7, 0), 0);
    auto muted = run (*p, 2048, quiet);
    EXPECT_GT (peak (loud, 0, 0, 512), 1.0e-3f);
    EXPECT_LT (peak (muted, 0, 1536, 2048), peak (loud, 0, 0, 512) * 0.05f);

    // Back up, then controller 123 ends the note at once (no release tail).
    juce::MidiBuffer up;
    up.addEvent (juce::MidiMessage::controllerEvent (3, 7, 100), 0);
    run (*p, 2048, up);
    run (*p, 512, note (0, 64));
    juce::MidiBuffer reset;
    reset.addEvent (juce::MidiMessage::controllerEvent (5, 123, 0), 0);
    run (*p, 512, reset);
    auto after = run (*p, 4096);
    EXPECT_LT (peak (after, 0, 2048, 4096), 1.0e-4f);
}

TEST (MorvantaPlugin, AllNotesOffNeverReachesMidiLearn)
{
    // Controller 123 learned onto Master Volume: were the reset also learned,
    // its value 0 would silence the next note.
    auto p = loadMorvanta();
    ASSERT_NE (p, nullptr);
    restoreState (*p, {}, {}, "123", "Master Volume");
    p->prepare (rate, 512);

    juce::MidiBuffer reset;
    reset.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 0);
    run (*p, 512, reset);
    run (*p, 512, note (0, 60));
    auto after = run (*p, 512);
    EXPECT_GT (peak (after, 0, 0, 512), 1.0e-3f);
}

TEST (MorvantaPlugin, SettingsFolderAndSecondInstance)
{
    const auto folder = testsupport::testHome().getChildFile (".config/Trelvik/Morvanta");
    auto a = loadMorvanta();
    ASSERT_NE (a, nullptr);
    for (auto name : { "Presets", "Timbres", "Arpe", "Reverb", "Delay" })
        EXPECT_TRUE (folder.getChildFile (name).isDirectory()) << name;

    auto b = loadMorvanta();
    ASSERT_NE (b, nullptr);
    a->prepare (rate, 256);
    b->prepare (rate, 256);
    auto outA = run (*a, 256, note (10, 60));
    auto outB = run (*b, 256);
    EXPECT_GT (peak (outA, 0, 10, 256), 1.0e-4f);
    EXPECT_EQ (peak (outB, 0, 0, 256), 0.0f);

    a.reset();
    EXPECT_TRUE (folder.getChildFile ("Morvanta.ini").existsAsFile());
    auto outB2 = run (*b, 256, note (0, 60));
    EXPECT_GT (peak (outB2, 0, 0, 256), 1.0e-4f);
}

TEST (MorvantaPlugin, EmptiedHostSlotsTellTheHostToRefresh)
{
    // A state with Master Volume in slot 1, then one whose map is empty: the
    // host must hear that its slot names changed, both times.
    auto p = loadMorvanta();
    ASSERT_NE (p, nullptr);
    auto sawUpdate = [&p] {
        bool saw = false;
        for (const auto& n : p->takeHostNotes())
            saw = saw || n.kind == HostedVstPlugin::HostNote::updateDisplay;
        return saw;
    };

    auto mapped = makeState ({}, {});
    addHostMap (mapped, { "Master Volume" });
    p->takeHostNotes();
    restoreState (*p, mapped);
    EXPECT_TRUE (sawUpdate());
    EXPECT_EQ (p->getText (vst::opGetParamName, 0), "Master Volume");

    auto empty = makeState ({}, {});
    addHostMap (empty, {});
    restoreState (*p, empty);
    EXPECT_TRUE (sawUpdate());
    EXPECT_EQ (p->getText (vst::opGetParamName, 0), "Parameter 1");
}

namespace
{
std::atomic<int> childrenEnded { 0 };
void countChildEnd (int) { ++childrenEnded; }

// The processes this one started that have not been waited for, running or
// ended, by their ids: each thread lists its own children.
juce::String unreapedChildren()
{
    juce::StringArray children;
    for (const auto& task :
         juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        children.addTokens (task.getFile().getChildFile ("children").loadFileAsString(), " ", {});
    children.removeEmptyStrings();
    children.sort (false);
    return children.joinIntoString (" ");
}

// Every file and folder below the folder, as paths relative to it.
juce::StringArray everythingBelow (const juce::File& folder)
{
    juce::StringArray paths;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        paths.add (entry.getFile().getRelativePathFrom (folder));
    paths.sort (false);
    return paths;
}
} // namespace

TEST (MorvantaPlugin, LoadingAndRenderingWithoutTheEditorStartsNoProcessAndWritesOnlyItsOwnFolders)
{
    // A scratch home as a scanner or a headless render would give it; every
    // process started in this one is its child until waited for, and ends
    // with a SIGCHLD that is counted.
    testsupport::TempFolder home;
    const std::string savedHome = std::getenv ("HOME"), savedConfig = std::getenv ("XDG_CONFIG_HOME");
    ::setenv ("HOME", home.get().getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", (home / ".config").getFullPathName().toRawUTF8(), 1);
    struct sigaction counting
    {
    }, previous {};
    counting.sa_handler = countChildEnd;
    ::sigaction (SIGCHLD, &counting, &previous);
    childrenEnded = 0;
    const auto childrenBefore = unreapedChildren();

    {
        auto p = loadMorvanta();
        ASSERT_NE (p, nullptr);
        p->prepare (rate, 256);
        EXPECT_GT (peak (run (*p, 4096, note (0, 60)), 0, 0, 4096), 1.0e-4f);
    }
    // A process still running shows as a child, one that ended was counted.
    EXPECT_EQ (unreapedChildren(), childrenBefore) << "a process the plug-in started still runs";

    ::sigaction (SIGCHLD, &previous, nullptr);
    ::setenv ("HOME", savedHome.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", savedConfig.c_str(), 1);

    EXPECT_EQ (childrenEnded.load(), 0);
    for (auto& path : everythingBelow (home.get()))
        EXPECT_TRUE (path == ".config" || path.startsWith (".config/Trelvik")) << path;
}
