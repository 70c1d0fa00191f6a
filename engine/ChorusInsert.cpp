/*
 * Runs a modulated delay as a chorus insert. Settings are stored whether or not the insert is
 * selected; speed, mode and stereo reach the delay at once while it is active and otherwise
 * through activate. In process the delay works on the wet buffers first, and the mix then applies
 * the dry/wet setting.
 */
#include "engine/ChorusInsert.h"

#include "effects/ModulatedDelayEffect.h"
#include "dsp/EngineUnits.h"
#include "dsp/SampleRateContext.h"
#include "engine/SwitchingSettings.h"
#include "parameters/ParameterIds.h"

ChorusInsert::ChorusInsert (ModulatedDelayEffect& d, const SampleRateContext& c) : delay (d), context (c) {}

bool ChorusInsert::setParameter (int32_t id, float y, bool)
{
    using EngineUnits::roundIndex;
    switch (id)
    {
        // Spreads 0..1 over three speeds: 0.5 gives index 1, which selects the rate 0.452.
        case ParameterId::chorusSpeed: setSpeed (roundIndex (2.0f * y)); return true;
        case ParameterId::chorusMode: setMode (roundIndex (y)); return true;
        case ParameterId::chorusStereo: setStereo (y); return true;
        case ParameterId::chorusDryWet: mix.target = y; return true;
        default: return false;
    }
}

// Unselected, the right LFOs stand on the left ones, so a later selection
// starts in phase.
void ChorusInsert::deactivate() { delay.alignRightPhases(); }

void ChorusInsert::activate()
{
    delay.alignRightPhases();
    delay.setLfoLinked (true);
    delay.setWaveform (0.0);
    delay.setFirstDepth (0.316);
    delay.setFirstOffset (0.278);
    delay.setSecondDepth (0.964);
    delay.setSecondOffset (0.19);
    delay.setFirstStereo (stereo);
    delay.setSecondStereo (stereo);
    delay.setFeedback (0.0, 0.0f);
    // setSpeed and setMode pass their values on only while isActive() holds, so it has to be true
    // before this method runs.
    setSpeed (speed);
    setMode (mode);
    setStereo (stereo);
}

void ChorusInsert::setSpeed (int32_t index)
{
    speed = index;
    static constexpr float rates[] = { 0.244f, 0.452f, 0.628f };
    // An index outside 0 to 2 is stored but leaves the delay's rates as they are.
    if (index < 0 || index > 2 || ! isActive())
        return;
    delay.setFirstLfoRate (rates[index]);
    delay.setSecondLfoRate (rates[index]);
}

void ChorusInsert::setMode (int32_t index)
{
    static_assert (switchDipOf (ParameterId::chorusMode) == SwitchDip::glides, "the second voice glides in and out");
    mode = index;
    if (isActive())
        delay.setSecondLevel (index == 1 ? 1.0 : 0.0);
}

void ChorusInsert::setStereo (float x)
{
    stereo = x;
    // At 0 the right LFOs rejoin the left ones, even while the insert is not active.
    if (x == 0.0f)
        delay.alignRightPhases();
    if (! isActive())
        return;
    delay.setFirstStereo (x);
    delay.setSecondStereo (x);
}

void ChorusInsert::clear() { delay.clear(); }

void ChorusInsert::settle()
{
    delay.settle();
    mix.settle();
}

void ChorusInsert::process (const InsertBuffers& b)
{
    delay.process (b.wetLeft, b.wetRight, b.n);
    mix.apply (b, context.smoothingF);
}
