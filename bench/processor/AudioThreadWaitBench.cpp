// Whether the audio thread waits for other threads: the worst time of one
// 128-sample block at 48 kHz (a few notes held, arpeggiators off) while
// another thread applies global presets and sets all 280 global parameters in
// a loop, and the same without that thread. The counters give the worst and
// the 99.9th percentile block in microseconds; "worst_share" is the worst
// block as a share of the block's own duration (2.67 ms). "waited_blocks"
// counts the blocks in which the audio thread gave up the processor itself (it
// waited for something), "preempted_blocks" those in which the system took it
// away: on a loaded machine the worst block comes from these, not from waits.
// "worst_cpu_us" is the most processor time one block used, which the load
// of the machine does not change.
#include "BenchHome.h"
#include "parameters/FloatParameter.h"
#include "parameters/LayerParameterLayout.h"
#include "parameters/StringParameter.h"
#include "processor/Tessaron.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sys/resource.h>
#include <time.h>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 128;
constexpr int blocksPerRound = 3000;
// Every index below the layers' copies ends with the user's defaults.
constexpr int numGlobalParameters = ParameterGroups::settings.end();

using Environment = BenchHome;

// Two global presets that differ in every layer's sound, so applying one after
// the other changes every value.
std::vector<std::unique_ptr<Preset>> makePresets (Tessaron& t)
{
    std::vector<std::unique_ptr<Preset>> presets;
    for (int variant = 0; variant < 2; ++variant)
    {
        for (int L = 0; L < LayerParameterLayout::numLayers; ++L)
            for (int j = ParameterGroups::layerSettings.first; j <= ParameterGroups::layerSettings.last; ++j)
                if (auto* p = t.parameterManager.getParameter (LayerParameterLayout::indexOfCopy (L, j));
                    dynamic_cast<FloatParameter*> (p) != nullptr)
                    p->setNormalisedValue (variant == 0 ? 0.3f : 0.7f, true);
        presets.push_back (t.createGlobalPreset());
    }
    return presets;
}

void AudioBlockWorst (benchmark::State& state)
{
    Environment env;
    const juce::ScopedJuceInitialiser_GUI gui;
    Tessaron t;
    const auto presets = makePresets (t);
    t.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> out (22, blockSize);
    juce::MidiBuffer notes;
    for (int k = 0; k < 4; ++k)
        notes.addEvent (juce::MidiMessage::noteOn (1, 48 + 7 * k, (juce::uint8) 100), 0);
    juce::MidiBuffer first (notes);
    t.processBlock (out, first);

    const bool contended = state.range (0) != 0;
    std::atomic<bool> stop { false };
    std::atomic<int> writerRounds { 0 };
    std::thread writer;
    if (contended)
        writer = std::thread ([&] {
            for (int round = 0; ! stop; ++round)
            {
                t.applyGlobalPreset (*presets[(size_t) (round % 2)]);
                for (int i = 0; i < numGlobalParameters && ! stop; ++i)
                    if (auto* p = t.parameterManager.getParameter (i);
                        p != nullptr && dynamic_cast<StringParameter*> (p) == nullptr)
                        p->setNormalisedValue ((float) ((round + i) % 7) / 6.0f, true);
                ++writerRounds;
            }
        });

    std::vector<double> times;
    times.reserve (blocksPerRound);
    int waitedBlocks = 0, preemptedBlocks = 0;
    double worstCpu = 0.0;
    const auto cpuMicroseconds = [] {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec * 1e6 + (double) now.tv_nsec * 1e-3;
    };
    const auto switches = [] {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return std::pair { usage.ru_nvcsw, usage.ru_nivcsw };
    };
    const juce::MidiBuffer none;
    for (auto _ : state)
    {
        const auto period = std::chrono::duration<double> (blockSize / rate);
        auto next = std::chrono::steady_clock::now();
        for (int b = 0; b < blocksPerRound; ++b)
        {
            juce::MidiBuffer midi (b % 200 == 0 ? notes : none);
            const auto [waitsBefore, preemptionsBefore] = switches();
            const double cpuStart = cpuMicroseconds();
            const auto start = std::chrono::steady_clock::now();
            t.processBlock (out, midi);
            times.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
            worstCpu = std::max (worstCpu, cpuMicroseconds() - cpuStart);
            const auto [waitsAfter, preemptionsAfter] = switches();
            waitedBlocks += waitsAfter != waitsBefore ? 1 : 0;
            preemptedBlocks += preemptionsAfter != preemptionsBefore ? 1 : 0;
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }
    stop = true;
    if (writer.joinable())
        writer.join();

    std::sort (times.begin(), times.end());
    const double worst = times.back();
    state.counters["worst_us"] = worst;
    state.counters["p999_us"] = times[(size_t) ((double) times.size() * 0.999)];
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["worst_share"] = worst * 1e-6 / (blockSize / rate);
    state.counters["writer_rounds"] = (double) writerRounds.load();
    state.counters["worst_cpu_us"] = worstCpu;
    state.counters["waited_blocks"] = waitedBlocks;
    state.counters["preempted_blocks"] = preemptedBlocks;
}
} // namespace

BENCHMARK (AudioBlockWorst)->Arg (0)->Arg (1)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
