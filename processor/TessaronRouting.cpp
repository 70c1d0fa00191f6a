// Parameter routing: every parameter change reaches the sound from here.
#include "processor/Tessaron.h"
#include "parameters/ParameterIds.h"

#include "engine/SynthEngine.h"
#include "engine/SynthLayer.h"
#include "effects/ModulatedDelayEffect.h"
#include "effects/ReverbEffect.h"
#include "effects/StereoDelayEffect.h"

#include <utility>

using LayerParameterLayout::indexOfCopy;

//==============================================================================
void Tessaron::initialise()
{
    BasePlugin::initialise();

    // The user's defaults govern a new instance's quality, retrigger mode,
    // routing and channels; a restored state overrides them afterwards.
    using namespace ParameterGroups;
    parameterManager.copyValue (ParameterId::soundQuality, ParameterId::defaultSoundQuality);
    parameterManager.copyValue (ParameterId::retriggerMode, ParameterId::defaultRetriggerMode);
    for (int L = 0; L < numLayers; ++L)
        parameterManager.copyValue (indexOfCopy (L, ParameterId::audioOutputNumber), defaultLayerOutputs.first + L);
    for (int L = 0; L < numLayers; ++L)
        parameterManager.copyValue (indexOfCopy (L, ParameterId::midiChannel), defaultLayerMidiChannels.first + L);
    for (int fx = 0; fx < effectOutputs.size(); ++fx)
        parameterManager.copyValue (effectOutputs.first + fx, defaultEffectOutputs.first + fx);
}

void Tessaron::parameterChanged (Parameter* p)
{
    const int i = p->getIndex();

    if (LayerParameterLayout::templateIndices.contains (i))
    {
        // The template shows the edited layer: the copy does the work.
        if (auto* copy = parameterAt (indexOfCopy (layerSelection.getEditedLayer(), i)))
            copy->setValueFrom (p, true);
    }
    else if (const int L = LayerParameterLayout::layerOfCopy (i); L >= 0)
    {
        const int j = LayerParameterLayout::localIndexOf (i);
        presetKinds.raiseModified (ParameterDestinations::of (j).flag, L);
        changeSound ({ DeferredChanges::route, 0, i });

        if (L == layerSelection.getEditedLayer())
            if (auto* shown = parameterAt (j))
                shown->setValueFrom (p, true);
    }
    else
    {
        globalParameterChanged (p, i);
    }

    BasePlugin::parameterChanged (p);
}

// The editor's knobs drive the template, which sits in no host slot: their
// gestures are the edited layer's copy's, so a host records touch automation.
Parameter* Tessaron::gestureTarget (Parameter* p)
{
    const int i = p->getIndex();
    if (LayerParameterLayout::templateIndices.contains (i))
        if (auto* copy = parameterManager.getParameter (indexOfCopy (layerSelection.getEditedLayer(), i)))
            return copy;
    return p;
}

namespace
{
size_t templateOffset (const Parameter* p) { return (size_t) (p->getIndex() - LayerParameterLayout::templateIndices.first); }
} // namespace

void Tessaron::parameterChangeGestureBegin (Parameter* p)
{
    auto* target = gestureTarget (p);
    if (target != p)
        openGestureCopies[templateOffset (p)] = target;
    BasePlugin::parameterChangeGestureBegin (target);
}

void Tessaron::parameterChangeGestureEnd (Parameter* p)
{
    auto* target = gestureTarget (p);
    if (target != p)
        if (auto* began = std::exchange (openGestureCopies[templateOffset (p)], nullptr))
            target = began;
    BasePlugin::parameterChangeGestureEnd (target);
}

void Tessaron::updateVoiceCount (int L)
{
    const int count = getIntValueAt (indexOfCopy (L, ParameterId::polyphonyVoices))
                      * getIntValueAt (indexOfCopy (L, ParameterId::unisonoVoices));
    withEngine ([&] (SynthEngine& e) { e.setVoiceCount (L, juce::jlimit (1, 32, count)); });
}

