/*
 * Runs a layer's summed voices through high-pass, equaliser, delay, compressor and gains, a block
 * at a time and in place. process() has two paths: a block path for when neither compressor nor
 * test tone is on, and a sample-by-sample path for the rest. Both share the delay lines, their
 * index and the gain and balance glides, so either can take over from the other between blocks.
 * prepare() must come before any audio, as it sizes the lines.
 */
#include "engine/LayerChannelStrip.h"

#include "dsp/EngineUnits.h"
#include "dsp/MixLaws.h"
#include "dsp/Smoothing.h"
#include "engine/LayerHighPassJob.h"
#include "engine/MixKernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

using namespace EngineUnits;

namespace
{
// Four floats wide, though only lanes 0 and 1 carry a glide; the callers leave the other two at
// zero.
typedef float GlideLanes __attribute__ ((vector_size (16)));

// The gain and balance glides, side by side in lanes 0 and 1, stepped m times
// toward their targets; pairs, where given, takes each step's two values.
inline __attribute__ ((always_inline)) GlideLanes stepGlideLanes (GlideLanes glides, GlideLanes targets, float k, int32_t m,
                                                                  float* pairs) noexcept
{
#pragma GCC unroll 4
    for (int32_t s = 0; s < m; ++s)
    {
        glides = Smoothing::approach (glides, targets, k);
        // Step s writes the gain at 2s and the balance at 2s + 1, so pairs needs room for 2m
        // floats.
        if (pairs != nullptr)
            std::memcpy (pairs + 2 * s, &glides, 2 * sizeof (float));
    }
    return glides;
}
} // namespace

LayerChannelStrip::LayerChannelStrip (const EngineTables& engineTables)
    : tables (engineTables), equaliser (ReturnStripEqTables::from (engineTables))
{}

void LayerChannelStrip::allocateDelay()
{
    // Truncated to whole samples: a ratio of 1 gives 60, and a ratio too small for one sample
    // still gives 1, which keeps the remainders taken by this length defined.
    delayLength = std::max ((int32_t) (context.rateRatio * 60.0), (int32_t) 1);
    // Twice the length, because each input is written at its index and again one length further
    // on; a read at index + length - 1 then needs no wrap.
    delayLineLeft.assign ((size_t) delayLength * 2, 0.0f);
    delayLineRight.assign ((size_t) delayLength * 2, 0.0f);
    delayIndex = 0;
    delayZeroed = true;
}

void LayerChannelStrip::prepare (const SampleRateContext& rate)
{
    // Copied first: allocateDelay() and the lines after it read the new rate from this copy.
    context = rate;
    allocateDelay();
    // The phase step of a 440 Hz sine in radians per sample, about 0.0576 at 48000 Hz.
    testToneIncrement = twoPi * 440.0 / context.sampleRate + guardDouble;
    equaliser.setSampleRate (context.sampleRate);
    hpfLeft.fill (0.0f);
    hpfRight.fill (0.0f);
    compressor.setSampleRate (context.sampleRate);
}

void LayerChannelStrip::clear()
{
    // The index stays where it is, since with every slot at zero the position makes no difference.
    // The compressor and the gain glides are not touched.
    std::fill (delayLineLeft.begin(), delayLineLeft.end(), 0.0f);
    std::fill (delayLineRight.begin(), delayLineRight.end(), 0.0f);
    delayZeroed = true;
    equaliser.clear();
    hpfLeft.fill (0.0f);
    hpfRight.fill (0.0f);
}

void LayerChannelStrip::setCompressionAttack (int32_t mode) { compressor.setAttackMode (mode); }
void LayerChannelStrip::setCompressionRatio (int32_t mode) { compressor.setRatioMode (mode); }
void LayerChannelStrip::setCompressionThreshold (float x) { compressor.setThreshold (x); }
void LayerChannelStrip::setCompressionEnabled (bool on) { compressor.setEnabled (on); }

void LayerChannelStrip::setEqEnabled (bool on) { equaliser.setEnabled (on); }

// Only stored here: neither process() nor processEqualiser() reads it, so the order of the two is
// up to the caller.
void LayerChannelStrip::setEqPreComp (bool on) { eqPreComp = on; }
void LayerChannelStrip::setEqLow (float x) { equaliser.setLow (x); }
void LayerChannelStrip::setEqMid (float x) { equaliser.setMid (x); }
void LayerChannelStrip::setEqMidFrequency (float x) { equaliser.setMidFrequency (x); }
void LayerChannelStrip::setEqHigh (float x) { equaliser.setHigh (x); }

