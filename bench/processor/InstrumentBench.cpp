// Real-time factor of the whole instrument (seconds of audio per second of
// processing, reported as the "rtf" counter) through VSTPluginMain and
// processReplacing: the demo song with the factory sound, and a stress patch
// with every layer at 32 super-saw voices in High quality with an insert
// effect, all three sends and their effects on.
#include "BenchHome.h"
#include "BenchPlugin.h"
#include "tools/vsthost/HostedVstPlugin.h"
#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <time.h>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

using Environment = BenchHome;

std::unique_ptr<HostedVstPlugin> load() { return loadBenchPlugin(); }

void restore (HostedVstPlugin& p, const juce::StringPairArray& sound, const juce::StringPairArray& other)
{
    juce::XmlElement state ("PluginState");
    state.setAttribute ("application", "Morvanta");
    for (auto [name, values] : { std::pair { "ParametersState", &sound }, std::pair { "OtherParameters", &other } })
    {
        auto* preset = state.createNewChildElement ("Preset");
        preset->setAttribute ("name", name);
        for (auto& key : values->getAllKeys())
        {
            auto* param = preset->createNewChildElement ("param");
            param->setAttribute ("name", key);
            param->setAttribute ("value", (*values)[key]);
        }
    }
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (state, chunk);
    p.dispatch (vst::opSetChunk, 0, (vst::IntPtr) chunk.getSize(), chunk.getData());
}

// The demo file's events on the sample grid (its tempo map applied).
juce::MidiMessageSequence demoEvents (double& lengthSeconds)
{
    juce::FileInputStream in { juce::File (MORVANTA_DEMO_MIDI) };
    juce::MidiFile file;
    if (! in.openedOk() || ! file.readFrom (in))
        std::abort();
    file.convertTimestampTicksToSeconds();
    juce::MidiMessageSequence all;
    for (int t = 0; t < file.getNumTracks(); ++t)
        all.addSequence (*file.getTrack (t), 0.0);
    all.sort();
    lengthSeconds = all.getEndTime() + 2.0;
    return all;
}

void renderSequence (benchmark::State& state, HostedVstPlugin& p, const juce::MidiMessageSequence& events, double seconds)
{
    juce::AudioBuffer<float> out (22, blockSize);
    const int total = (int) (seconds * rate);
    double audio = 0.0, wall = 0.0;
    for (auto _ : state)
    {
        int next = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int done = 0; done < total; done += blockSize)
        {
            juce::MidiBuffer midi;
            for (; next < events.getNumEvents(); ++next)
            {
                const auto& m = events.getEventPointer (next)->message;
                const int at = (int) (m.getTimeStamp() * rate);
                if (at >= done + blockSize)
                    break;
                if (! m.isMetaEvent())
                    midi.addEvent (m, juce::jmax (0, at - done));
            }
            p.processBlock (midi, out, blockSize);
            benchmark::DoNotOptimize (out.getReadPointer (0));
        }
        wall += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        audio += total / rate;
        // Everything off before the next round.
        juce::MidiBuffer reset;
        reset.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 0);
        p.processBlock (reset, out, blockSize);
    }
    state.counters["rtf"] = audio / wall;
}

void DemoSong (benchmark::State& state)
{
    Environment env;
    auto p = load();
    p->setTempo (120.0);
    p->setPlaying (true);
    p->prepare (rate, blockSize);
    double seconds = 0.0;
    const auto events = demoEvents (seconds);
    renderSequence (state, *p, events, seconds);
}

void StressPatch (benchmark::State& state)
{
    Environment env;
    auto p = load();
    juce::StringPairArray sound, other;
    const char* inserts[] = { "Chorus",       "Flanger",    "String Ensemble", "Phaser",
                              "Vowel Filter", "Distortion", "Decimator",       "Tremolo" };
    for (int L = 1; L <= 8; ++L)
    {
        const auto layer = "Layer " + juce::String (L) + " ";
        sound.set (layer + "Enabled", "true");
        sound.set (layer + "Polyphony Voices", "32");
        sound.set (layer + "Super Saw", "on");
        sound.set (layer + "Insert Effect", inserts[L - 1]);
        for (auto send : { "FX1 Send", "FX2 Send", "FX3 Send" })
            sound.set (layer + send, "0.500000000");
    }
    for (auto fx : { "FX 1 State", "FX 2 State", "FX 3 State" })
        sound.set (fx, "on");
    other.set ("Sound Quality", "High");
    restore (*p, sound, other);
    p->setTempo (120.0);
    p->setPlaying (true);
    p->prepare (rate, blockSize);

    // 32 keys held on every layer for four seconds.
    juce::MidiMessageSequence events;
    for (int k = 0; k < 32; ++k)
    {
        events.addEvent (juce::MidiMessage::noteOn (1, 40 + k, (juce::uint8) 100), 0.0);
        events.addEvent (juce::MidiMessage::noteOff (1, 40 + k), 4.0);
    }
    events.sort();
    renderSequence (state, *p, events, 4.5);
}