void Tessaron::globalParameterChanged (Parameter* p, int i)
{
    using Also = ParameterDestinations::Also;
    const auto destination = ParameterDestinations::of (i);
    presetKinds.raiseModified (destination.flag, 0);
    switch (destination.also)
    {
        case Also::selectLayer: layerSelection.selectLayer (p->getIntValue() - 1); break;
        case Also::learnZone: layerSelection.setZoneLearnMode (p->getIntValue()); return;
        case Also::prefault:
            // Memory the change brings into use is faulted in here, before the audio
            // thread can see the change, rather than by the render that takes it up.
            if (engine != nullptr && ! isRendering())
                engine->prefault (i, p->getNormalisedValue());
            break;
        case Also::none: break;
    }
    changeSound ({ DeferredChanges::route, 0, i });
}

void Tessaron::prefaultEnabledLayers()
{
    if (engine == nullptr || isRendering())
        return;
    std::uint32_t enabled = 0;
    for (int L = 0; L < numLayers; ++L)
        if (getIntValueAt (LayerParameterLayout::indexOfCopy (L, ParameterId::enabled)) != 0)
            enabled |= SynthEngine::layerSource (L);
    engine->prefaultLayers (enabled);
}

//==============================================================================
bool Tessaron::isRendering() const noexcept
{
    return audioThread.load (std::memory_order_relaxed) == juce::Thread::getCurrentThreadId()
           && insideBlock.load (std::memory_order_relaxed);
}

bool Tessaron::leavesSoundToAudioThread()
{
    const auto* owner = audioThread.load (std::memory_order_acquire);
    if (owner == nullptr)
    {
        // What was kept while blocks rendered goes first, as it came first.
        applyDeferredChanges();
        return false;
    }
    // The audio thread makes its own changes at once and leaves what others
    // kept to the next block's start, whose work is bounded. Between blocks
    // it keeps them too while a fade runs: they are the new sound, which
    // starts at the fade's end.
    if (owner != juce::Thread::getCurrentThreadId())
        return true;
    return fadedReset.isFading() && ! isRendering();
}

bool Tessaron::deferSoundChange (const DeferredChanges::Change& change)
{
    return leavesSoundToAudioThread() && deferredChanges.mark (change);
}

void Tessaron::changeSound (const DeferredChanges::Change& change)
{
    if (! deferSoundChange (change))
        router.routeNow (change);
}

bool Tessaron::deferSoundClear (std::uint32_t clear)
{
    if (! leavesSoundToAudioThread())
        return false;
    deferredChanges.markClear (clear);
    return true;
}

void Tessaron::applyDeferredChanges (int limit)
{
    if (fadedReset.isFading())
    {
        // What waits goes to the new sound after the fade (a block lands the
        // values of the layers the load found silent before: landSettledValues);
        // with no block rendering, no one hears the rest of the fade.
        if (! isRendering())
            passFade (fadedReset.samplesLeft());
        return;
    }
    // Most blocks find nothing kept: they skip zeroing a batch.
    if (! deferredChanges.hasPending())
        return;
    DeferredChanges::Batch batch;
    if (! deferredChanges.take (batch))
        return;

    // The clears first: a preset that clears sends every value again
    // afterwards, so the values land on the cleared engine as they did then.
    // What still sounds of what they clear fades out first, and the values
    // wait for the fade's end.
    const FadedReset::Reset reset { .clears = batch.clears };
    if (batch.clears != 0 && isRendering() && resetWaitsForFade (reset))
    {
        batch.clears = 0;
        deferredChanges.putBack (batch);
        return;
    }
    resetAtOnce (reset, true);
    batch.clears = 0;
    router.takeUp (batch, limit);
    deferredChanges.putBack (batch);
}

Parameter* Tessaron::parameterAt (int index) const
{
    if (index >= 0 && index < DeferredChanges::numIndices)
        if (auto* p = parametersByIndex[(size_t) index])
            return p;
    // Before the table is filled, while the constructor builds the parameters.
    return parameterManager.getParameter (index);
}

int Tessaron::getIntValueAt (int index) const
{
    const auto* p = parameterAt (index);
    return p != nullptr ? p->getIntValue() : 0;
}

int Tessaron::getEditedLayerChannel() const
{
    return juce::jlimit (1, 16, noteInput.getNoteFilter (layerSelection.getEditedLayer()).getMidiChannel());
}

