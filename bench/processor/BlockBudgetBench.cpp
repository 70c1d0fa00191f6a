// Single blocks against their budget (the block's own duration), measured as
// a host sees them: through VSTPluginMain, each block's processor time on the
// calling thread (CLOCK_THREAD_CPUTIME_ID), so the load of the machine moves
// the figures little.
//
// GlobalLoad/<block>: eight notes held on a factory global preset, then the
// next one loaded as the host's bank chunk (effSetChunk) from a second
// thread, once per iteration through the factory's global presets, and the
// eight notes struck again in the next block, on the new sound. The
// iteration's time is the worst block within 100 ms of the load;
// "worst_of_budget" is its median over the loads as a share of the budget
// and "max_of_budget" the worst of all; "median_block_us" is the median block
// of the 100 ms before the load, "set_chunk_ms" the median time of the
// effSetChunk call on its thread (wall clock) and "load_faults" the most page
// faults the audio thread took within 100 ms of a load.
//
// EventBurst/<block>/<events>/<per list>/<moves>: one block carrying that
// many events, spread evenly over it (note-offs of keys that do not sound,
// every channel and key in turn, as a host's panic sends them; with moves 1,
// every other one a move of the wheel, pitch bend or pressure), in one list
// or in lists of that many, over eight notes held on a factory global preset. The
// lists are made beforehand, as a host has them; the block's time is that of
// handing them over (effProcessEvents) and of the block after them.
// "of_budget" is the median block as a share of the budget, "worst_of_budget"
// the worst, "per_event_us" the median block per event.
#include "BenchHome.h"
#include "BenchPlugin.h"
#include "tools/vsthost/HostedVstPlugin.h"
#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>
#include <time.h>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int numHeld = 8;
constexpr int firstHeldKey = 48;

using Environment = BenchHome;

std::unique_ptr<HostedVstPlugin> load() { return loadBenchPlugin(); }

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

long threadFaults()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element (values.begin(), values.begin() + (std::ptrdiff_t) (values.size() / 2), values.end());
    return values[values.size() / 2];
}

// A global preset file as a host's bank chunk: its values as the sound of a
// host state, and its modulation matrices beside them.
juce::MemoryBlock chunkOf (const juce::File& presetFile)
{
    const auto preset = juce::parseXML (presetFile);
    if (preset == nullptr)
        std::abort();
    juce::XmlElement state ("PluginState");
    state.setAttribute ("application", "Morvanta");
    auto* sound = state.createNewChildElement ("Preset");
    sound->setAttribute ("name", "ParametersState");
    for (auto* param : preset->getChildWithTagNameIterator ("param"))
        sound->addChildElement (new juce::XmlElement (*param));
    if (auto* extra = preset->getChildByName ("ExtraData"))
        sound->addChildElement (new juce::XmlElement (*extra));
    state.createNewChildElement ("Preset")->setAttribute ("name", "OtherParameters");
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (state, chunk);
    return chunk;
}

std::vector<juce::MemoryBlock> factoryGlobalChunks()
{
    auto files =
        juce::File (MORVANTA_FACTORY_PRESETS).getChildFile ("Presets").findChildFiles (juce::File::findFiles, true, "*.vkprst");
    files.sort();
    std::vector<juce::MemoryBlock> chunks;
    for (const auto& f : files)
        chunks.push_back (chunkOf (f));
    if (chunks.size() < 2)
        std::abort();
    return chunks;
}

// The plug-in with the first factory global preset handed over as the host's
// bank chunk, prepared for blocks of that size.
std::unique_ptr<HostedVstPlugin> loadedWithFirstPreset (const std::vector<juce::MemoryBlock>& chunks, int block)
{
    auto p = load();
    p->dispatch (vst::opSetChunk, 0, (vst::IntPtr) chunks[0].getSize(), const_cast<void*> (chunks[0].getData()));
    p->prepare (rate, block);
    return p;
}

