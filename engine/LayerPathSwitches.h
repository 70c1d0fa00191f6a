#pragma once

#include "engine/SwitchFade.h"

#include <array>
#include <cstdint>

class SynthLayer;
struct LayerSettingLaw;

// The switches of one stretch of a layer's signal path while the layer
// sounds: each waits, and the signal at the stretch's end dips through a
// SwitchFade, at whose bottom every switch waiting lands at once. The layer
// keeps two: one over its voices' sum (Filter Mode, filter type, oscillator
// sync, VCA source), one over its channel strip's output (EQ, EQ Pre Comp,
// compression and its ratio). A silent layer takes them at once.
class LayerPathSwitches
{
public:
    static constexpr int32_t maxHeld = 8;

    // The dip's way down and up, 5 ms each.
    void prepare (double sampleRate);

    // The law's value waits for the dip; false when the layer is silent, or
    // the value changes nothing of what is heard, and the caller applies it now.
    bool hold (SynthLayer& layer, const LayerSettingLaw& law, float y);
    // The layer's filterMode reaches its voices after the dip; at once while it is silent.
    void holdFilterMode (SynthLayer& layer);

    bool isIdle() const noexcept { return fade.isIdle(); }
    // Of the remaining samples, those to render before the landing.
    int32_t stretch (int32_t remaining) const noexcept { return fade.stretch (remaining); }
    // count samples of the signal from start at the dip's gains, the switches
    // landing at its bottom. Called while the dip runs, in stretches that end
    // at the landing (stretch()).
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