//==============================================================================
float Tessaron::layerBaseValue (int layer, int local) const
{
    if (! LayerParameterLayout::templateIndices.contains (local))
        return 0.0f;
    const auto* p = parameterAt (indexOfCopy (layer, local));
    return p != nullptr ? p->getNormalisedValue() : 0.0f;
}

float Tessaron::getModulatedValue (int layer, int local) const
{
    const float base = layerBaseValue (layer, local);
    return readMatrix (layer, [=] (const auto& routing) { return routing.getModulatedValue (local, base); });
}

void Tessaron::setModulationSourceValue (int layer, int source, float value)
{
    if (source < 0 || source >= ParameterModulationMatrix::numSources)
        return;
    matrices[(size_t) layer].setSourceValue (source, value);
    updateSourceTargets (layer, source);
}

void Tessaron::updateSourceTargets (int layer, int source)
{
    const auto kind = source == ParameterModulationMatrix::arpeGate || source == ParameterModulationMatrix::arpeTie
                          ? DeferredChanges::pushToVoices
                          : DeferredChanges::push;
    for (int n = 0;; ++n)
    {
        // -2 past the end; -1 for an entry to skip.
        const int j = readMatrix (layer, [=] (const auto& routing) {
            return n < routing.getNumSourceParameters (source) ? routing.getSourceParameter (source, n) : -2;
        });
        if (j == -2)
            break;
        if (j < 0)
            continue;
        changeSound ({ kind, layer, j });
    }
}

void Tessaron::updateEngineParameter (int layer, int local)
{
    if (layer >= 0 && layer < numLayers)
        changeSound ({ DeferredChanges::push, layer, local });
}

void Tessaron::refreshVoiceParameter (int layer, int local) { changeSound ({ DeferredChanges::refresh, layer, local }); }

int Tessaron::getMatrixLayer (const ParameterModulationMatrix* matrix) const noexcept
{
    for (int L = 0; L < numLayers; ++L)
        if (matrix == &matrices[(size_t) L])
            return L;
    return -1;
}

void Tessaron::assignAdded (ParameterModulationMatrix* matrix, const ParameterModulationMatrix::Assign& a)
{
    const int L = getMatrixLayer (matrix);
    if (L < 0 || a.source == -1)
        return;
    if (a.parameterIndex != -1)
    {
        updateEngineParameter (L, a.parameterIndex);
        presetKinds.timbreModified[(size_t) L] = true;
    }
}

void Tessaron::assignRemoved (ParameterModulationMatrix* matrix, const ParameterModulationMatrix::Assign& a)
{
    assignAdded (matrix, a);
    const int L = getMatrixLayer (matrix);
    if (L < 0 || a.source == -1 || a.parameterIndex == -1)
        return;
    if ((a.source == ParameterModulationMatrix::velocity || a.source == ParameterModulationMatrix::pitch)
        && ! matrix->hasNoteModulation (a.parameterIndex))
        refreshVoiceParameter (L, a.parameterIndex);
}

void Tessaron::assignChanged (ParameterModulationMatrix* matrix, const ParameterModulationMatrix::Assign& before,
                              const ParameterModulationMatrix::Assign& after)
{
    const int L = getMatrixLayer (matrix);
    if (L < 0)
        return;
    presetKinds.timbreModified[(size_t) L] = true;
    if (before.source != -1 && before.parameterIndex != -1)
        updateEngineParameter (L, before.parameterIndex);
    if (after.source != -1 && after.parameterIndex != -1 && after.parameterIndex != before.parameterIndex)
        updateEngineParameter (L, after.parameterIndex);
    if (before.source != -1 && before.parameterIndex != -1
        && (before.source == ParameterModulationMatrix::velocity || before.source == ParameterModulationMatrix::pitch)
        && ! matrix->hasNoteModulation (before.parameterIndex))
        refreshVoiceParameter (L, before.parameterIndex);
}

void Tessaron::pitchScaleChanged (ParameterModulationMatrix* matrix, int)
{
    const int L = getMatrixLayer (matrix);
    if (L >= 0)
        presetKinds.timbreModified[(size_t) L] = true;
}
