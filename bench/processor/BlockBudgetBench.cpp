// Single blocks against their budget (the block's own duration), measured as
// a host sees them: through VSTPluginMain, each block's processor time on the
// calling thread (CLOCK_THREAD_CPUTIME_ID), so the load of the machine moves
// the figures little.
//
// The global loads hand over what a host saves and restores: the state the
// plug-in gives back (effGetChunk, every value) after a fresh instance was
// given a factory global preset, set again with effSetChunk from a second
// thread while eight notes of another preset sound at the next block, which
// strikes the eight notes again, on the new sound. A load's figure is its
// worst block within 100 ms; "worst_of_budget" is the median of those over
// the loads as a share of the budget and "max_of_budget" the worst of all;
// "median_block_us" is the median block of the 100 ms before the load,
// "set_chunk_ms" the median time of the effSetChunk call on its thread (wall
// clock) and "load_faults" the most page faults the audio thread took within
// 100 ms of a load; "worst_at_ms" is the median time from the load to the
// start of its worst block.
//
// GlobalLoad/<block>: each factory global preset in turn, over the one
// before it. GlobalLoadOf/<preset>/<block>: one preset, each time over the
// one before it in the list, so each preset's worst load shows on its own
// line. HeaviestGlobalLoad/<block>: the heaviest factory preset (three
// layers and all three send effects) over eight notes of "Warm Pad", and
// back.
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

// What a host keeps of a preset: the state a fresh instance gives back once
// the preset was loaded, every value of the sound written out.
juce::MemoryBlock hostSavedState (const juce::File& presetFile)
{
    const auto chunk = chunkOf (presetFile);
    auto p = load();
    p->dispatch (vst::opSetChunk, 0, (vst::IntPtr) chunk.getSize(), const_cast<void*> (chunk.getData()));
    void* data = nullptr;
    const auto size = p->dispatch (vst::opGetChunk, 0, 0, &data);
    if (data == nullptr || size <= 0)
        std::abort();
    return { data, (size_t) size };
}

struct PresetState
{
    juce::String name; // folder/name, as the browser lists it
    juce::MemoryBlock chunk;
};

// Every factory global preset as a host saved it, in the browser's order;
// made once per run.
const std::vector<PresetState>& factoryGlobalStates()
{
    static const auto states = [] {
        Environment env;
        const auto folder = juce::File (MORVANTA_FACTORY_PRESETS).getChildFile ("Presets");
        auto files = folder.findChildFiles (juce::File::findFiles, true, "*.vkprst");
        files.sort();
        std::vector<PresetState> made;
        for (const auto& f : files)
            made.push_back ({ f.getRelativePathFrom (folder).upToLastOccurrenceOf (".", false, false), hostSavedState (f) });
        if (made.size() < 2)
            std::abort();
        return made;
    }();
    return states;
}

const PresetState& factoryGlobalState (const juce::String& name)
{
    for (const auto& s : factoryGlobalStates())
        if (s.name == name)
            return s;
    std::abort();
}