juce::MidiBuffer heldChord (bool on)
{
    juce::MidiBuffer midi;
    for (int k = 0; k < numHeld; ++k)
        midi.addEvent (on ? juce::MidiMessage::noteOn (1, firstHeldKey + 3 * k, (juce::uint8) 100)
                          : juce::MidiMessage::noteOff (1, firstHeldKey + 3 * k),
                       0);
    return midi;
}

struct BlockTimer
{
    HostedVstPlugin& plugin;
    juce::AudioBuffer<float> out;
    int block;

    BlockTimer (HostedVstPlugin& p, int blockSize) : plugin (p), out (p.getRecord().numOutputs, blockSize), block (blockSize) {}
    // One block's processor time in seconds.
    double run (const juce::MidiBuffer& midi)
    {
        const double start = threadCpuSeconds();
        plugin.processBlock (midi, out, block);
        const double spent = threadCpuSeconds() - start;
        benchmark::DoNotOptimize (out.getReadPointer (0));
        return spent;
    }
    int blocksIn (double seconds) const { return juce::jmax (1, (int) (seconds * rate / block)); }
};

void GlobalLoad (benchmark::State& state)
{
    Environment env;
    const int block = (int) state.range (0);
    const double budget = block / rate;
    const auto chunks = factoryGlobalChunks();
    auto p = loadedWithFirstPreset (chunks, block);
    BlockTimer timer (*p, block);
    const juce::MidiBuffer none;
    for (int i = 0; i < timer.blocksIn (0.5); ++i)
        timer.run (none);

    std::vector<double> worst, steady, setChunk;
    long faults = 0;
    size_t next = 1;
    for (auto _ : state)
    {
        timer.run (heldChord (true));
        for (int i = 0; i < timer.blocksIn (0.2); ++i)
            timer.run (none);
        for (int i = 0; i < timer.blocksIn (0.1); ++i)
            steady.push_back (timer.run (none));

        // The host's thread loads while the audio thread waits for its next block.
        const auto& chunk = chunks[next];
        next = (next + 1) % chunks.size();
        std::thread host ([&] {
            const auto start = std::chrono::steady_clock::now();
            p->dispatch (vst::opSetChunk, 0, (vst::IntPtr) chunk.getSize(), const_cast<void*> (chunk.getData()));
            setChunk.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        });
        host.join();

        // The player plays on: the chord again in the next block, which
        // waits for the fade and sounds on the new sound.
        auto again = heldChord (false);
        again.addEvents (heldChord (true), 0, -1, 0);
        double highest = 0.0;
        const long faults0 = threadFaults();
        for (int i = 0; i < timer.blocksIn (0.1); ++i)
            highest = std::max (highest, timer.run (i == 0 ? again : none));
        faults = std::max (faults, threadFaults() - faults0);
        worst.push_back (highest);
        state.SetIterationTime (highest);

        timer.run (heldChord (false));
        for (int i = 0; i < timer.blocksIn (0.3); ++i)
            timer.run (none);
    }
    state.counters["worst_of_budget"] = median (worst) / budget;
    state.counters["max_of_budget"] = *std::max_element (worst.begin(), worst.end()) / budget;
    state.counters["median_block_us"] = 1e6 * median (steady);
    state.counters["set_chunk_ms"] = 1e3 * median (setChunk);
    state.counters["load_faults"] = (double) faults;
}

