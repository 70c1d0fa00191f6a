// Time per sample of every effect, active (noise in) and idle (silence in),
// at 44.1 and 192 kHz, and the memory an effect holds after preparing at 192 kHz.
#include "effects/DecimatorEffect.h"
#include "effects/DecimatorTables.h"
#include "effects/DistortionEffect.h"
#include "effects/FractionalDelayKernel.h"
#include "effects/LfoSineTable.h"
#include "effects/ModulatedDelayEffect.h"
#include "effects/PhaserEffect.h"
#include "effects/ReverbEffect.h"
#include "effects/StereoDelayEffect.h"
#include "effects/TremoloEffect.h"
#include "effects/VowelFilterEffect.h"
#include "dsp/AudioRandom.h"
#include "dsp/EngineTables.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <time.h>
#include <vector>

namespace
{
// Sizes the buffers and also scales the per-sample counter, so the two cannot drift apart.
constexpr int32_t blockSize = 256;

// Built on the first call and kept until the program ends, so its construction falls in the setup
// of whichever benchmark asks first, outside the timed loops.
const EngineTables& tables()
{
    static EngineTables t;
    return t;
}

// Hides the concrete effect type so that one timing loop serves all nine kinds. The indirect call
// is made once per block, which spreads its cost over 256 samples.
struct Runner
{
    std::function<void (float*, float*, int32_t)> process;
    std::shared_ptr<void> owner;
};

template <typename T>
Runner runner (std::shared_ptr<T> e, float rate)
{
    // make() sets the options first, so each effect is prepared with them already in place. The
    // lambda holds its own shared_ptr copy, which keeps the effect alive after make() returns.
    e->setSampleRate (rate);
    return { [e] (float* l, float* r, int32_t n) { e->process (l, r, n); }, e };
}

// The kind is also the index into names, so the cases and that array must keep the same order.
// Kind 8 reaches the default case; a higher number would also build the vowel filter but read past
// the end of names. Kinds 0 and 1 are the same class, without and with the strip EQ.
Runner make (int kind, float rate)
{
    const auto eq = ReturnStripEqTables::from (tables());
    switch (kind)
    {
        case 0:
        {
            auto e = std::make_shared<ModulatedDelayEffect>();
            e->setSecondLevel (1.0);
            return runner (e, rate);
        }
        case 1:
        {
            auto e = std::make_shared<ModulatedDelayEffect> (eq);
            e->setSecondLevel (1.0);
            e->setStripEqEnabled (true);
            return runner (e, rate);
        }
        case 2:
        {
            auto e = std::make_shared<StereoDelayEffect> (eq);
            e->setFeedbackType (1);
            e->setStripEqEnabled (true);
            return runner (e, rate);
        }
        case 3:
        {
            auto e = std::make_shared<ReverbEffect> (eq);
            e->setStripEqEnabled (true);
            return runner (e, rate);
        }
        case 4:
        {
            auto e = std::make_shared<DistortionEffect>();
            e->setPreamp (0.5f);
            return runner (e, rate);
        }
        case 5:
        {
            auto e = std::make_shared<PhaserEffect>();
            e->setFeedback (0.5);
            return runner (e, rate);
        }
        case 6:
        {
            auto e = std::make_shared<DecimatorEffect>();
            e->setFrequency (0.5);
            e->setQuantize (0.5f);
            return runner (e, rate);
        }
        case 7:
        {
            auto e = std::make_shared<TremoloEffect>();
            e->setDepth (1.0f);
            return runner (e, rate);
        }
        default:
        {
            auto e = std::make_shared<VowelFilterEffect>();
            e->setLfoDepth (0.5f);
            return runner (e, rate);
        }
    }
}

const char* names[] = { "ModulatedDelay", "SendChorus", "StereoDelay", "Reverb",     "Distortion",
                        "Phaser",         "Decimator",  "Tremolo",     "VowelFilter" };

void timePerSample (benchmark::State& state)
{
    const auto kind = (int) state.range (0);
    const auto rate = (float) state.range (1);
    const bool active = state.range (2) != 0;
    auto effect = make (kind, rate);

    AudioRandom random;
    std::vector<float> sourceL (blockSize), sourceR (blockSize), l (blockSize), r (blockSize);
    for (int32_t i = 0; i < blockSize; ++i)
    {
        // The input is kept apart from l and r because process() works in place. Copying it back
        // before every block stops an effect from being fed its own output.
        sourceL[(size_t) i] = active ? random.nextScaled (-32) : 0.0f;
        sourceR[(size_t) i] = active ? random.nextScaled (-32) : 0.0f;
    }
    // Warm up: idle effects must have fallen idle, active ones be running.
    for (int32_t i = 0; i < (int32_t) (rate * 4.0f) / blockSize; ++i)
    {
        // Four seconds of audio in whole blocks: 176400 / 256 gives 689 at 44.1 kHz, and 768000 /
        // 256 gives 3000 at 192 kHz.
        l = sourceL;
        r = sourceR;
        effect.process (l.data(), r.data(), blockSize);
    }
    for (auto _ : state)
    {
        // These two copies are inside the timed loop, so their small cost is part of every
        // effect's figure.
        l = sourceL;
        r = sourceR;
        effect.process (l.data(), r.data(), blockSize);
        benchmark::DoNotOptimize (l.data());
    }
    state.SetLabel (std::string (names[kind]) + (active ? " active" : " idle"));
    // The rate is samples per second, and kInvert turns it into seconds per sample. For example,
    // 1000 blocks in 2.56 ms are 256000 samples, or 1e-8 s each, shown as 10n.
    state.counters["ns_per_sample"] =
        benchmark::Counter ((double) state.iterations() * blockSize, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The lists follow the order of state.range(): effect, sample rate, active. They give 9 * 2 * 2 =
// 36 runs.
BENCHMARK (timePerSample)
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, 8, 1), { 44100, 192000 }, { 1, 0 } })
    ->Unit (benchmark::kMicrosecond);

