#pragma once

#include "engine/InsertEffect.h"
#include "engine/InsertWetMix.h"

class ModulatedDelayEffect;
struct SampleRateContext;

// Chorus: the modulated delay with linked triangle LFOs, mixed by Dry/Wet.
class ChorusInsert final : public InsertEffect
{
public:
    ChorusInsert (ModulatedDelayEffect& delay, const SampleRateContext& context);

    bool setParameter (int32_t id, float y, bool immediate) override;
    InsertSettings getSettings() const override { return InsertSettings::of (speed, mode, stereo, mix.target); }
    void clear() override;
    void settle() override;
    void process (const InsertBuffers& buffers) override;

    // Slow 0, Mid 1, Fast 2; another index is stored and pushes nothing.
    void setSpeed (int32_t index);
    // Thin 0, Fat 1.
    void setMode (int32_t index);
    void setStereo (float x);
    int32_t getSpeed() const noexcept { return speed; }
    float getMix() const noexcept { return mix.target; }

protected:
    void activate() override;
    void deactivate() override;

private:
    ModulatedDelayEffect& delay;
    const SampleRateContext& context;
    int32_t speed = 0;
    int32_t mode = 0;
    float stereo = 0.0f;
    InsertWetMix mix;
};
