// Whether the audio thread waits for other threads: the worst time of one
// 128-sample block at 48 kHz (a few notes held, arpeggiators off) while
// another thread applies global presets and sets all 280 global parameters in
// a loop (argument 1), and the same without that thread (0). With argument 2
// the thread makes the same writes only between blocks, a round in each gap
// while the audio thread waits outside its timed block: the blocks take up
// the same changes as with 1 (left to them as from any other thread) and
// render what those switch on, so 1 and 2 differ only in the writes running
// at the same time. The counters give the worst and the 99.9th percentile
// block in microseconds; "worst_share" is the worst block as a share of the
// block's own duration (2.67 ms). "waited_blocks" counts the blocks in which
// the audio thread gave up the processor itself (it waited for something),
// "preempted_blocks" those in which the system took it away: on a loaded
// machine the worst block comes from these, not from waits. "worst_cpu_us" is
// the most processor time one block used, which the load of the machine does
// not change; "worst_faults" the most page faults one block took (each a
// first touch of a fresh page), and "cpu_worst10_us" and "faults_worst10" the
// sums over the ten blocks that used the most processor time, a measure of
// the work in the worst blocks that the load barely moves. With
// MORVANTA_WORST_BLOCKS set to a file name, a run with writes writes its
// twenty worst blocks there (start and end on CLOCK_MONOTONIC in ns, wall and
// processor time, faults), to be matched against a profile of the same run
// (`perf record -k CLOCK_MONOTONIC`). "audio_locks" counts the lock calls the
// audio thread made inside its blocks on locks another thread took too, and
// "audio_own_locks" those on locks only it took; argument 3 is 1 with
// controllers that the MIDI learn map and the host slots hold, so the audio
// thread changes those parameters itself. Argument 4 makes one round of the
// writes before the timed blocks and none during them: the sound round 1
// leaves, the costliest to render of the fourteen the rounds cycle through,
// rendered steadily, to weigh what the blocks of 1 and 2 do for their writes
// against what they do for the sound the writes make.
#include "AudioThreadLockCount.h"
#include "BenchHome.h"
#include "parameters/FloatParameter.h"
#include "parameters/LayerParameterLayout.h"
#include "parameters/StringParameter.h"
#include "processor/Tessaron.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <semaphore>
#include <sys/resource.h>
#include <time.h>
#include <thread>
#include <tuple>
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

    // Argument 3: as 1, and four controllers move four sounds of the first
    // layer, each also in a host slot.
    const bool controllers = state.range (0) == 3;
    const bool contended = state.range (0) == 1 || controllers, betweenBlocks = state.range (0) == 2;
    constexpr std::array<int, 4> mappedLocals { ParameterId::vcfFrequency, ParameterId::vcfResonance, ParameterId::volume,
                                                ParameterId::zoneBeginning };
    if (controllers)
        for (int c = 0; c < (int) mappedLocals.size(); ++c)
        {
            auto* p = t.parameterManager.getParameter (LayerParameterLayout::indexOfCopy (0, mappedLocals[(size_t) c]));
            t.midiControl->assignController (70 + c, p, false);
            t.assignHostParameter (c, p);
        }
    std::atomic<bool> stop { false };
    std::atomic<int> writerRounds { 0 };
    std::thread writer;
    const auto writeRound = [&] (int round) {
        t.applyGlobalPreset (*presets[(size_t) (round % 2)]);
        for (int i = 0; i < numGlobalParameters && ! stop; ++i)
            if (auto* p = t.parameterManager.getParameter (i); p != nullptr && dynamic_cast<StringParameter*> (p) == nullptr)
                p->setNormalisedValue ((float) ((round + i) % 7) / 6.0f, true);
        ++writerRounds;
    };
    std::binary_semaphore roundAsked { 0 }, roundDone { 0 };
    if (state.range (0) == 4)
    {
        writeRound (1);
        juce::MidiBuffer settle;
        for (int b = 0; b < 400; ++b)
            t.processBlock (out, settle);
        writerRounds = 0;
    }
    if (contended)
        writer = std::thread ([&] {
            for (int round = 0; ! stop; ++round)
                writeRound (round);
        });
    else if (betweenBlocks)
        writer = std::thread ([&] {
            for (int round = 0;; ++round)
            {
                roundAsked.acquire();
                if (stop)
                    break;
                writeRound (round);
                roundDone.release();
            }
        });

    struct Block
    {
        double startNs, endNs, wallUs, cpuUs;
        long faults;
    };
    std::vector<Block> blocks;
    blocks.reserve (blocksPerRound);
    std::vector<double> times;
    times.reserve (blocksPerRound);
    int waitedBlocks = 0, preemptedBlocks = 0;
    const auto monotonicNs = [] {
        timespec now {};
        clock_gettime (CLOCK_MONOTONIC, &now);
        return (double) now.tv_sec * 1e9 + (double) now.tv_nsec;
    };
    const auto cpuMicroseconds = [] {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec * 1e6 + (double) now.tv_nsec * 1e-3;
    };
    const auto switches = [] {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return std::tuple { usage.ru_nvcsw, usage.ru_nivcsw, usage.ru_minflt + usage.ru_majflt };
    };
    const juce::MidiBuffer none;
    AudioThreadLockCount::arm();
    for (auto _ : state)
    {
        const auto period = std::chrono::duration<double> (blockSize / rate);
        auto next = std::chrono::steady_clock::now();
        for (int b = 0; b < blocksPerRound; ++b)
        {
            juce::MidiBuffer midi (b % 200 == 0 ? notes : none);
            if (controllers)
                for (int c = 0; c < (int) mappedLocals.size(); ++c)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 70 + c, (b * 7 + c * 31) % 128), 4 * c);
            const auto [waitsBefore, preemptionsBefore, faultsBefore] = switches();
            const double cpuStart = cpuMicroseconds();
            const double startNs = monotonicNs();
            {
                const AudioThreadLockCount::Block counted;
                t.processBlock (out, midi);
            }
            const double endNs = monotonicNs();
            const double cpu = cpuMicroseconds() - cpuStart;
            const auto [waitsAfter, preemptionsAfter, faultsAfter] = switches();
            times.push_back ((endNs - startNs) * 1e-3);
            blocks.push_back ({ startNs, endNs, (endNs - startNs) * 1e-3, cpu, faultsAfter - faultsBefore });
            waitedBlocks += waitsAfter != waitsBefore ? 1 : 0;
            preemptedBlocks += preemptionsAfter != preemptionsBefore ? 1 : 0;
            if (betweenBlocks)
            {
                roundAsked.release();
                roundDone.acquire();
            }
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }
    stop = true;
    roundAsked.release();
    if (writer.joinable())
        writer.join();
    AudioThreadLockCount::disarm();
    const auto locks = AudioThreadLockCount::read();

    std::sort (blocks.begin(), blocks.end(), [] (const Block& a, const Block& b) { return a.cpuUs > b.cpuUs; });
    double cpuWorst10 = 0.0;
    long faultsWorst10 = 0, worstFaults = 0;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        if (i < 10)
        {
            cpuWorst10 += blocks[i].cpuUs;
            faultsWorst10 += blocks[i].faults;
        }
        worstFaults = std::max (worstFaults, blocks[i].faults);
    }
    if (const char* file = std::getenv ("MORVANTA_WORST_BLOCKS"); file != nullptr && state.range (0) != 0)
    {
        std::ofstream dump (file);
        for (size_t i = 0; i < std::min<size_t> (20, blocks.size()); ++i)
            dump << std::fixed << blocks[i].startNs << ' ' << blocks[i].endNs << ' ' << blocks[i].wallUs << ' ' << blocks[i].cpuUs
                 << ' ' << blocks[i].faults << '\n';
    }

    std::sort (times.begin(), times.end());
    const double worst = times.back();
    state.counters["worst_us"] = worst;
    state.counters["p999_us"] = times[(size_t) ((double) times.size() * 0.999)];
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["worst_share"] = worst * 1e-6 / (blockSize / rate);
    state.counters["writer_rounds"] = (double) writerRounds.load();
    state.counters["worst_cpu_us"] = blocks.empty() ? 0.0 : blocks.front().cpuUs;
    state.counters["cpu_worst10_us"] = cpuWorst10;
    state.counters["faults_worst10"] = (double) faultsWorst10;
    state.counters["worst_faults"] = (double) worstFaults;
    state.counters["waited_blocks"] = waitedBlocks;
    state.counters["preempted_blocks"] = preemptedBlocks;
    state.counters["audio_locks"] = (double) locks.shared;
    state.counters["audio_own_locks"] = (double) locks.own;
}
} // namespace

BENCHMARK (AudioBlockWorst)->Arg (0)->Arg (1)->Arg (2)->Arg (3)->Arg (4)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
