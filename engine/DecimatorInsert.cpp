/*
 * Turns four layer parameters into stored fields and passes them to a DecimatorEffect, which then
 * reworks the dry buffers in place. setParameter() routes an id to a setter that stores first and
 * pushes second, and activate() replays the fields when the insert is selected. Only the preamp
 * waits for selection; the other three settings go through at once.
 */
#include "engine/DecimatorInsert.h"

#include "effects/DecimatorEffect.h"
#include "dsp/EngineUnits.h"
#include "dsp/SampleRateContext.h"
#include "engine/SwitchingSettings.h"
#include "parameters/ParameterIds.h"

DecimatorInsert::DecimatorInsert (DecimatorEffect& d, const SampleRateContext& c) : decimator (d), context (c) {}

bool DecimatorInsert::setParameter (int32_t id, float y, bool)
{
    switch (id)
    {
        case ParameterId::decimatorPreamp: setPreamp (y); return true;
        case ParameterId::decimatorAaMode: setAntiAliasing (EngineUnits::isOn (y)); return true;
        case ParameterId::decimatorFrequency: setFrequency (y); return true;
        case ParameterId::decimatorQuantize: setQuantize (y); return true;
        default: return false;
    }
}

bool DecimatorInsert::switchesStage (int32_t id, float y) const noexcept
{
    static_assert (switchDipOf (ParameterId::decimatorQuantize) == SwitchDip::insert
                       && switchDipOf (ParameterId::decimatorAaMode) == SwitchDip::insert,
                   "the rack asks only about the switches declared");
    // Another bit depth, or quantising switched on or off: every sample
    // moves to another grid at once.
    const auto bits = [] (float x) { return EngineUnits::roundIndex (16.0f * x); };
    // Compares whole steps, not raw values: 0.5 to 0.75 goes from 8 to 12 and counts as a switch,
    // while a move within one step does not.
    if (id == ParameterId::decimatorQuantize)
        return bits (y) != bits (quantize);
    // The steps on their way out are shaped at another speed: they jump.
    return id == ParameterId::decimatorAaMode && EngineUnits::isOn (y) != antiAliasing;
}

void DecimatorInsert::activate()
{
    // The rate goes in ahead of the frequency. setActive() has already marked the insert active,
    // so the guarded setPreamp() below gets through.
    decimator.setSampleRate (context.sampleRateF);
    setPreamp (preamp);
    decimator.setAntiAliasing (antiAliasing);
    decimator.setFrequency (frequency);
    setQuantize (quantize);
}

void DecimatorInsert::setPreamp (float x)
{
    preamp = x;
    if (isActive())
        decimator.setPreamp (x);
}

void DecimatorInsert::setAntiAliasing (bool on)
{
    antiAliasing = on;
    decimator.setAntiAliasing (on);
    // The stored frequency is sent again after the mode, in the order activate() uses.
    decimator.setFrequency (frequency);
}

void DecimatorInsert::setFrequency (float x)
{
    frequency = x;
    decimator.setFrequency (x);
}

void DecimatorInsert::setQuantize (float x)
{
    quantize = x;
    decimator.setQuantize (x);
}

void DecimatorInsert::prepare() { setFrequency (frequency); }

void DecimatorInsert::clear() { decimator.clear(); }

void DecimatorInsert::process (const InsertBuffers& b) { decimator.process (b.left, b.right, b.n); }
