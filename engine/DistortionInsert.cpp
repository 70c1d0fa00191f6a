/*
 * Stores four distortion settings and hands them to the DistortionEffect only while this insert is
 * selected. Settings changed while unselected wait in the fields until activate() replays them.
 * Audio runs through the effect in place on the dry buffers, with no wet copy involved.
 */
#include "engine/DistortionInsert.h"

#include "effects/DistortionEffect.h"
#include "parameters/ParameterIds.h"

DistortionInsert::DistortionInsert (DistortionEffect& d) : distortion (d) {}

bool DistortionInsert::setParameter (int32_t id, float y, bool)
{
    switch (id)
    {
        case ParameterId::distortionDynamics: setDynamics (y); return true;
        case ParameterId::distortionPreamp: setPreamp (y); return true;
        case ParameterId::distortionThreshold: setThreshold (y); return true;
        case ParameterId::distortionShape: setShape (y); return true;
        default: return false;
    }
}

void DistortionInsert::activate()
{
    // These setters are guarded by isActive(), which setActive() turns true before it calls here;
    // with the flag set later, they would store their own values again and push nothing.
    setDynamics (dynamics);
    setPreamp (preamp);
    setThreshold (threshold);
    setShape (shape);
}

void DistortionInsert::setDynamics (float x)
{
    dynamics = x;
    if (isActive())
        distortion.setDynamics (x);
}

void DistortionInsert::setPreamp (float x)
{
    preamp = x;
    if (isActive())
        distortion.setPreamp (x);
}

void DistortionInsert::setThreshold (float x)
{
    threshold = x;
    if (isActive())
        distortion.setThreshold (x);
}

void DistortionInsert::setShape (float x)
{
    shape = x;
    if (isActive())
        distortion.setShape (x);
}

void DistortionInsert::clear() { distortion.clear(); }

void DistortionInsert::settle() { distortion.settle(); }

void DistortionInsert::process (const InsertBuffers& b) { distortion.process (b.left, b.right, b.n); }
