#pragma once

#include "dsp/MixLaws.h"

#include <cstdint>

struct LayerHighPassJob;

// The engine's mixing and gain loops over whole blocks, built for the baseline
// (four samples per vector) and for AVX (eight), each sample in either with the
// same float operations as alone, so both give the same bits.
struct MixKernels
{
    // A settled channel strip's factors: its balance and its gain.
    struct StripFactors
    {
        MixLaws::Balance<float> balance;
        float gain;
    };

    // out[s] += (x[s] * g + guard) * m, with m = master[0] throughout or
    // master[s]; returns the largest magnitude of the faded samples, at least
    // peak (a NaN never wins, as with std::max).
    float (*fadeAddAndPeakSteady) (float* out, const float* x, float g, float m, float peak, int32_t n) noexcept;
    float (*fadeAddAndPeakRamp) (float* out, const float* x, float g, const float* master, float peak, int32_t n) noexcept;
    // A layer's send into a bus: out[s] = (first ? 0 : out[s]) + (x[s] * g +
    // guard). The sum is never a -0, so the first send sets what a cleared
    // bus would hold.
    void (*addSend) (float* out, const float* x, float g, bool first, int32_t n) noexcept;
    // out[c][s] += k[c] for each of count channels, which must not overlap.
    void (*addConstants) (float* const* out, const float* k, int32_t count, int32_t n) noexcept;
    // l[s] = (first ? 0 : l[s]) + (x[s] * p + guard), r likewise with q; a
    // first voice's sum is set, not added.
    void (*mixVoice) (float* l, float* r, const float* x, int32_t n, float p, float q, bool first) noexcept;
    // The settled strip in place (MixLaws::stripOutput): each output from the
    // inputs a sample earlier, the first from delayedLeft / delayedRight, which
    // return the block's last inputs.
    void (*settledStrip) (float* left, float* right, int32_t n, const StripFactors& f, float& delayedLeft,
                          float& delayedRight) noexcept;
    // The same where both channels and their delayed inputs hold the same
    // bits: one channel's inputs, delayed once, feed both sums.
    void (*settledStripAlike) (float* left, float* right, int32_t n, const StripFactors& f, float& delayed) noexcept;
    // The strip in place with each sample's own gain and balance (both glided),
    // given as pairs gain, balance (MixLaws::balanceAt); delayedLeft /
    // delayedRight as in settledStrip.
    void (*glidingStrip) (float* left, float* right, int32_t n, const float* gainBalancePairs, float& delayedLeft,
                          float& delayedRight) noexcept;
    // A send effect's return with its fader at rest (MixLaws::returnOutput),
    // written back to the bus and added into the outputs times master[s]
    // (master[0] throughout where the master is steady); bit 0 of the result is
    // set when some left output is above 1, bit 1 likewise for the right.
    struct ReturnFactors
    {
        MixLaws::Balance<float> balance;
        float fader;
    };
    uint32_t (*restingReturn) (float* busLeft, float* busRight, float* outLeft, float* outRight, const float* master,
                               bool masterSteady, const ReturnFactors& f, int32_t n) noexcept;
    // Four meter peaks, each stepped n times by Smoothing::decayPeak.
    void (*decayPeaks) (float* peaks4, float decay, int32_t n) noexcept;
    // A layer's high-pass over one block (LayerHighPassLanes.h): its four
    // stages per channel spill out of the baseline's sixteen registers, and
    // the three-operand AVX forms spare most of their copies.
    void (*layerHighPass) (LayerHighPassJob& job);
    // Sets of sixteen values, each stepped n times by Smoothing::glide toward
    // its target, or until a step leaves the first `kept` of them as they were:
    // those end as n steps leave them, the others as they may. A few sets step
    // side by side, whose chains of dependent steps then overlap.
    struct GlideSet
    {
        alignas (32) float values[16];
        alignas (32) float targets[16];
        float rate;
        int32_t kept;
    };
    void (*settleGlideSets) (GlideSet* sets, int32_t count, int32_t n) noexcept;
};

// The build the processor runs: AVX where it has it.
const MixKernels& mixKernels() noexcept;
// Each build by name; the AVX one needs AVX at run time.
const MixKernels& mixKernelsSse2() noexcept;
const MixKernels& mixKernelsAvx() noexcept;
