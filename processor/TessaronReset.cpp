// Resets made without a click: while what a reset clears still sounds, the
// engine fades it out first, and the reset follows at the fade's end.
#include "processor/Tessaron.h"

#include "effects/ModulatedDelayEffect.h"
#include "effects/ReverbEffect.h"
#include "effects/StereoDelayEffect.h"
#include "engine/SynthEngine.h"
#include "engine/SynthLayer.h"
#include "parameters/ParameterIds.h"

namespace
{
constexpr std::uint32_t allLayers = (1u << Tessaron::numLayers) - 1u;
constexpr int reverbSource = SynthEngine::numLayers, delaySource = SynthEngine::numLayers + 1;

// The layer settings whose engine handling stops every note of the layer: the
// allocator starts again from no voice.
constexpr bool stopsLayerNotes (int local) noexcept
{
    using namespace ParameterId;
    return local == polyphonyMode || local == polyphonyVoices || local == polyphonyMonoMode || local == unisonoVoices;
}

} // namespace

Tessaron::Reset Tessaron::resetOfClears (std::uint32_t clears) noexcept
{
    Reset r;
    r.engine = (clears & DeferredChanges::engineReset) != 0;
    r.reverb = (clears & DeferredChanges::reverbClear) != 0;
    r.delay = (clears & DeferredChanges::delayClear) != 0;
    r.layerLoads = (clears / DeferredChanges::firstLayerReset) & allLayers;
    return r;
}

std::uint32_t Tessaron::layersOf (const Reset& r) noexcept { return r.engine ? allLayers : r.layerLoads | r.layerNotes; }

bool Tessaron::fadeBeforeReset (const Reset& reset)
{
    // Without blocks nothing is heard: the reset is made at once, as it is
    // when nothing of what it clears sounds.
    if (audioThread.load (std::memory_order_acquire) != juce::Thread::getCurrentThreadId() || ! reset.any())
        return false;
    // The engine's sources whose sound the reset clears.
    const std::uint32_t sources = reset.engine ? (1u << SynthEngine::numSources) - 1u
                                               : reset.layerLoads | reset.layerNotes | (reset.reverb ? 1u << reverbSource : 0u)
                                                     | (reset.delay ? 1u << delaySource : 0u);
    bool fades = false;
    withEngine ([&] (SynthEngine& e) {
        fades = e.isFading() || (e.getSoundingSources() & sources) != 0;
        if (fades)
            e.beginFade (sources);
    });
    if (! fades)
        return false;
    fadingReset.engine = fadingReset.engine || reset.engine;
    fadingReset.layerLoads |= reset.layerLoads;
    fadingReset.layerNotes |= reset.layerNotes;
    fadingReset.reverb = fadingReset.reverb || reset.reverb;
    fadingReset.delay = fadingReset.delay || reset.delay;
    return true;
}

int Tessaron::getFadeRemaining()
{
    int remaining = 0;
    if (fadingReset.any())
        withEngine ([&] (SynthEngine& e) { remaining = e.getFadeRemaining(); });
    return remaining;
}

void Tessaron::finishFadedReset()
{
    const auto r = std::exchange (fadingReset, Reset {});
    // Everything faded is cleared for good: the layers' inserts and strips
    // too, whose lines still hold the old sound at its full level.
    withEngine ([&r] (SynthEngine& e) {
        if (r.engine)
            e.reset();
        for (int L = 0; L < numLayers; ++L)
        {
            if (r.engine || (r.layerLoads & (1u << L)) != 0)
                e.getLayer (L).resetVoices();
            if (r.engine || ((r.layerLoads | r.layerNotes) & (1u << L)) != 0)
                e.silenceLayer (L);
        }
        if (r.reverb)
            e.getReverb().clear();
        if (r.delay)
            e.getDelay().clear();
        e.endFade();
    });
    landingLayers |= layersOf (r);
    applyDeferredChanges (isRendering() ? changesPerBlock : std::numeric_limits<int>::max());
    endLandingWhenLanded();
}

void Tessaron::endLandingWhenLanded()
{
    if (landingLayers != 0 && ! deferredChanges.hasPending())
        landingLayers = 0;
    if (heldNotes.isEmpty())
        return;
    const auto held = layersOf (fadingReset) | landingLayers;
    heldNotes.release ([held] (int L) { return (held & (1u << L)) != 0; },
                       [this] (const HeldNotes::Note& n) {
                           if (n.isOn)
                               startNote (n.layer, n.key, n.velocity);
                           else
                               releaseNote (n.layer, n.key);
                       });
}

bool Tessaron::waitsForLayerFade (const ParameterRouter::Route& route, const DeferredChanges::Change& change)
{
    using Target = ParameterRouter::Target;
    const bool layerValue = route.target == Target::processor || route.target == Target::engineLayer;
    if (! layerValue || ! stopsLayerNotes (route.index))
        return false;
    // A layer whose reset has just landed is silent, its notes held back
    // (though it reads as sounding until it renders): the change lands now.
    const std::uint32_t layer = 1u << route.layer;
    if ((landingLayers & layer) != 0 || ! fadeBeforeReset ({ .layerNotes = layer }))
        return false;
    // Kept changes wait while the fade runs; the fade's end takes this one up
    // on the silent layer, where its reset of the notes cuts nothing.
    deferredChanges.mark (change);
    return true;
}