bool LayerChannelStrip::processHighPass (float* left, float* right, float* wetLeft, float* wetRight, int32_t n, bool wetWanted)
{
    // The job carries this strip's filter state to the kernel chosen by mixKernels(); null wet
    // pointers tell it that no copy is wanted.
    LayerHighPassJob job { left,
                           right,
                           wetWanted ? wetLeft : nullptr,
                           wetWanted ? wetRight : nullptr,
                           n,
                           context.smoothingF,
                           context.rateScaleF,
                           hpfTarget,
                           hpfCoefficient,
                           hpfLeft,
                           hpfRight };
    mixKernels().layerHighPass (job);
    // The coefficient and both channels' state are taken back so that the next block carries on
    // where this one ended.
    hpfCoefficient = job.coefficient;
    hpfLeft = job.stateLeft;
    hpfRight = job.stateRight;
    return job.alike;
}

bool LayerChannelStrip::gainsSettled (float target) const
{
    // Non-finite glides are refused first, because a NaN could come out of a step with the same
    // bits and pass for settled.
    if (testToneOn || compressor.isEnabled() || ! std::isfinite (smoothedGain) || ! std::isfinite (smoothedBalance))
        return false;
    const float k = context.smoothingF;
    const float nextGain = Smoothing::approach (smoothedGain, target, k);
    const float nextBalance = Smoothing::approach (smoothedBalance, balance, k);
    // Settled means that one more step changes no bit, which is not the same question as whether
    // the glide equals its target.
    return std::memcmp (&nextGain, &smoothedGain, sizeof (float)) == 0
           && std::memcmp (&nextBalance, &smoothedBalance, sizeof (float)) == 0;
}

bool LayerChannelStrip::glidesThroughSilence (float target) const
{
    // The targets are checked as well as the glides: zero times an infinite gain is NaN, not
    // silence.
    return ! testToneOn && ! compressor.isEnabled() && std::isfinite (smoothedGain) && std::isfinite (target)
           && std::isfinite (smoothedBalance) && std::isfinite (balance);
}

void LayerChannelStrip::stepGlides (float target, int32_t n)
{
    // Uses the same step as process(), so a glide that passes through silence arrives at the same
    // values as one that was heard.
    const GlideLanes glides = stepGlideLanes (GlideLanes { smoothedGain, smoothedBalance, 0.0f, 0.0f },
                                              GlideLanes { target, balance, 0.0f, 0.0f }, context.smoothingF, n, nullptr);
    smoothedGain = glides[0];
    smoothedBalance = glides[1];
}

bool LayerChannelStrip::delayLinesSilent() const
{
    auto silent = [] (const std::vector<float>& line) {
        // Negative zero also passes this test, which is why passSettledSilence() refills the lines
        // before it sets delayZeroed.
        return std::all_of (line.begin(), line.end(), [] (float x) { return x == 0.0f; });
    };
    return silent (delayLineLeft) && silent (delayLineRight);
}