long pageFaults()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Wall time to load and open N instances. Run first in the process, so the
// one-instance figure includes what the process sets up once. "page_faults"
// counts the fresh pages the loads touched (the process's, so a worker
// thread's too): on a busy machine a steadier figure than the time, and on a
// virtual machine each one is costly.
void LoadInstances (benchmark::State& state)
{
    Environment env;
    long faults = 0;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<HostedVstPlugin>> instances;
        const long faults0 = pageFaults();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < state.range (0); ++i)
            instances.push_back (load());
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        faults += pageFaults() - faults0;
    }
    state.counters["page_faults"] = benchmark::Counter ((double) faults, benchmark::Counter::kAvgIterations);
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
           + 1e-6 * (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

// A loaded instance with the first `layers` layers on, prepared, and past its
// first hundred silent blocks.
std::unique_ptr<HostedVstPlugin> loadIdle (int layers, juce::AudioBuffer<float>& out)
{
    auto p = load();
    juce::StringPairArray sound, other;
    for (int L = 1; L <= 8; ++L)
        sound.set ("Layer " + juce::String (L) + " Enabled", L <= layers ? "true" : "false");
    restore (*p, sound, other);
    p->prepare (rate, blockSize);
    out.setSize (22, blockSize);
    const juce::MidiBuffer none;
    for (int i = 0; i < 100; ++i)
        p->processBlock (none, out, blockSize); // settle
    return p;
}

// A loaded plug-in with N layers on and no notes, called in real time: the
// "cores" counter is the CPU of every thread of the process per second; the
// "plugin_cores" counter leaves out what this calling thread spends outside
// the plug-in (sleeping to the next block is a host's cost, not the plug-in's),
// and "audio_cores" is the part spent in the audio callback.
void IdleCpu (benchmark::State& state)
{
    Environment env;
    juce::AudioBuffer<float> out;
    auto p = loadIdle ((int) state.range (0), out);
    const juce::MidiBuffer none;
    // What the load left for the message thread to do afterwards is load, not idle.
    std::this_thread::sleep_for (std::chrono::seconds (2));
    double cpu = 0.0, wall = 0.0, plugin = 0.0, audio = 0.0;
    for (auto _ : state)
    {
        const auto period = std::chrono::duration<double> (blockSize / rate);
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = processCpuSeconds();
        const double caller0 = threadCpuSeconds();
        double inCalls = 0.0;
        auto next = start;
        for (int block = 0; block < (int) (3.0 * rate / blockSize); ++block)
        {
            const double before = threadCpuSeconds();
            p->processBlock (none, out, blockSize);
            inCalls += threadCpuSeconds() - before;
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
        const double all = processCpuSeconds() - cpu0;
        cpu += all;
        plugin += all - (threadCpuSeconds() - caller0) + inCalls;
        audio += inCalls;
        wall += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
    state.counters["cores"] = cpu / wall;
    state.counters["plugin_cores"] = plugin / wall;
    state.counters["audio_cores"] = audio / wall;
}
// One silent block after another, timed alone: what the audio callback does
// per block while no note sounds. With the second argument 1, 64 MB are
// written between blocks, so each block starts with cold caches as it does
// after a host's sleep on a busy machine.
void IdleBlock (benchmark::State& state)
{
    Environment env;
    juce::AudioBuffer<float> out;
    auto p = loadIdle ((int) state.range (0), out);
    const juce::MidiBuffer none;
    std::vector<char> evict (state.range (1) != 0 ? (size_t) 64 << 20 : 0);
    char fill = 0;
    for (auto _ : state)
    {
        if (! evict.empty())
            std::memset (evict.data(), ++fill, evict.size());
        const auto start = std::chrono::steady_clock::now();
        p->processBlock (none, out, blockSize);
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize (out.getReadPointer (0));
        benchmark::DoNotOptimize (evict.data());
    }
}
} // namespace

BENCHMARK (LoadInstances)->Arg (1)->Arg (8)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (IdleCpu)->Arg (1)->Arg (8)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (IdleBlock)->ArgsProduct ({ { 1, 8 }, { 0 } })->UseManualTime()->Unit (benchmark::kMicrosecond);
// Cold blocks by a fixed count: each one costs a 64 MB write that the timer does
// not see, so running to the usual timed minimum would take minutes.
BENCHMARK (IdleBlock)->ArgsProduct ({ { 1, 8 }, { 1 } })->UseManualTime()->Iterations (3000)->Unit (benchmark::kMicrosecond);
BENCHMARK (DemoSong)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (StressPatch)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK_MAIN();
