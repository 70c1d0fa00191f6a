/*
 * Declares an insert that keeps four decimator settings and feeds them to an effect it only refers
 * to; it works on the dry buffers directly, so it has no wet mix to glide.
 */
#pragma once

#include "engine/InsertEffect.h"

class DecimatorEffect;
struct SampleRateContext;

// Decimator: sample-rate and bit-depth reduction after a preamp. Its rate,
// anti-aliasing and quantisation reach the effect even while unselected.
class DecimatorInsert final : public InsertEffect
{
public:
    DecimatorInsert (DecimatorEffect& decimator, const SampleRateContext& context);

    bool setParameter (int32_t id, float y, bool immediate) override;
    // Compares the new value with the stored one, so it has to be asked before setParameter()
    // overwrites that field.
    bool switchesStage (int32_t id, float y) const noexcept override;
    InsertSettings getSettings() const override { return InsertSettings::of (preamp, antiAliasing, frequency, quantize); }
    void prepare() override;
    void clear() override;
    void process (const InsertBuffers& buffers) override;

    void setPreamp (float x);
    void setAntiAliasing (bool on);
    void setFrequency (float x);
    void setQuantize (float x);

protected:
    void activate() override;

private:
    DecimatorEffect& decimator;
    const SampleRateContext& context;
    float preamp = 0.0f;
    bool antiAliasing = false;
    float frequency = 0.0f;
    float quantize = 0.0f;
};
