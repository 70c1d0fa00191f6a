/*
 * Merges resets into one fade, counted per engine source, and hands the sum over when the last
 * source is done. fadesFirst starts or extends the fade, advance moves it on, and once that
 * returns true finishFade yields the reset. Its layers then pass from fading to landing, so their
 * events stay held.
 */
#include "processor/FadedReset.h"

#include "dsp/ResetFade.h"

#include <algorithm>
#include <utility>

std::uint32_t FadedReset::Reset::loadedLayers() const noexcept
{
    if (clearsEngine())
        return allLayers;
    std::uint32_t layers = 0;
    // A clears value of 32 (8 << 2) gives mask 4, which is layer 2.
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

void FadedReset::prepare (double sampleRate) noexcept { gains.length = ResetFade::lengthAt (sampleRate); }

bool FadedReset::fadesFirst (const Reset& reset, std::uint32_t soundingSources) noexcept
{
    // A fade that runs takes the new reset along: its end resets both.
    if (! reset.any() || (! isFading() && (soundingSources & reset.sources()) == 0))
        return false;
    // A late source postpones the end for all: with length 480, one at 380 and one joining now
    // leave 480 samples, not 100.
    const std::uint32_t joining = reset.sources() & ~gains.sources;
    for (int i = 0; i < SynthEngine::numSources; ++i)
        if ((joining & (1u << i)) != 0)
            gains.position[(size_t) i] = 0;
    gains.sources |= joining;
    // Must precede fading.add, after which the new layers would count as fading and none as
    // silent. A settled layer loaded again while silent settles once more.
    const std::uint32_t fadingForSound = fading.layers() & ~settled;
    const std::uint32_t silent = reset.loadedLayers() & ~(soundingSources & SynthEngine::allLayers) & ~fadingForSound;
    settling |= silent;
    settled |= silent;
    fading.add (reset);
    return true;
}

int FadedReset::samplesLeft() const noexcept
{
    int left = 0;
    for (int i = 0; i < SynthEngine::numSources; ++i)
        if ((gains.sources & (1u << i)) != 0)
            left = std::max (left, gains.length - gains.position[(size_t) i]);
    return left;
}

bool FadedReset::advance (int n) noexcept
{
    if (! isFading())
        return false;
    for (int i = 0; i < SynthEngine::numSources; ++i)
        if ((gains.sources & (1u << i)) != 0)
            gains.position[(size_t) i] = std::min (gains.length, gains.position[(size_t) i] + std::max (n, 0));
    // Stays true on further calls until finishFade empties fading.
    return samplesLeft() == 0;
}

FadedReset::Reset FadedReset::finishFade() noexcept
{
    auto reset = std::exchange (fading, Reset {});
    // Those not yet handed over take their reset here with the rest.
    reset.settledLayers = std::exchange (settled, 0u) & ~std::exchange (settling, 0u);
    // Lets the next fade start each of its sources at 0.
    gains.sources = 0;
    madeReset (reset, true);
    return reset;
}

void FadedReset::madeReset (const Reset& reset, bool valuesFollow) noexcept
{
    if (valuesFollow)
        landing |= reset.layers();
    // Kept even when no values follow, until releasePedals finds the layer no longer held.
    pedalLayers |= reset.layers();
}
