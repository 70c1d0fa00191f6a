/*
 * Turns parameter changes into settings of a modulated delay and a phaser that it holds by
 * reference, and runs sound through them. Each setter stores its value first and touches the
 * effects' settings only while the insert is active, so a change made while inactive waits in the
 * fields until activate() replays them all. Processing runs the delay on the wet pair, mixes that
 * in at a fixed share, then runs the phaser if it is switched in.
 */
#include "engine/StringEnsembleInsert.h"

#include "effects/ModulatedDelayEffect.h"
#include "effects/PhaserEffect.h"
#include "dsp/EngineUnits.h"
#include "engine/InsertWetMix.h"
#include "engine/SwitchingSettings.h"
#include "parameters/ParameterIds.h"

namespace
{
// The ensemble's fixed wet share.
constexpr float ensembleWet = 0.82f;
} // namespace

StringEnsembleInsert::StringEnsembleInsert (ModulatedDelayEffect& d, PhaserEffect& p) : delay (d), phaser (p) {}

bool StringEnsembleInsert::setParameter (int32_t id, float y, bool)
{
    using namespace EngineUnits;
    switch (id)
    {
        case ParameterId::stringEnsembleMode: setMode (roundIndex (y)); return true;
        case ParameterId::stringEnsembleStereo: setStereo (y); return true;
        case ParameterId::stringEnsemblePhaser: setPhaser (isOn (y)); return true;
        case ParameterId::stringEnsemblePhaserRate: setPhaserRate (y); return true;
        // Passing phaserOn back in reapplies the phaser's colour-dependent settings without
        // clearing it, since the on state does not change.
        case ParameterId::stringEnsembleColor:
            color = isOn (y);
            setPhaser (phaserOn);
            return true;
        default: return false;
    }
}

// Compares y with the value still held, so it must be asked before setParameter() stores the new
// one.
bool StringEnsembleInsert::switchesStage (int32_t id, float y) const noexcept
{
    static_assert (switchDipOf (ParameterId::stringEnsemblePhaser) == SwitchDip::insert
                       && switchDipOf (ParameterId::stringEnsembleColor) == SwitchDip::insert,
                   "the rack asks only about the switches declared");
    // The phaser in or out of the path, and its colour while it is in it
    // (feedback and level jump with it).
    if (id == ParameterId::stringEnsemblePhaser)
        return EngineUnits::isOn (y) != phaserOn;
    // With the phaser out, a colour change alters nothing heard and needs no dip.
    if (id == ParameterId::stringEnsembleColor)
        return phaserOn && EngineUnits::isOn (y) != color;
    return false;
}

void StringEnsembleInsert::activate()
{
    delay.setLfoLinked (false);
    delay.setFirstLevel (1.0);
    delay.setSecondLevel (1.0);
    delay.setWaveform (0.34);
    delay.setFeedback (0.0, 0.0f);
    setMode (mode);
    setStereo (stereo);
    setPhaserRate (phaserRate);
    setPhaser (phaserOn);
}

void StringEnsembleInsert::setMode (int32_t index)
{
    static_assert (switchDipOf (ParameterId::stringEnsembleMode) == SwitchDip::glides, "the delays' depths glide");
    mode = index;
    if (! isActive())
        return;
    // Any index other than 0 counts as heavy, though mode keeps the index as given.
    const bool heavy = index != 0;
    delay.setFirstDepth (heavy ? 0.072 : 0.048);
    delay.setFirstOffset (0.024);
    delay.setSecondDepth (heavy ? 0.152 : 0.06);
    delay.setSecondOffset (heavy ? 0.0 : 0.028);
    delay.setSecondLfoRate (heavy ? 0.5f : 0.564f);
    delay.setFirstLfoRate (0.82f);
}

void StringEnsembleInsert::setStereo (double x)
{
    stereo = x;
    // Runs even while inactive, ahead of the guard below, and only for exactly 0.
    if (x == 0.0)
        delay.alignRightPhases();
    if (! isActive())
        return;
    // The first LFO gets a fraction of the spread: x = 0.5 gives it 0.076 and the second 0.5.
    delay.setFirstStereo (0.152 * x);
    delay.setSecondStereo (x);
}

void StringEnsembleInsert::setPhaser (bool on)
{
    // Switched in, the phaser starts from rest, not from what its stages
    // held when it was last switched out.
    if (on && ! phaserOn)
        phaser.clear();
    // Stored only after the test above, which needs the old state to spot the switch-in.
    phaserOn = on;
    if (! (isActive() && on))
        return;
    phaser.setSweepDepth (color ? 1.0 : 0.792);
    phaser.setSweepOffset (color ? 0.0 : 0.048);
    phaser.setSecondDepth (0.0);
    phaser.setFeedback (color ? 0.8 : 0.0);
    phaser.setStereo (0.056);
    phaser.setOutputLevel (color ? 0.49 : 1.0);
}

void StringEnsembleInsert::setPhaserRate (double x)
{
    phaserRate = x;
    if (! isActive())
        return;
    // Reapplies the phaser's other settings before the rate; with the phaser out it returns early
    // and only the rate is set.
    setPhaser (phaserOn);
    phaser.setRate (x);
}

void StringEnsembleInsert::prepare()
{
    if (isActive())
        setPhaserRate (phaserRate);
}

void StringEnsembleInsert::clear()
{
    delay.clear();
    phaser.clear();
}

void StringEnsembleInsert::settle()
{
    delay.settle();
    phaser.settle();
}

void StringEnsembleInsert::process (const InsertBuffers& b)
{
    delay.process (b.wetLeft, b.wetRight, b.n);
    InsertWetMix::applyFixed (b, ensembleWet);
    // Works on the main pair after the mix, not on the wet pair.
    if (phaserOn)
        phaser.process (b.left, b.right, b.n);
}
