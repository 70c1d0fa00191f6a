#pragma once

#include <cstdint>

class SynthLayer;

// One row per layer setting that is neither a voice parameter (VoiceParameterLaw)
// nor an insert's, nor the engine's own mixing (fader, pre-fader, sends): how its
// normalised value y is converted and where it lands, in the layer, its voices'
// shared record, its allocator or its strip. applyToVoices marks the per-block
// pass of modulated values, which makes a gliding setting jump to its value.
struct LayerSettingLaw
{
    int32_t id;
    void (*apply) (SynthLayer& layer, float y, bool applyToVoices);
    // The setting switches the voices' signal path: while the layer sounds it
    // waits for their dip (VoicePathSwitches).
    bool switchesPath = false;

    // The row of a layer-local parameter index, or nullptr.
    static const LayerSettingLaw* find (int32_t id) noexcept;
};
