#include "engine/LayerPathSwitches.h"

#include "engine/LayerSettingLaw.h"
#include "engine/SynthLayer.h"

void LayerPathSwitches::prepare (double sampleRate)
{
    // Short, yet gentle enough that the dip itself is no step on a sound as
    // smooth as a 20 Hz sine.
    fade.prepare (sampleRate, 0.005, 0.005);
}

bool LayerPathSwitches::hold (SynthLayer& layer, const LayerSettingLaw& law, float y)
{
    if (! layer.layerActive)
        return false;
    int32_t i = 0;
    while (i < numHeld && held[(size_t) i].law != &law)
        ++i;
    // A value that changes nothing heard needs no dip, unless another of the
    // same setting waits, which it then replaces.
    if (i == numHeld && ! law.changesSound (layer, y))
        return false;
    // Each law holds one place at most, and the table has fewer switches than places.
    if (i == numHeld)
        ++numHeld;
    held[(size_t) i] = { &law, y };
    fade.request();
    return true;
}

void LayerPathSwitches::holdFilterMode (SynthLayer& layer)
{
    if (! layer.layerActive)
    {
        finish (layer);
        layer.applyFilterMode();
        return;
    }
    filterModeHeld = true;
    fade.request();
}

void LayerPathSwitches::dip (SynthLayer& layer, float* left, float* right, int32_t count)
{
    // Nothing sounds through the path: the switches need no dip.
    if (! layer.layerActive)
    {
        finish (layer);
        return;
    }
    fade.apply (left, right, count);
}

void LayerPathSwitches::land (SynthLayer& layer)
{
    for (int32_t i = 0; i < numHeld; ++i)
        held[(size_t) i].law->apply (layer, held[(size_t) i].y, false);
    numHeld = 0;
    if (filterModeHeld)
        layer.applyFilterMode();
    filterModeHeld = false;
}

void LayerPathSwitches::finish (SynthLayer& layer)
{
    land (layer);
    fade.finish();
}
