#pragma once

#include "engine/InsertEffect.h"

class TremoloEffect;
struct SampleRateContext;

// Tremolo: amplitude modulation with a stereo phase spread. Every setting
// reaches the effect even while unselected; its phase runs on across selections.
class TremoloInsert final : public InsertEffect
{
public:
    TremoloInsert (TremoloEffect& tremolo, const SampleRateContext& context);

    bool setParameter (int32_t id, float y, bool immediate) override;
    InsertSettings getSettings() const override { return InsertSettings::of (rate, depth, triangle, stereoSpread); }
    void prepare() override;
    void settle() override;
    void process (const InsertBuffers& buffers) override;

    void setRate (float x);
    void setDepth (float x);
    void setWaveform (bool triangle);
    void setStereoSpread (float x);

protected:
    void activate() override;

private:
    TremoloEffect& tremolo;
    const SampleRateContext& context;
    float rate = 0.0f;
    bool triangle = false;
    float depth = 0.0f;
    float stereoSpread = 0.0f;
};
