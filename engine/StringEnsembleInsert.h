#pragma once

#include "engine/InsertEffect.h"

class ModulatedDelayEffect;
class PhaserEffect;

// String Ensemble: the modulated delay with two free sine-table LFOs at a fixed
// wet share, optionally followed by the phaser in its ensemble set-up.
class StringEnsembleInsert final : public InsertEffect
{
public:
    StringEnsembleInsert (ModulatedDelayEffect& delay, PhaserEffect& phaser);

    bool setParameter (int32_t id, float y, bool immediate) override;
    bool switchesStage (int32_t id, float y) const noexcept override;
    InsertSettings getSettings() const override { return InsertSettings::of (mode, stereo, phaserOn, phaserRate, color); }
    void prepare() override;
    void clear() override;
    void settle() override;
    void process (const InsertBuffers& buffers) override;

    // Light 0, Heavy otherwise.
    void setMode (int32_t index);
    void setStereo (double x);
    void setPhaser (bool on);
    void setPhaserRate (double x);
    bool isPhaserOn() const noexcept { return phaserOn; }

protected:
    void activate() override;

private:
    ModulatedDelayEffect& delay;
    PhaserEffect& phaser;
    int32_t mode = 0;
    double stereo = 0.0;
    bool phaserOn = false;
    double phaserRate = 0.0;
    bool color = false;
};
