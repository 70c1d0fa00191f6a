/*
 * Declares an insert that remembers four distortion settings and forwards them, along with the
 * audio, to an effect it only refers to.
 */
#pragma once

#include "engine/InsertEffect.h"

class DistortionEffect;

// Distortion: preamp, soft clipper and dynamics make-up.
class DistortionInsert final : public InsertEffect
{
public:
    explicit DistortionInsert (DistortionEffect& distortion);

    bool setParameter (int32_t id, float y, bool immediate) override;
    InsertSettings getSettings() const override { return InsertSettings::of (dynamics, preamp, threshold, shape); }
    void clear() override;
    void settle() override;
    void process (const InsertBuffers& buffers) override;
    bool saturates() const noexcept override { return true; }

    void setDynamics (float x);
    void setPreamp (float x);
    void setThreshold (float x);
    void setShape (float x);

protected:
    void activate() override;

private:
    // Held by reference, so the effect must outlive this insert.
    DistortionEffect& distortion;
    // The settings survive deselection, and getSettings() reads them whether or not the effect has
    // received them.
    float dynamics = 0.0f;
    float preamp = 0.0f;
    float threshold = 0.0f;
    float shape = 0.0f;
};
