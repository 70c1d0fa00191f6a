/*
 * An insert that drives a phaser it does not own. It remembers its settings itself, so that it can
 * set the effect up afresh whenever it becomes active.
 */
#pragma once

#include "engine/InsertEffect.h"

class PhaserEffect;
struct SampleRateContext;

// Phaser: the phaser effect in its own set-up (the string ensemble uses it too).
class PhaserInsert final : public InsertEffect
{
public:
    PhaserInsert (PhaserEffect& phaser, const SampleRateContext& context);

    bool setParameter (int32_t id, float y, bool immediate) override;
    InsertSettings getSettings() const override { return InsertSettings::of (speed, mode, stereo, feedback); }
    void prepare() override;
    void clear() override;
    void settle() override;
    void process (const InsertBuffers& buffers) override;

    void setSpeed (double x);
    // Single 0, Double otherwise.
    void setMode (int32_t index);
    void setStereo (double x);
    void setFeedback (double x);

protected:
    void activate() override;

private:
    // Both are held by reference and must outlive the insert.
    PhaserEffect& phaser;
    const SampleRateContext& context;
    // The last values set, kept while inactive too; activate sends them.
    double speed = 0.0;
    int32_t mode = 0;
    double stereo = 0.0;
    double feedback = 0.0;
};