// Bytes each effect holds after preparing at 192 kHz, and the shared tables.
void memoryAt192k (benchmark::State& state)
{
    const auto eq = ReturnStripEqTables::from (tables());
    for (auto _ : state)
    {
        ModulatedDelayEffect chorus;
        chorus.setSampleRate (192000.0f);
        StereoDelayEffect delay (eq);
        delay.setSampleRate (192000.0f);
        ReverbEffect reverb (eq);
        reverb.setSampleRate (192000.0f);
        // sizeof sees only the object itself, so the ring buffers are added by hand. A ring length
        // of 1000 would add 4 * 2 * 1000 floats, or 32000 bytes. This sum has to follow any change
        // to the effect's buffers.
        state.counters["ModulatedDelay_bytes"] =
            (double) (sizeof (ModulatedDelayEffect) + 4 * 2 * (size_t) chorus.getRingLength() * sizeof (float));
        // The fixed part, 2 * 32768 floats, is 262144 bytes at any sample rate; the rest grows
        // with the maximum delay.
        state.counters["StereoDelay_bytes"] =
            (double) (sizeof (StereoDelayEffect) + (3 * 2 * (size_t) (delay.getMaxDelay() + 32) + 2 * 32768) * sizeof (float));
        state.counters["Reverb_bytes"] = (double) reverb.getMemoryBytes();
        // This and the next three figures are the object size alone, so a buffer moved out of the
        // object would vanish from them unless it is added here.
        state.counters["Distortion_bytes"] = (double) sizeof (DistortionEffect);
        state.counters["Phaser_bytes"] = (double) sizeof (PhaserEffect);
        state.counters["Decimator_bytes"] = (double) sizeof (DecimatorEffect);
        state.counters["Tremolo_bytes"] = (double) sizeof (TremoloEffect);
        state.counters["VowelFilter_bytes"] = (double) (sizeof (VowelFilterEffect) + 2 * 32768 * sizeof (float));
        state.counters["shared_DecimatorTables_bytes"] =
            (double) ((DecimatorTables::sincSize + DecimatorTables::stepSize) * sizeof (double));
        // Counted apart from the effects, since these tables are not held once per effect. The
        // literal terms come to 774400 + 131072 + 1440 = 906912 bytes, before the kernel and the
        // sine table.
        state.counters["shared_other_tables_bytes"] =
            (double) (sizeof (FractionalDelayKernel) + LfoSineTable::size * sizeof (float)
                      + (128000 + 2 * 32768 + 64) * sizeof (float) + 16384 * sizeof (double) + 6 * 3 * 5 * 4 * sizeof (float));
    }
}