// Note-offs of keys that do not sound, every channel and key in turn, spread
// evenly over the block, in lists of perList (all in one when 0); with
// moves, every other event moves the modulation wheel, pitch bend or
// pressure of channel 1 instead.
class BurstLists
{
public:
    BurstLists (int block, int count, int perList, bool moves) : events ((size_t) count)
    {
        int slot = 0;
        for (int i = 0; i < count; ++i)
        {
            auto& e = events[(size_t) i];
            e.type = vst::eventMidi;
            e.byteSize = (vst::Int32) sizeof (vst::MidiEvent);
            e.deltaFrames = (vst::Int32) ((long long) i * block / count);
            const auto value = (unsigned char) (i % 128);
            if (moves && i % 2 == 1)
            {
                const unsigned char kinds[3][3] = { { 0xb0, 1, value }, { 0xe0, 0, value }, { 0xd0, value, 0 } };
                std::copy_n (kinds[(i / 2) % 3], 3, e.midiData);
                continue;
            }
            int channel = 0, key = 0;
            do
            {
                channel = (slot / 128) % 16;
                key = slot % 128;
                ++slot;
            } while (channel == 0 && key >= firstHeldKey && key < firstHeldKey + 3 * numHeld);
            e.midiData[0] = (unsigned char) (0x80 | channel);
            e.midiData[1] = (unsigned char) key;
        }
        const int size = perList > 0 ? perList : count;
        for (int first = 0; first < count; first += size)
        {
            const int n = std::min (size, count - first);
            auto& list = lists.emplace_back (sizeof (vst::EventList) + sizeof (vst::Event*) * (size_t) n, 0);
            reinterpret_cast<vst::EventList*> (list.data())->numEvents = n;
            auto** slots = reinterpret_cast<vst::Event**> (list.data() + offsetof (vst::EventList, events));
            for (int i = 0; i < n; ++i)
                slots[i] = reinterpret_cast<vst::Event*> (&events[(size_t) (first + i)]);
        }
    }

    void send (HostedVstPlugin& p)
    {
        for (auto& list : lists)
            p.dispatch (vst::opProcessEvents, 0, 0, list.data());
    }

private:
    std::vector<vst::MidiEvent> events;
    std::vector<std::vector<char>> lists;
};

void EventBurst (benchmark::State& state)
{
    Environment env;
    const int block = (int) state.range (0);
    const int events = (int) state.range (1);
    const double budget = block / rate;
    const auto chunks = factoryGlobalChunks();
    auto p = loadedWithFirstPreset (chunks, block);
    BlockTimer timer (*p, block);
    const juce::MidiBuffer none;
    BurstLists lists (block, events, (int) state.range (2), state.range (3) != 0);
    timer.run (heldChord (true));
    for (int i = 0; i < timer.blocksIn (0.3); ++i)
        timer.run (none);

    // The host keeps what the plug-in passes on (the block's events, or
    // what the triage keeps of more), with room made between blocks.
    const auto takePassedOn = [&] {
        p->takeMidiOut();
        p->reserveEvents (std::min (events, 1 << 14));
    };
    std::vector<double> times;
    for (auto _ : state)
    {
        takePassedOn();
        const double start = threadCpuSeconds();
        lists.send (*p);
        timer.run (none);
        const double spent = threadCpuSeconds() - start;
        times.push_back (spent);
        state.SetIterationTime (spent);
        // A quiet block between, as the host's next period would be.
        timer.run (none);
    }
    state.counters["of_budget"] = median (times) / budget;
    state.counters["worst_of_budget"] = *std::max_element (times.begin(), times.end()) / budget;
    state.counters["per_event_us"] = 1e6 * median (times) / events;
}
} // namespace

BENCHMARK (GlobalLoad)->Arg (32)->Arg (64)->Arg (256)->Iterations (24)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (EventBurst)
    ->Args ({ 512, 512, 0, 0 })
    ->Args ({ 512, 2048, 0, 0 })
    ->Args ({ 512, 4096, 0, 0 })
    ->Args ({ 512, 4097, 0, 0 })
    ->Args ({ 512, 10000, 0, 0 })
    ->Args ({ 512, 200000, 0, 0 })
    ->Args ({ 512, 1000000, 0, 0 })
    ->Args ({ 512, 5000, 50, 0 })
    ->Args ({ 512, 4097, 0, 1 })
    ->Args ({ 512, 10000, 0, 1 })
    ->Args ({ 4096, 10000, 0, 0 })
    ->Iterations (40)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
