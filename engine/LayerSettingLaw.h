#pragma once

#include "engine/SwitchingSettings.h"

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
    // Where the setting switches the layer's signal path, if it does, as
    // switchingSettings declares it (filled in from there, never by a row):
    // while the layer sounds it waits for the dip of that stretch
    // (LayerPathSwitches), over the voices' sum or over the channel strip's output.
    SwitchDip dip = SwitchDip::none;
    // Of a switch that dips: whether the value changes what the layer sounds
    // like now; one that does not lands at once. Null for a setting that
    // switches no path: a row with one must be declared, and one declared must have one.
    bool (*changesSound) (const SynthLayer& layer, float y) = nullptr;

    // The row of a layer-local parameter index, or nullptr.
    static const LayerSettingLaw* find (int32_t id) noexcept;
};