void LayerChannelStrip::process (float* left, float* right, int32_t n, bool channelsAlike)
{
    const float k = context.smoothingF;
    const float target = targetGain();
    const float* decibels = tables.decibelTable.data();
    const float* attenuation = tables.attenuationTable.data();
    const bool compress = compressor.isEnabled();
    const int32_t length = delayLength;
    float* delayLeft = delayLineLeft.data();
    float* delayRight = delayLineRight.data();
    // Dropped even if the block turns out to be silent; passSettledSilence() then has to look
    // through the lines.
    delayZeroed = false;

    // The block path relies on a delay of one sample. A line of length 1 reads the slot it has
    // just written, with no delay, so it takes the loop further down.
    if (length > 1 && ! compress && ! testToneOn)
    {
        const bool settled = gainsSettled (target);
        // Each sample reads the slot the one before it wrote: the block reads
        // its own inputs a sample late, the first from the line, and the line
        // keeps the block's last inputs in their slots.
        float dl = delayLeft[delayIndex + length - 1], dr = delayRight[delayIndex + length - 1];
        // Only the last length inputs can survive in the line. With n 128, length 60 and index 5,
        // copying starts at input 68 and slot 13, and runs of 47 and 13 samples bring the index
        // back to 13. This must happen before the kernels overwrite left and right.
        const int32_t kept = std::min (n, length);
        int32_t index = (int32_t) ((delayIndex + (int64_t) (n - kept)) % length);
        // In at most two runs, up to the line's end and on from its start.
        for (int32_t i = n - kept; i < n;)
        {
            const size_t run = (size_t) std::min (n - i, length - index);
            for (float* line : { delayLeft + index, delayLeft + index + length })
                std::memcpy (line, left + i, run * sizeof (float));
            for (float* line : { delayRight + index, delayRight + index + length })
                std::memcpy (line, right + i, run * sizeof (float));
            i += (int32_t) run;
            index += (int32_t) run;
            if (index >= length)
                index = 0;
        }
        delayIndex = index;
        if (settled)
        {
            // Gains at rest: the same factors for every sample.
            const MixKernels::StripFactors f { MixLaws::balanceAt (smoothedBalance), smoothedGain };
            // Bits are compared because +0 and -0 are equal as floats. The carried samples are
            // tested too, since the previous block's channels may have differed even if this
            // block's are alike.
            const auto same = [] (float a, float b) { return std::bit_cast<uint32_t> (a) == std::bit_cast<uint32_t> (b); };
            if (channelsAlike && same (dl, dr))
                mixKernels().settledStripAlike (left, right, n, f, dl);
            else
                mixKernels().settledStrip (left, right, n, f, dl, dr);
            // The glides need no writing back, as another step would leave their bits unchanged.
            return;
        }
        // Gliding gains: the two glides step a sample at a time, as they must,
        // side by side in two lanes, into a run of factors whose sums go
        // through the mixing loop.
        GlideLanes glides { smoothedGain, smoothedBalance, 0.0f, 0.0f };
        const GlideLanes targets { target, balance, 0.0f, 0.0f };
        constexpr int32_t glideRun = 64;
        for (int32_t i = 0; i < n; i += glideRun)
        {
            // The factors are worked out in runs that fit the fixed array: a block of 150 takes
            // runs of 64, 64 and 22.
            const int32_t m = std::min (n - i, glideRun);
            std::array<float, 2 * glideRun> pairs;
            glides = stepGlideLanes (glides, targets, k, m, pairs.data());
            mixKernels().glidingStrip (left + i, right + i, m, pairs.data(), dl, dr);
        }
        smoothedGain = glides[0];
        smoothedBalance = glides[1];
        return;
    }

    for (int32_t i = 0; i < n; ++i)
    {
        smoothedGain = Smoothing::approach (smoothedGain, target, k);
        smoothedBalance = Smoothing::approach (smoothedBalance, balance, k);
        const MixLaws::Balance<float> balanced = MixLaws::balanceAt (smoothedBalance);

        const float xl = left[i], xr = right[i];
        // Both copies are written before the read below: at index 0 with length 60 the read takes
        // slot 59, at index 5 it takes slot 64, the second copy of slot 4.
        delayLeft[delayIndex] = delayLeft[delayIndex + length] = xl;
        delayRight[delayIndex] = delayRight[delayIndex + length] = xr;

        // The compressor hears the current input while its gain falls on the delayed sample, so
        // with a length above 1 it acts one sample ahead.
        float g = compress ? compressor.process (xl, xr, decibels, attenuation) : 1.0f;
        g *= smoothedGain;

        const float dl = delayLeft[delayIndex + length - 1];
        const float dr = delayRight[delayIndex + length - 1];
        auto [outL, outR] = MixLaws::stripOutput (balanced, dl, dr, g);

        if (testToneOn)
        {
            testTonePhase += testToneIncrement;
            // One subtraction is enough as long as the step is below a full turn, and it keeps the
            // phase from growing without bound.
            if (testTonePhase >= twoPi)
                testTonePhase -= twoPi;
            const float t = (float) std::sin (testTonePhase) * 0.25f;
            // Added after the gain, so volume, mute and balance do not change the tone's level.
            outL += t;
            outR += t;
        }
        left[i] = outL;
        right[i] = outR;

        if (++delayIndex >= length)
            delayIndex = 0;
    }
}

void LayerChannelStrip::processEqualiser (float* left, float* right, int32_t n)
{
    // Neither isEqEnabled() nor eqPreComp is asked here; the caller decides when this stage runs.
    for (int32_t i = 0; i < n; ++i)
        equaliser.process (left[i], right[i]);
}
