#pragma once

#include "dsp/EngineTables.h"
#include "dsp/EngineUnits.h"
#include "dsp/SampleRateContext.h"
#include "dsp/ZeroPageBuffer.h"
#include "effects/ReturnStripEq.h"
#include "engine/LayerCompressor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// A layer's channel strip: the high-pass over the voice sum, the equaliser
// (before or after the compressor), a short delay, the compressor, volume,
// balance and mute with their glides, and the test tone. The layer runs the
// stages in its render order; fields are public because the engine's
// parameter dispatch writes several of them directly.
class LayerChannelStrip
{
public:
    explicit LayerChannelStrip (const EngineTables& tables);

    // The delay line, the test tone, the equaliser and the compressor follow
    // the layer's rate; the high-pass starts from rest.
    void prepare (const SampleRateContext& rate);
    // Empties the delay line, the equaliser and the high-pass.
    void clear();

    void setCompressionAttack (int32_t mode);
    void setCompressionRatio (int32_t mode);
    void setCompressionThreshold (float x);
    void setCompressionEnabled (bool on);
    void setEqEnabled (bool on);
    void setEqPreComp (bool on);
    void setEqLow (float x);
    void setEqMid (float x);
    void setEqMidFrequency (float x);
    void setEqHigh (float x);

    bool isEqEnabled() const noexcept { return equaliser.isEnabled(); }
    float targetGain() const noexcept { return volume * muteGain; }

    // The high-pass in place; wetLeft and wetRight receive a copy of its
    // output for the insert's wet signal where one is wanted. True when it
    // left the two channels with the same bits.
    bool processHighPass (float* left, float* right, float* wetLeft, float* wetRight, int32_t n, bool wetWanted);
    void processEqualiser (float* left, float* right, int32_t n);
    // Balance, compressor, volume and mute, test tone over a block in place;
    // channelsAlike says the two channels hold the same bits, so one may be
    // read for both.
    void process (float* left, float* right, int32_t n, bool channelsAlike = false);
    // Silence through a strip whose line is silent comes out as the guard
    // value alone, while its gains rest and while they glide (through finite
    // values, with no compressor or test tone: every sum is then a zero before
    // the guard). Then steps the glides, puts that out (if wanted), advances
    // the delay line and returns true; otherwise leaves everything as it is.
    bool passSettledSilence (float* left, float* right, int32_t n, bool outputWanted)
    {
        const float target = targetGain();
        // Settled gains glide through silence too; they are asked first as
        // the step needs to know, and most quiet layers' gains rest.
        const bool settled = gainsSettled (target);
        if (! (settled || glidesThroughSilence (target)) || ! (delayZeroed || delayLinesSilent()))
            return false;
        if (! settled)
            stepGlides (target, n);
        if (outputWanted)
        {
            std::fill (left, left + n, EngineUnits::guard);
            std::fill (right, right + n, EngineUnits::guard);
        }
        if (! delayZeroed)
        {
            std::fill (delayLineLeft.begin(), delayLineLeft.end(), 0.0f);
            std::fill (delayLineRight.begin(), delayLineRight.end(), 0.0f);
            delayZeroed = true;
        }
        delayIndex = (int32_t) ((delayIndex + (int64_t) n) % delayLength);
        return true;
    }

    // The layer is quiet and passes nothing through the high-pass and the
    // equaliser: their settings take their values at once until it sounds.
    void rest() noexcept
    {
        hpfCoefficient = hpfTarget;
        equaliser.rest();
    }

    // The gain and balance glides have settled, with no compressor or test tone.
    bool gainsSettled (float target) const;

    const EngineTables& tables;
    // A copy of the layer's, taken at each prepare().
    SampleRateContext context;

    float balance = 0.0f;
    float smoothedBalance = 0.0f;
    bool testToneOn = false;
    double testTonePhase = 0.0;
    double testToneIncrement = 0.0;
    float volume = 0.0f;
    float muteGain = 1.0f;
    float smoothedGain = 0.0f;
    float hpfTarget = 0.0f;
    float hpfCoefficient = 0.0f;
    std::array<float, 4> hpfLeft {};
    std::array<float, 4> hpfRight {};
    LayerCompressor compressor;
    ReturnStripEq equaliser;
    bool eqPreComp = false;
    std::vector<float> delayLineLeft, delayLineRight;
    int32_t delayLength = 0;
    int32_t delayIndex = 0;
    bool delayZeroed = true; // both lines hold +0 only: no need to look at them

private:
    void allocateDelay();
    bool glidesThroughSilence (float target) const;
    // The gain and balance glides stepped n times, as the strip steps them.
    void stepGlides (float target, int32_t n);
    bool delayLinesSilent() const;
};
