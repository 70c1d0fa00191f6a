#pragma once

#include <cstdint>

class ReverbEffect;
class StereoDelayEffect;
class ModulatedDelayEffect;

// The engine's three send effects, as the rows below reach them.
struct SendEffects
{
    ReverbEffect& reverb;
    StereoDelayEffect& delay;
    ModulatedDelayEffect& chorus;
};

// One row per setting of a send effect itself (FX 1 reverb, FX 2 delay, FX 3
// chorus; not their return strips): how its normalised value y is converted and
// which of the effect's setters take it.
struct SendEffectSettingLaw
{
    int32_t id;
    void (*apply) (const SendEffects& effects, float y);
    // The setter switches the effect's path from one form to another and
    // glides through the change by itself, as the list declares it (SwitchDip::glides).
    bool glides = false;

    // The row of a parameter index, or nullptr.
    static const SendEffectSettingLaw* find (int32_t id) noexcept;
};
