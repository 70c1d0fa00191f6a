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
    // n samples of the stretch's signal into left and right, made by
    // render (start, count), which makes at least one and at most count
    // samples from start and gives how many it made; they take the dip's
    // gains, and the switches land at its bottom.
    template <typename Render>
    void renderThrough (SynthLayer& layer, float* left, float* right, int32_t n, Render&& render)
    {
        // The pointers are taken by value: a host's audio thread may have a
        // small stack, and a captured reference puts its local in memory.
        fade.renderInStretches (
            n,
            [this, &layer, left, right, &render] (int32_t start, int32_t count, bool dipping) {
                const int32_t made = render (start, count);
                if (dipping)
                    dip (layer, left + start, right + start, made);
                return made;
            },
            [this, &layer] { land (layer); });
    }
    // What waits lands now, without a dip: nothing sounds (the layer fell
    // silent, or its notes were cleared).
    void finish (SynthLayer& layer);

private:
    // count samples at the dip's gains; nothing needs a dip once the layer is silent.
    void dip (SynthLayer& layer, float* left, float* right, int32_t count);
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
