// Resets made without a click: while what a reset clears still sounds, the
// engine fades it out first, and the reset follows at the fade's end. What
// fades, what waits and when it ends is fadedReset's to say; the processor
// renders up to the end it names and makes the reset there.
#include "processor/Tessaron.h"

#include "effects/ModulatedDelayEffect.h"
#include "effects/ReverbEffect.h"
#include "effects/StereoDelayEffect.h"
#include "engine/SynthEngine.h"
#include "engine/SynthLayer.h"
#include "parameters/ParameterIds.h"

namespace
{
// The layer settings whose engine handling stops every note of the layer: the
// allocator starts again from no voice.
constexpr bool settingStopsNotes (int local) noexcept
{
    using namespace ParameterId;
    return local == polyphonyMode || local == polyphonyVoices || local == polyphonyMonoMode || local == unisonoVoices;
}

} // namespace

bool Tessaron::resetWaitsForFade (const FadedReset::Reset& reset)
{
    // Without blocks nothing is heard: the reset is made at once, as it is
    // when nothing of what it clears sounds.
    if (audioThread.load (std::memory_order_acquire) != juce::Thread::getCurrentThreadId() || ! reset.any())
        return false;
    bool fades = false;
    withEngine ([&] (SynthEngine& e) { fades = fadedReset.fadesFirst (reset, e.getSoundingSources()); });
    return fades;
}

void Tessaron::settleLayers (std::uint32_t layers)
{
    if (layers == 0)
        return;
    // A layer that is silent hears nothing of its reset: it takes before the
    // fade's end what that end would give it, and its load's values land
    // while the rest fades (landSettledValues), so that end has less to land.
    std::uint32_t clears = 0;
    for (int L = 0; L < numLayers; ++L)
        if ((layers & (1u << L)) != 0)
            clears |= DeferredChanges::firstLayerReset << L;
    const FadedReset::Reset reset { .clears = clears };
    makeReset (reset, true);
    fadedReset.madeReset (reset, true);
}

void Tessaron::landSettledValues (int n)
{
    // At the start of a block the fade renders, not of the one that took the
    // load up and started the fade, which often finds the sound's memory
    // cold after the host's thread loaded.
    settleLayers (fadedReset.takeSettling());
    const auto layers = fadedReset.getSettledLayers();
    const int taken = layers != 0 && deferredChanges.hasPending() ? deferredChanges.takeLayers (settledValues, layers) : 0;
    if (taken == 0)
        return;
    // Evenly over the fade's blocks but its last, which makes the reset and
    // lands the rest of the load: these have landed before it.
    n = juce::jmax (n, 1);
    const int left = juce::jmax (fadedReset.samplesLeft() - n, n);
    router.takeUp (settledValues, (int) (((std::int64_t) taken * n + left - 1) / left));
    deferredChanges.putBack (settledValues);
}

bool Tessaron::resetsLater (const FadedReset::Reset& reset)
{
    return resetWaitsForFade (reset) || deferSoundClear (reset.clears);
}

void Tessaron::resetAtOnce (const FadedReset::Reset& reset, bool valuesFollow)
{
    makeReset (reset, false);
    fadedReset.madeReset (reset, valuesFollow);
    fadedReset.releasePedals ([this] (int L) { noteInput.restoreSustainPedal (L); });
}

void Tessaron::stopNotes (std::uint32_t layers)
{
    const FadedReset::Reset reset { .stoppedLayers = layers };
    if (! resetWaitsForFade (reset))
    {
        resetAtOnce (reset, false);
        return;
    }
    // The pedal goes where the player's is now (up, after All Notes Off), so
    // the notes it no longer holds go into their release inside the fade.
    for (int L = 0; L < numLayers; ++L)
        if ((layers & (1u << L)) != 0)
            noteInput.restoreSustainPedal (L);
}

