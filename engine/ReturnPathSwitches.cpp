/*
 * Runs each send effect over its bus and lands its strip EQ switch at the bottom of a dip. setEq
 * either applies the switch at once or stores it in eqWanted and requests the fade; process then
 * renders in stretches and applies the stored value between two of them. The EQ's present state is
 * not kept here but read from the effect.
 */
#include "engine/ReturnPathSwitches.h"

#include "effects/ModulatedDelayEffect.h"
#include "effects/ReverbEffect.h"
#include "effects/StereoDelayEffect.h"
#include "engine/SwitchingSettings.h"

// A return's one switch that dips is its strip's EQ.
static_assert (holdsAsDeclared (SwitchDip::sendReturn, ReturnPathSwitches::eqSettings),
               "every switch declared of a return lands here, and every one held here is declared");

void ReturnPathSwitches::prepare (const SendEffects& effects, double sampleRate)
{
    for (int k = 0; k < numReturns; ++k)
    {
        finish (effects, k);
        // The same dip as a layer's strip: short, and no step on a smooth sound.
        fades[(size_t) k].prepare (sampleRate, 0.005, 0.005);
    }
}

void ReturnPathSwitches::setEq (const SendEffects& effects, int k, bool on, bool sounding)
{
    auto& fade = fades[(size_t) k];
    if (! sounding)
    {
        // A switch still waiting is dropped rather than landed, as the new value replaces it.
        fade.finish();
        applyEq (effects, k, on);
        return;
    }
    // Stored before the fade is requested, since the landing reads it from here.
    eqWanted[(size_t) k] = on;
    // The EQ as it stands after all: a dip on its way turns back up.
    if (on == eqIsOn (effects, k))
        fade.withdraw();
    else
        fade.request();
}

void ReturnPathSwitches::process (const SendEffects& effects, int k, float* left, float* right, int32_t n)
{
    auto& fade = fades[(size_t) k];
    fade.renderInStretches (
        n,
        [&] (int32_t start, int32_t count, bool dipping) {
            // The effect runs before the gains are applied, so the dip scales only its output:
            // what feeds the effect is not dimmed, and both channels are written in place.
            runEffect (effects, k, left + start, right + start, count);
            if (dipping)
                fade.apply (left + start, right + start, count);
            return count;
        },
        [&] { applyEq (effects, k, eqWanted[(size_t) k]); });
}

void ReturnPathSwitches::finish (const SendEffects& effects, int k)
{
    auto& fade = fades[(size_t) k];
    // Only a pending fade makes eqWanted current. A switch taken while silent does not update it,
    // so after "off" was stored during a dip and "on" came later in silence, applying it here
    // without the test would turn the EQ off again.
    if (fade.isPending())
        applyEq (effects, k, eqWanted[(size_t) k]);
    fade.finish();
}

void ReturnPathSwitches::applyEq (const SendEffects& effects, int k, bool on)
{
    // Return 0 is the reverb and 1 the delay; every other k falls to the chorus, so callers must
    // keep k within 0..2. eqIsOn and runEffect choose in the same way.
    if (k == 0)
        effects.reverb.setStripEqEnabled (on);
    else if (k == 1)
        effects.delay.setStripEqEnabled (on);
    else
        effects.chorus.setStripEqEnabled (on);
}

bool ReturnPathSwitches::eqIsOn (const SendEffects& effects, int k)
{
    if (k == 0)
        return effects.reverb.returnStripEq().isEnabled();
    if (k == 1)
        return effects.delay.returnStripEq().isEnabled();
    return effects.chorus.returnStripEq().isEnabled();
}

void ReturnPathSwitches::runEffect (const SendEffects& effects, int k, float* left, float* right, int32_t n)
{
    if (k == 0)
        effects.reverb.process (left, right, n);
    else if (k == 1)
        effects.delay.process (left, right, n);
    else
        effects.chorus.process (left, right, n);
}
