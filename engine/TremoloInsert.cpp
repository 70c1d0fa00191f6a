/*
 * Forwards tremolo settings and audio blocks to an effect held by reference, keeping a copy of
 * each setting so that activate() and prepare() can send it again.
 */
#include "engine/TremoloInsert.h"

#include "effects/TremoloEffect.h"
#include "dsp/EngineUnits.h"
#include "dsp/SampleRateContext.h"
#include "parameters/ParameterIds.h"

TremoloInsert::TremoloInsert (TremoloEffect& t, const SampleRateContext& c) : tremolo (t), context (c) {}

bool TremoloInsert::setParameter (int32_t id, float y, bool)
{
    // An id outside these four returns false and changes nothing; the unnamed immediate flag has
    // no influence.
    switch (id)
    {
        case ParameterId::tremoloRate: setRate (y); return true;
        case ParameterId::tremoloDepth: setDepth (y); return true;
        case ParameterId::tremoloWaveform: setWaveform (EngineUnits::isOn (y)); return true;
        case ParameterId::tremoloStereoSpread: setStereoSpread (y); return true;
        default: return false;
    }
}

void TremoloInsert::activate()
{
    // The sample rate goes in first, so anything the effect derives from the settings below uses
    // the current one.
    tremolo.setSampleRate (context.sampleRateF);
    setRate (rate);
    setWaveform (triangle);
    setDepth (depth);
    setStereoSpread (stereoSpread);
}

void TremoloInsert::setRate (float x)
{
    rate = x;
    tremolo.setRate (x);
}

void TremoloInsert::setDepth (float x)
{
    depth = x;
    tremolo.setDepth (x);
}

void TremoloInsert::setWaveform (bool on)
{
    triangle = on;
    tremolo.setWaveform (on);
}

void TremoloInsert::setStereoSpread (float x)
{
    stereoSpread = x;
    tremolo.setStereoSpread (x);
}

// Resends the stored rate only; the other three settings wait for activate() or their own setters.
void TremoloInsert::prepare() { setRate (rate); }

void TremoloInsert::settle() { tremolo.settle(); }

void TremoloInsert::process (const InsertBuffers& b) { tremolo.process (b.left, b.right, b.n); }