void Tessaron::makeReset (const FadedReset::Reset& r, bool faded)
{
    if (! r.any())
        return;
    // Everything of the old sound is cleared for good, whether it faded out
    // first or was not heard: the layers' inserts and strips too, whose lines
    // would play it back on the new sound. Notes that faded out stop; made
    // at once, the notes of the stopped layers stop, and those of a load are
    // left to the engine's own reset, as a voice setting's are to its own.
    // That resets nothing for a value it keeps or does not take (the matrix's
    // Polyphony Voices), so its layer forgets its keys here, as the note input
    // does: kept down, a key struck again stayed deaf.
    // The layers settled when their load came took their reset then.
    withEngine ([&r, faded] (SynthEngine& e) {
        const auto settled = r.settledLayers;
        if (r.clearsEngine())
            e.reset (~settled);
        const auto loaded = r.loadedLayers() & ~settled, layers = r.layers() & ~settled;
        const auto stopped = r.stoppedLayers & ~r.settingLayers & ~settled;
        for (int L = 0; L < numLayers; ++L)
        {
            const std::uint32_t bit = 1u << L;
            if ((loaded & bit) != 0)
                e.getLayer (L).resetVoices();
            if (faded && (layers & bit) != 0)
                e.silenceLayer (L);
            else if ((loaded & bit) != 0)
                e.clearLayerLines (L);
            else if ((stopped & bit) != 0)
                e.getLayer (L).allocator.resetNotes();
            else if ((r.settingLayers & ~settled & bit) != 0)
                e.getLayer (L).allocator.forgetKeys();
        }
        if ((r.clears & DeferredChanges::reverbClear) != 0)
            e.getReverb().clear();
        // The reverb's queued block still holds the old tail at its full
        // level, which the new sound would play as a click.
        if ((r.sources() & SynthEngine::reverbReturn) != 0)
            e.getReverb().emptyQueue();
        if ((r.clears & DeferredChanges::delayClear) != 0)
            e.getDelay().clear();
    });
    // The note input agrees with what sounds: the keys whose notes stopped
    // are up, so a key struck again plays.
    noteInput.forgetStoppedKeys (r.layers());
}

void Tessaron::passFade (int samples)
{
    if (! fadedReset.advance (samples))
        return;
    makeReset (fadedReset.finishFade(), true);
    // The notes wait for the load's values, so that they play on the whole
    // new sound. Inside a block the values land over the samples after the
    // fade, a share per stretch: all at once, they overran a small block.
    if (isRendering())
    {
        const int count = deferredChanges.countPending();
        landingPerSample = count > 0 ? (count + landingSamples - 1) / landingSamples : 0;
    }
    else
    {
        applyDeferredChanges();
        landingPerSample = 0;
    }
    releaseWaitingNotes();
}

void Tessaron::landValues (int samples)
{
    applyDeferredChanges (samples * landingPerSample);
    releaseWaitingNotes();
    // Once the notes play, what other threads change meanwhile waits for the
    // next block's start again, as it always does.
    if (! deferredChanges.hasPending() || fadedReset.getLandingLayers() == 0)
        landingPerSample = 0;
}

void Tessaron::releaseWaitingNotes()
{
    fadedReset.endLandingUnless (deferredChanges.hasPending());
    noteInput.releaseWaitingEvents();
}

bool Tessaron::stopsLayerNotes (const ParameterRouter::Route& route)
{
    using Target = ParameterRouter::Target;
    const bool layerValue = route.target == Target::processor || route.target == Target::engineLayer;
    return layerValue && settingStopsNotes (route.index);
}

bool Tessaron::keepsChangeForLayerFade (const ParameterRouter::Route& route, const DeferredChanges::Change& change)
{
    if (! stopsLayerNotes (route))
        return false;
    // A layer whose reset has just landed is silent, its notes held back
    // (though it reads as sounding until it renders): the change lands now.
    const std::uint32_t layer = 1u << route.layer;
    if ((fadedReset.getLandingLayers() & layer) != 0 || ! resetWaitsForFade ({ .stoppedLayers = layer }))
        return false;
    // Kept changes wait while the fade runs; the fade's end takes this one up
    // on the silent layer, where its reset of the notes cuts nothing.
    deferredChanges.mark (change);
    return true;
}

void Tessaron::madeLayerSettingReset (const ParameterRouter::Route& route)
{
    if (! stopsLayerNotes (route))
        return;
    const std::uint32_t layer = 1u << route.layer;
    resetAtOnce ({ .stoppedLayers = layer, .settingLayers = layer }, false);
}