// One iteration is enough because the results are sizes, which repeating would not change.
BENCHMARK (memoryAt192k)->Iterations (1)->Unit (benchmark::kMillisecond);

// The reverb and the stereo delay cleared after five seconds of sound at
// 48 kHz, as a preset load does: the block with the clear, and the worst of
// the 200 blocks of 128 samples that follow it, in microseconds of processor time.
void clearAfterLongTail (benchmark::State& state)
{
    const auto eq = ReturnStripEqTables::from (tables());
    constexpr int32_t block = 128;
    double clearBlock = 0.0, worstAfter = 0.0;
    for (auto _ : state)
    {
        // Made anew in each iteration, so every clear meets a tail built up from nothing.
        StereoDelayEffect delay (eq);
        delay.setSampleRate (48000.0f);
        delay.setFeedback (0.9f);
        ReverbEffect reverb (eq);
        reverb.setSampleRate (48000.0f);
        AudioRandom random (1, 2);
        std::vector<float> left (block), right (block);
        // Runs both effects in series on the same buffers, so the reverb receives the delay's
        // output. Both channels get the same input sample.
        const auto run = [&] (bool sound) {
            for (int32_t i = 0; i < block; ++i)
                left[(size_t) i] = right[(size_t) i] = sound ? (float) random.next() * 4.6e-10f : 0.0f;
            delay.process (left.data(), right.data(), block);
            reverb.process (left.data(), right.data(), block);
        };
        // 5 * 48000 / 128 is exactly 1875 blocks.
        for (int32_t b = 0; b < 5 * 48000 / block; ++b)
            run (true);
        const auto timed = [] (auto&& f) {
            // Processor time, which the machine's load does not stretch.
            timespec start {}, end {};
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &start);
            f();
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &end);
            // The nanosecond difference may be negative when a second boundary is crossed, and the
            // seconds term makes up for it. From 1 s 999999000 ns to 2 s 1000 ns gives 1000000 -
            // 999998 = 2 microseconds.
            return (double) (end.tv_sec - start.tv_sec) * 1e6 + (double) (end.tv_nsec - start.tv_nsec) * 1e-3;
        };
        // The clears and the next block are timed together, because a single audio block would
        // have to bear both. The maximum is kept over all iterations, so one slow round decides
        // the figure.
        clearBlock = std::max (clearBlock, timed ([&] {
                                   delay.clear();
                                   reverb.clear();
                                   run (true);
                               }));
        // Sound goes on after the clear, so work put off to later blocks would show up here. The
        // 200 blocks cover 25600 samples, about 0.53 s; each block lasts about 2667 microseconds
        // in real time, which is the budget to compare with.
        for (int32_t b = 0; b < 200; ++b)
            worstAfter = std::max (worstAfter, timed ([&] { run (true); }));
    }
    state.counters["clear_block_us"] = clearBlock;
    state.counters["worst_after_us"] = worstAfter;
}

// The time reported for the benchmark itself includes filling the tails, so the two counters are
// the figures to read.
BENCHMARK (clearAfterLongTail)->Iterations (5)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
