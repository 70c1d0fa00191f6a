/*
 * Keeps the phaser's four settings and passes them to the effect only while this insert is active,
 * because the effect has other users. Each setter stores its value first, so a change made while
 * inactive is not lost: activate sends the fixed set-up and then the stored values.
 */
#include "engine/PhaserInsert.h"

#include "effects/PhaserEffect.h"
#include "dsp/EngineUnits.h"
#include "dsp/SampleRateContext.h"
#include "engine/SwitchingSettings.h"
#include "parameters/ParameterIds.h"

PhaserInsert::PhaserInsert (PhaserEffect& p, const SampleRateContext& c) : phaser (p), context (c) {}

bool PhaserInsert::setParameter (int32_t id, float y, bool)
{
    switch (id)
    {
        case ParameterId::phaserSpeed: setSpeed (y); return true;
        case ParameterId::phaserMode: setMode (EngineUnits::roundIndex (y)); return true;
        case ParameterId::phaserStereo: setStereo (y); return true;
        case ParameterId::phaserFeedback: setFeedback (y); return true;
        // An id of another effect changes nothing here.
        default: return false;
    }
}

void PhaserInsert::activate()
{
    phaser.setSampleRate (context.sampleRateF);
    phaser.setSweepDepth (0.7);
    phaser.setSweepOffset (0.12);
    phaser.setSecondRate (0.8);
    phaser.setOutputLevel (1.0);
    // These setters reach the phaser only if isActive() already holds here; otherwise they would
    // merely store their own values again.
    setSpeed (speed);
    setMode (mode);
    setStereo (stereo);
    setFeedback (feedback);
}

void PhaserInsert::setSpeed (double x)
{
    speed = x;
    if (isActive())
        phaser.setRate (x);
}

void PhaserInsert::setMode (int32_t index)
{
    static_assert (switchDipOf (ParameterId::phaserMode) == SwitchDip::glides, "the second stage's depth glides");
    mode = index;
    // Every index but 0 counts as Double, with a depth of 0.1; at 0 the second stage has no depth.
    if (isActive())
        phaser.setSecondDepth (index != 0 ? 0.1 : 0.0);
}

void PhaserInsert::setStereo (double x)
{
    stereo = x;
    if (isActive())
        phaser.setStereo (x);
}

void PhaserInsert::setFeedback (double x)
{
    feedback = x;
    if (isActive())
        phaser.setFeedback (x);
}

void PhaserInsert::prepare()
{
    // Activating again hands over the context's present sample rate; an inactive insert gets it at
    // its next activate.
    if (isActive())
        activate();
}

void PhaserInsert::clear() { phaser.clear(); }

void PhaserInsert::settle() { phaser.settle(); }

void PhaserInsert::process (const InsertBuffers& b) { phaser.process (b.left, b.right, b.n); }
