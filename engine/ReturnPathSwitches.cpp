#include "engine/ReturnPathSwitches.h"

#include "dsp/EngineUnits.h"
#include "effects/ModulatedDelayEffect.h"
#include "effects/ReverbEffect.h"
#include "effects/StereoDelayEffect.h"
#include "engine/SwitchingSettings.h"
#include "parameters/ParameterIds.h"

#include <iterator>

namespace
{
constexpr int32_t eqIds[ReturnPathSwitches::numReturns] = { ParameterId::fx1Eq, ParameterId::fx2Eq, ParameterId::fx3Eq };

constexpr bool isEq (int32_t id) { return id == eqIds[0] || id == eqIds[1] || id == eqIds[2]; }

// The return switches this class knows how to land; each return holds its own.
static_assert (
    [] {
        int32_t count = 0;
        for (const auto& s : switchingSettings)
        {
            if (s.dip != SwitchDip::sendReturn)
                continue;
            if (! isEq (s.id) && s.id != ParameterId::fx2FeedbackType)
                return false;
            ++count;
        }
        return count <= ReturnPathSwitches::numReturns * ReturnPathSwitches::maxHeld;
    }(),
    "every switch declared of a return lands here");
} // namespace

void ReturnPathSwitches::prepare (const SendEffects& effects, double sampleRate)
{
    for (int k = 0; k < numReturns; ++k)
    {
        finish (effects, k);
        // The same dip as a layer's strip: short, and no step on a smooth sound.
        fades[(size_t) k].prepare (sampleRate, 0.005, 0.005);
    }
}

void ReturnPathSwitches::set (const SendEffects& effects, int k, int32_t id, float y, bool sounding)
{
    auto& fade = fades[(size_t) k];
    auto& list = held[(size_t) k];
    auto& count = numHeld[(size_t) k];
    if (! sounding)
    {
        finish (effects, k);
        apply (effects, k, id, y);
        return;
    }
    int32_t i = 0;
    while (i < count && list[(size_t) i].id != id)
        ++i;
    if (! changes (effects, k, id, y))
    {
        // The value in use after all: it waits no longer, and a dip with
        // nothing left to land turns back up.
        if (i < count)
            list[(size_t) i] = list[(size_t) --count];
        else
            apply (effects, k, id, y);
        if (count == 0)
            fade.withdraw();
        return;
    }
    if (i == count)
        ++count;
    list[(size_t) i] = { id, y };
    fade.request();
}

void ReturnPathSwitches::process (const SendEffects& effects, int k, float* left, float* right, int32_t n)
{
    auto& fade = fades[(size_t) k];
    fade.renderInStretches (
        n,
        [&] (int32_t start, int32_t count, bool dipping) {
            runEffect (effects, k, left + start, right + start, count);
            if (dipping)
                fade.apply (left + start, right + start, count);
            return count;
        },
        [this, &effects, k] { land (effects, k); });
}

void ReturnPathSwitches::finish (const SendEffects& effects, int k)
{
    land (effects, k);
    fades[(size_t) k].finish();
}

void ReturnPathSwitches::land (const SendEffects& effects, int k)
{
    for (int32_t i = 0; i < numHeld[(size_t) k]; ++i)
        apply (effects, k, held[(size_t) k][(size_t) i].id, held[(size_t) k][(size_t) i].y);
    numHeld[(size_t) k] = 0;
}

void ReturnPathSwitches::apply (const SendEffects& effects, int k, int32_t id, float y)
{
    if (! isEq (id))
    {
        SendEffectSettingLaw::find (id)->apply (effects, y);
        return;
    }
    const bool on = EngineUnits::isOn (y);
    if (k == 0)
        effects.reverb.setStripEqEnabled (on);
    else if (k == 1)
        effects.delay.setStripEqEnabled (on);
    else
        effects.chorus.setStripEqEnabled (on);
}

bool ReturnPathSwitches::changes (const SendEffects& effects, int k, int32_t id, float y)
{
    if (id == ParameterId::fx2FeedbackType)
        return EngineUnits::choiceOf<3> (y) != effects.delay.getFeedbackType();
    const bool on = EngineUnits::isOn (y);
    if (k == 0)
        return on != effects.reverb.returnStripEq().isEnabled();
    if (k == 1)
        return on != effects.delay.returnStripEq().isEnabled();
    return on != effects.chorus.returnStripEq().isEnabled();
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
