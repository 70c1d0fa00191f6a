/*
 * Drives a modulated delay as a flanger: settings are stored as they arrive and pushed while
 * selected, the delay reworks the wet copy, and the mix then crossfades that with the dry sum.
 * Other inserts share the delay, so activate() sets the fixed values as well as the stored ones.
 */
#include "engine/FlangerInsert.h"

#include "effects/ModulatedDelayEffect.h"
#include "dsp/EngineUnits.h"
#include "dsp/SampleRateContext.h"
#include "engine/SwitchingSettings.h"
#include "parameters/ParameterIds.h"

FlangerInsert::FlangerInsert (ModulatedDelayEffect& d, const SampleRateContext& c) : delay (d), context (c) {}

bool FlangerInsert::setParameter (int32_t id, float y, bool)
{
    switch (id)
    {
        case ParameterId::flangerDepth: setDepth (y); return true;
        case ParameterId::flangerRate: setRate (y); return true;
        case ParameterId::flangerFeedback: setFeedback (y); return true;
        case ParameterId::flangerInvert: setInvert (EngineUnits::isOn (y)); return true;
        // The mix belongs to this insert and not to the delay, so its target needs no check for
        // selection.
        case ParameterId::flangerFx: mix.target = y; return true;
        default: return false;
    }
}

void FlangerInsert::activate()
{
    delay.setFirstLevel (1.0);
    delay.setSecondLevel (0.0);
    delay.setWaveform (0.34);
    delay.setFirstOffset (0.001);
    delay.setSecondDepth (0.06);
    delay.setSecondOffset (0.001);
    delay.setFirstStereo (0.1);
    setDepth (depth);
    setRate (rate);
    setFeedback (feedback);
}

void FlangerInsert::setDepth (double x)
{
    depth = x;
    // Squared, which gives finer control at shallow depths: 0.5 sends 0.25.
    if (isActive())
        delay.setFirstDepth (x * x);
}

void FlangerInsert::setRate (double x)
{
    rate = x;
    if (isActive())
        delay.setFirstLfoRate ((float) x);
}

void FlangerInsert::setFeedback (double x)
{
    feedback = x;
    if (isActive())
        delay.setFeedback (x, invert ? -1.0f : 1.0f);
}

void FlangerInsert::setInvert (bool on)
{
    static_assert (switchDipOf (ParameterId::flangerInvert) == SwitchDip::glides, "the feedback's sign glides over");
    invert = on;
    // The amount stays as stored and only the sign changes: 0.4 inverted goes out as 0.4 with -1.
    // While unselected, the flag waits for the setFeedback() call in activate().
    if (isActive())
        delay.setFeedback (feedback, on ? -1.0f : 1.0f);
}

void FlangerInsert::clear() { delay.clear(); }

void FlangerInsert::settle()
{
    delay.settle();
    mix.settle();
}

void FlangerInsert::process (const InsertBuffers& b)
{
    delay.process (b.wetLeft, b.wetRight, b.n);
    mix.apply (b, context.smoothingF);
}