// The plug-in with a state handed over as the host's bank chunk, prepared
// for blocks of that size.
std::unique_ptr<HostedVstPlugin> loadedWith (const juce::MemoryBlock& chunk, int block)
{
    auto p = load();
    p->dispatch (vst::opSetChunk, 0, (vst::IntPtr) chunk.getSize(), const_cast<void*> (chunk.getData()));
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

// Loads over eight held notes, as the host's thread makes them, each
// measured by its worst block.
class LoadRig
{
public:
    LoadRig (const juce::MemoryBlock& first, int blockSize)
        : plugin (loadedWith (first, blockSize)), timer (*plugin, blockSize), budget (blockSize / rate)
    {
        for (int i = 0; i < timer.blocksIn (0.5); ++i)
            timer.run (none);
    }

    // Eight notes on the sound loaded last, then this state loaded from the
    // host's thread while the audio thread waits for its next block; the
    // notes struck again in that block, as a player who plays on does. Only
    // a measured load counts: the others bring the first sound back.
    void loadOver (const juce::MemoryBlock& chunk, bool measured)
    {
        timer.run (heldChord (true));
        for (int i = 0; i < timer.blocksIn (0.2); ++i)
            timer.run (none);
        for (int i = 0; i < timer.blocksIn (0.1); ++i)
            if (const double spent = timer.run (none); measured)
                steady.push_back (spent);

        double chunkSeconds = 0.0;
        std::thread host ([&] {
            const auto start = std::chrono::steady_clock::now();
            plugin->dispatch (vst::opSetChunk, 0, (vst::IntPtr) chunk.getSize(), const_cast<void*> (chunk.getData()));
            chunkSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        });
        host.join();

        auto again = heldChord (false);
        again.addEvents (heldChord (true), 0, -1, 0);
        double highest = 0.0;
        int highestAt = 0;
        const long faults0 = threadFaults();
        for (int i = 0; i < timer.blocksIn (0.1); ++i)
            if (const double spent = timer.run (i == 0 ? again : none); spent > highest)
            {
                highest = spent;
                highestAt = i;
            }
        if (measured)
        {
            faults = std::max (faults, threadFaults() - faults0);
            setChunk.push_back (chunkSeconds);
            worst.push_back (highest);
            worstAt.push_back (1e3 * highestAt * timer.block / rate);
        }

        timer.run (heldChord (false));
        for (int i = 0; i < timer.blocksIn (0.3); ++i)
            timer.run (none);
    }

    double lastWorst() const { return worst.back(); }

    void report (benchmark::State& state) const
    {
        state.counters["worst_of_budget"] = median (worst) / budget;
        state.counters["max_of_budget"] = *std::max_element (worst.begin(), worst.end()) / budget;
        state.counters["median_block_us"] = 1e6 * median (steady);
        state.counters["set_chunk_ms"] = 1e3 * median (setChunk);
        state.counters["load_faults"] = (double) faults;
        state.counters["worst_at_ms"] = median (worstAt);
    }

private:
    std::unique_ptr<HostedVstPlugin> plugin;
    BlockTimer timer;
    double budget;
    const juce::MidiBuffer none;
    std::vector<double> worst, worstAt, steady, setChunk;
    long faults = 0;
};

void GlobalLoad (benchmark::State& state)
{
    Environment env;
    const auto& states = factoryGlobalStates();
    LoadRig rig (states[0].chunk, (int) state.range (0));
    size_t next = 1;
    for (auto _ : state)
    {
        rig.loadOver (states[next].chunk, true);
        state.SetIterationTime (rig.lastWorst());
        next = (next + 1) % states.size();
    }
    rig.report (state);
}

// Each load of `to` comes over `from`, which is loaded back in between.
void loadsBetween (benchmark::State& state, const juce::MemoryBlock& from, const juce::MemoryBlock& to)
{
    Environment env;
    LoadRig rig (from, (int) state.range (0));
    for (auto _ : state)
    {
        rig.loadOver (to, true);
        state.SetIterationTime (rig.lastWorst());
        rig.loadOver (from, false);
    }
    rig.report (state);
}

void HeaviestGlobalLoad (benchmark::State& state)
{
    loadsBetween (state, factoryGlobalState ("Pad/Warm Pad").chunk, factoryGlobalState ("Stack/Three Layer Epic").chunk);
}

// GlobalLoadOf/<preset>/<block>: the preset over the one before it in the list.
void registerEachPresetsLoad()
{
    const auto& states = factoryGlobalStates();
    for (size_t i = 0; i < states.size(); ++i)
    {
        const auto& from = states[(i + states.size() - 1) % states.size()].chunk;
        const auto& to = states[i].chunk;
        benchmark::RegisterBenchmark (("GlobalLoadOf/" + states[i].name).toRawUTF8(),
                                      [&from, &to] (benchmark::State& state) { loadsBetween (state, from, to); })
            ->Arg (32)
            ->Arg (64)
            ->Iterations (6)
            ->UseManualTime()
            ->Unit (benchmark::kMicrosecond);
    }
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
    auto p = loadedWith (factoryGlobalStates()[0].chunk, block);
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
BENCHMARK (HeaviestGlobalLoad)->Arg (32)->Arg (64)->Iterations (24)->UseManualTime()->Unit (benchmark::kMicrosecond);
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

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    registerEachPresetsLoad();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
