#pragma once

#include "engine/SwitchFade.h"

#include <array>
#include <cstdint>

class SynthLayer;
struct LayerSettingLaw;

// The switches of a layer's voice path (Filter Mode, and the settings whose
// law says they switch it: filter type, oscillator sync, VCA source) while
// the layer sounds: each waits, and the voices' sum dips through a
// SwitchFade, at whose bottom every switch waiting lands at once. A silent
// layer takes them at once.
class VoicePathSwitches
{
public:
    static constexpr int32_t maxHeld = 8;

    void prepare (double sampleRate);

    // The law's value waits for the dip; false when the layer is silent and
    // the caller applies it now.
    bool hold (SynthLayer& layer, const LayerSettingLaw& law, float y);
    // The layer's filterMode reaches its voices after the dip; at once while it is silent.
    void holdFilterMode (SynthLayer& layer);

    bool isIdle() const noexcept { return fade.isIdle(); }
    // Samples of the voices to render before the landing, or none waits.
    int32_t samplesToLanding() const noexcept { return fade.isPending() ? fade.samplesToLanding() : -1; }
    // count samples of the voices' sum from start at the dip's gains, the
    // switches landing at its bottom. Called while the dip runs.
    void dip (SynthLayer& layer, float* left, float* right, int32_t start, int32_t count);
    // What waits lands now, without a dip: nothing sounds (the layer fell
    // silent, or its notes were cleared).
    void finish (SynthLayer& layer);

private:
    // Every switch waiting takes effect: at the dip's bottom, or from finish.
    void land (SynthLayer& layer);

    struct Held
    {
        const LayerSettingLaw* law;
        float y;
    };
    SwitchFade fade;
    std::array<Held, maxHeld> held {};
    int32_t numHeld = 0;
    bool filterModeHeld = false;
};
