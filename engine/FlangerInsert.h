/*
 * Declares an insert that keeps its flanger settings itself, since the delay it refers to is
 * shared, and that owns the glide between dry and wet.
 */
#pragma once

#include "engine/InsertEffect.h"
#include "engine/InsertWetMix.h"

class ModulatedDelayEffect;
struct SampleRateContext;

// Flanger: one short modulated delay line with feedback, mixed by its FX level.
class FlangerInsert final : public InsertEffect
{
public:
    FlangerInsert (ModulatedDelayEffect& delay, const SampleRateContext& context);

    bool setParameter (int32_t id, float y, bool immediate) override;
    InsertSettings getSettings() const override { return InsertSettings::of (depth, rate, feedback, invert, mix.target); }
    void clear() override;
    void settle() override;
    void process (const InsertBuffers& buffers) override;

    void setDepth (double x);
    void setRate (double x);
    void setFeedback (double x);
    void setInvert (bool on);
    // The value the mix is heading for, not where its glide stands now.
    float getMix() const noexcept { return mix.target; }

protected:
    void activate() override;

private:
    ModulatedDelayEffect& delay;
    const SampleRateContext& context;
    double depth = 0.0;
    double rate = 0.0;
    double feedback = 0.0;
    // Reaches the delay only as the sign sent along with the feedback.
    bool invert = false;
    InsertWetMix mix;
};
