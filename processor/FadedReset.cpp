#include "processor/FadedReset.h"

#include "engine/SynthEngine.h"

#include <utility>

std::uint32_t FadedReset::Reset::loadedLayers() const noexcept
{
    if (clearsEngine())
        return allLayers;
    std::uint32_t layers = 0;
    for (int L = 0; L < numLayers; ++L)
        if ((clears & (DeferredChanges::firstLayerReset << L)) != 0)
            layers |= 1u << L;
    return layers;
}

std::uint32_t FadedReset::Reset::sources() const noexcept
{
    if (clearsEngine())
        return SynthEngine::allSources;
    std::uint32_t sources = 0;
    for (int L = 0; L < numLayers; ++L)
        if ((layers() & (1u << L)) != 0)
            sources |= SynthEngine::layerSource (L);
    if ((clears & DeferredChanges::reverbClear) != 0)
        sources |= SynthEngine::reverbReturn;
    if ((clears & DeferredChanges::delayClear) != 0)
        sources |= SynthEngine::delayReturn;
    return sources;
}

bool FadedReset::fadesFirst (const Reset& reset, std::uint32_t soundingSources, bool engineFading) noexcept
{
    // A fade that runs takes the new reset along: its end resets both.
    if (! reset.any() || (! engineFading && (soundingSources & reset.sources()) == 0))
        return false;
    fading.add (reset);
    return true;
}

FadedReset::Reset FadedReset::finishFade() noexcept
{
    const auto reset = std::exchange (fading, Reset {});
    landAfter (reset);
    return reset;
}

void FadedReset::landAfter (const Reset& reset) noexcept
{
    landing |= reset.layers();
    pedalLayers |= reset.loadedLayers();
}
