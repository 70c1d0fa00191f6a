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
    else if (LayerParameterLayout::allCopies.contains (i))
    {
        const int L = getLayerOfParameter (i);
        const int j = i - indexOfCopy (L, 0);
        if (LayerParameterLayout::templateIndices.contains (j))
        {
            if (ParameterGroups::namedArpeggiator.contains (j))
                presetKinds.arpeModified[(size_t) L].exchange (1);
            else if (ParameterGroups::namedTimbre.contains (j))
                presetKinds.timbreModified[(size_t) L] = true;
            else if (ParameterGroups::layerSettings.contains (j))
                presetKinds.layerModified[(size_t) L] = true;

            if (! deferSoundChange (DeferredChanges::route, i))
                layerParameterChanged (p, L, j);

            if (L == layerSelection.getEditedLayer())
                if (auto* shown = parameterAt (j))
                    shown->setValueFrom (p, true);
        }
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

//==============================================================================
// What a layer parameter does beyond reaching the engine through its matrix:
// one row per local index or run of them; locals without a row take that
// path. A row works either on the processor or on the layer's arpeggiator
// through one setter, which holds that arpeggiator's lock itself.
struct Tessaron::LayerRoute
{
    ParameterGroup locals;
    void (*apply) (Tessaron& t, const Parameter& p, int layer, int local) = nullptr;
    void (*arpeggiate) (Arpeggiator& a, const Parameter& p, int local) = nullptr;

    static const LayerRoute table[];
    static const LayerRoute* find (int local) noexcept;

    static void voiceCountChanged (Tessaron& t, const Parameter& p, int L, int j)
    {
        const float value = p.getNormalisedValue();
        t.withEngine ([&] (SynthEngine& e) { e.setLayerParameter (L, j, value, false); });
        t.updateVoiceCount (L);
    }
};

namespace
{
constexpr ParameterGroup only (int32_t id) { return { id, id }; }
} // namespace

const Tessaron::LayerRoute Tessaron::LayerRoute::table[] = {
    { .locals = only (ParameterId::audioOutputNumber),
      .apply = [] (Tessaron& t, const Parameter& p, int L, int) { t.outputRouting.setPair (L, p.getIntValue() - 1); } },
    { .locals = only (ParameterId::midiChannel),
      .apply =
          [] (Tessaron& t, const Parameter& p, int L, int) {
              t.noteInput.setMidiChannel (L, p.getIntValue());
              t.noteInput.joinSyncGroupOfChannel (L, p.getIntValue());
          } },
    { .locals = only (ParameterId::enabled),
      .apply = [] (Tessaron& t, const Parameter& p, int L, int) { t.noteInput.setEnabled (L, p.getBoolValue()); } },
    { .locals = only (ParameterId::transpose),
      .apply = [] (Tessaron& t, const Parameter& p, int L,
                   int) { t.noteInput.getNoteFilter (L).setTranspose (p.getIntValue()); } },
    { .locals = only (ParameterId::zoneBeginning),
      .apply =
          [] (Tessaron& t, const Parameter& p, int L, int) {
              auto& filter = t.noteInput.getNoteFilter (L);
              const int key = p.getIntValue();
              filter.setZoneLow (key);
              // Often on the audio thread: the partner through the table, not the store's lock.
              if (filter.getZoneHigh() < key)
                  if (auto* end = t.parameterAt (indexOfCopy (L, ParameterId::zoneEnd)))
                      end->setIntValue (key, true);
          } },
    { .locals = only (ParameterId::zoneEnd),
      .apply =
          [] (Tessaron& t, const Parameter& p, int L, int) {
              auto& filter = t.noteInput.getNoteFilter (L);
              const int key = p.getIntValue();
              filter.setZoneHigh (key);
              if (key < filter.getZoneLow())
                  if (auto* beginning = t.parameterAt (indexOfCopy (L, ParameterId::zoneBeginning)))
                      beginning->setIntValue (key, true);
          } },
    { .locals = only (ParameterId::polyphonyVoices), .apply = voiceCountChanged },
    { .locals = only (ParameterId::unisonoVoices), .apply = voiceCountChanged },
    { .locals = ParameterGroups::vowels,
      .apply =
          [] (Tessaron& t, const Parameter& p, int L, int j) {
              const int vowel = p.getIntValue();
              t.withEngine ([&] (SynthEngine& e) {
                  e.getLayer (L).inserts.vowelFilterInsert.setVowel (j - ParameterGroups::vowels.first, vowel);
              });
          } },
    { .locals = only (ParameterId::vowelVocalType),
      .apply =
          [] (Tessaron& t, const Parameter& p, int L, int) {
              const int type = p.getIntValue();
              t.withEngine ([&] (SynthEngine& e) { e.getLayer (L).inserts.vowelFilterInsert.setVocalType (type); });
          } },
    { .locals = only (ParameterId::filterMode),
      .apply =
          [] (Tessaron& t, const Parameter& p, int L, int) {
              const int mode = p.getIntValue();
              t.withEngine ([&] (SynthEngine& e) {
                  auto& layer = e.getLayer (L);
                  if (layer.filterMode != mode)
                      layer.setFilterMode (mode);
              });
          } },
    { .locals = only (ParameterId::velocityDynamicsCurve),
      .apply = [] (Tessaron& t, const Parameter& p, int L, int) { t.velocityCurves[(size_t) L].setCurve (p.getIntValue()); } },
    { .locals = only (ParameterId::sustainPedalEnabled),
      .apply =
          [] (Tessaron& t, const Parameter& p, int L, int) {
              if (p.getBoolValue())
                  return;
              t.noteInput.getArpeggiator (L).setSustain (false);
              t.withEngine ([&] (SynthEngine& e) { e.getLayer (L).allocator.setSustainPedal (false); });
          } },
    { .locals = only (ParameterId::polyphonyMode),
      .apply =
          [] (Tessaron& t, const Parameter& p, int L, int) {
              const int mode = p.getIntValue();
              t.withEngine ([&] (SynthEngine& e) { e.getLayer (L).allocator.setPolyphonyMode (mode); });
          } },
    { .locals = only (ParameterId::arpeGate),
      .arpeggiate = [] (Arpeggiator& a, const Parameter& p, int) { a.setGateLength (p.getNormalisedValue()); } },

    { .locals = only (ParameterId::arpeMode),
      .arpeggiate = [] (Arpeggiator& a, const Parameter& p, int) { a.setMode (juce::jlimit (0, 6, p.getIntValue())); } },
    { .locals = only (ParameterId::arpeRange),
      .arpeggiate = [] (Arpeggiator& a, const Parameter& p, int) { a.setRange (p.getIntValue()); } },
    { .locals = only (ParameterId::arpeRepeat),
      .arpeggiate = [] (Arpeggiator& a, const Parameter& p, int) { a.setRepeat (p.getIntValue()); } },
    { .locals = only (ParameterId::arpeShuffle),
      .arpeggiate = [] (Arpeggiator& a, const Parameter& p, int) { a.setShuffle (p.getFloatValue()); } },
    { .locals = only (ParameterId::arpeRateRhythmicValue),
      .arpeggiate = [] (Arpeggiator& a, const Parameter& p, int) { a.setRate (p.getIntValue()); } },
    { .locals = only (ParameterId::arpeRateRhythmicScale),
      .arpeggiate = [] (Arpeggiator& a, const Parameter& p, int) { a.setRateScale (p.getIntValue()); } },
    { .locals = only (ParameterId::arpeChordMode),
      .arpeggiate = [] (Arpeggiator& a, const Parameter& p, int) { a.setChordMode (p.getBoolValue()); } },
    { .locals = only (ParameterId::arpeHoldMode),
      .arpeggiate = [] (Arpeggiator& a, const Parameter& p, int) { a.setHoldMode (p.getIntValue()); } },
    { .locals = only (ParameterId::arpeLength),
      .arpeggiate = [] (Arpeggiator& a, const Parameter& p, int) { a.setLength (p.getIntValue()); } },
    { .locals = ParameterGroups::arpeGateSteps,
      .arpeggiate = [] (Arpeggiator& a, const Parameter& p,
                        int j) { a.setStepGate (j - ParameterGroups::arpeGateSteps.first, p.getBoolValue()); } },
    { .locals = ParameterGroups::arpeTieSteps,
      .arpeggiate = [] (Arpeggiator& a, const Parameter& p,
                        int j) { a.setStepTie (j - ParameterGroups::arpeTieSteps.first, p.getBoolValue()); } },
};

const Tessaron::LayerRoute* Tessaron::LayerRoute::find (int local) noexcept
{
    // The row of each template local, worked out once (the constructor's
    // first notifications get here), so a burst of changes skips the walk.
    static const auto rows = [] {
        std::array<const LayerRoute*, (size_t) LayerParameterLayout::templateIndices.last + 1> made {};
        for (int j = 0; j < (int) made.size(); ++j)
            for (const auto& row : table)
                if (made[(size_t) j] == nullptr && row.locals.contains (j))
                    made[(size_t) j] = &row;
        return made;
    }();
    return local >= 0 && local < (int) rows.size() ? rows[(size_t) local] : nullptr;
}

void Tessaron::layerParameterChanged (Parameter* p, int L, int j)
{
    const auto* route = LayerRoute::find (j);
    if (route == nullptr)
        updateEngineParameter (L, j);
    else if (route->arpeggiate != nullptr)
        route->arpeggiate (noteInput.getArpeggiator (L), *p, j);
    else
        route->apply (*this, *p, L, j);
}

void Tessaron::updateVoiceCount (int L)
{
    const int count = getIntValueAt (indexOfCopy (L, ParameterId::polyphonyVoices))
                      * getIntValueAt (indexOfCopy (L, ParameterId::unisonoVoices));
    withEngine ([&] (SynthEngine& e) {
        auto& layer = e.getLayer (L);
        layer.allocator.setVoiceCount (juce::jlimit (1, 32, count));
        layer.allocator.updateUnisono();
    });
}

void Tessaron::globalParameterChanged (Parameter* p, int i)
{
    using namespace ParameterGroups;
    if (i == ParameterId::masterVolume || i == ParameterId::presetName || i == ParameterId::arpeggioSyncMode)
        presetKinds.globalPresetModified = true;
    else if (i == ParameterId::fx1PresetName || reverb.contains (i))
        presetKinds.reverbModified = true;
    else if (i == ParameterId::fx2PresetName || delay.contains (i))
        presetKinds.delayModified = true;
    else if (returnStrips.contains (i) || i == ParameterId::fx1State || i == ParameterId::fx2State || chorus.contains (i))
        presetKinds.globalPresetModified = true;
    else if (i == ParameterId::selectedLayer)
        layerSelection.selectLayer (p->getIntValue() - 1);
    else if (i == ParameterId::zoneLearn)
    {
        layerSelection.setZoneLearnMode (p->getIntValue());
        return;
    }

    // Memory the change brings into use is faulted in here, before the audio
    // thread can see the change, rather than by the render that takes it up.
    if (engine != nullptr && ! isRendering())
        engine->prefault (i, p->getNormalisedValue());
    if (! deferSoundChange (DeferredChanges::route, i))
        routeGlobalParameter (p, i);
}

void Tessaron::routeGlobalParameter (Parameter* p, int i)
{
    using namespace ParameterGroups;
    if (i == ParameterId::arpeggioSyncMode)
    {
        noteInput.setSyncMode (p->getIntValue());
    }
    else if (goesOnlyToEngine (i))
    {
        const float value = p->getNormalisedValue();
        withEngine ([&] (SynthEngine& e) { e.setGlobalParameter (i, value); });
    }
    else if (effectOutputs.contains (i))
        outputRouting.setPair (numLayers + i - effectOutputs.first, p->getIntValue() - 1);
    else if (i == ParameterId::soundQuality)
    {
        const int value = p->getIntValue();
        withEngine ([&] (SynthEngine& e) { e.setSoundQuality (value); });
    }
    else if (i == ParameterId::retriggerMode)
    {
        const int value = p->getIntValue();
        withEngine ([&] (SynthEngine& e) { e.setRetriggerMode (value); });
    }
    else if (i == ParameterId::pitchBend)
    {
        handlePitchBend (getEditedLayerChannel(), p->getFloatValue());
    }
    else if (i == ParameterId::modWheel)
    {
        handleModulationWheel (getEditedLayerChannel(), p->getNormalisedValue());
    }
}

// Inline: a burst's take-up asks this of every kept global change.
inline bool Tessaron::goesOnlyToEngine (int i) noexcept
{
    using namespace ParameterGroups;
    return i == ParameterId::masterVolume || i == ParameterId::presetName || i == ParameterId::fx1PresetName
           || reverb.contains (i) || i == ParameterId::fx2PresetName || delay.contains (i) || returnStrips.contains (i)
           || i == ParameterId::fx1State || i == ParameterId::fx2State || chorus.contains (i) || i == ParameterId::selectedLayer
           || i == ParameterId::testSound;
}

void Tessaron::routeParameter (int i)
{
    auto* p = parameterAt (i);
    if (p == nullptr)
        return;
    if (! LayerParameterLayout::allCopies.contains (i))
    {
        routeGlobalParameter (p, i);
        return;
    }
    const int L = LayerParameterLayout::layerOfCopy (i);
    if (L >= 0)
        layerParameterChanged (p, L, LayerParameterLayout::localIndexOf (i));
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
    // kept to the next block's start, whose work is bounded.
    return owner != juce::Thread::getCurrentThreadId();
}

bool Tessaron::deferSoundChange (DeferredChanges::Kind kind, int index)
{
    return leavesSoundToAudioThread() && deferredChanges.mark (kind, index);
}

bool Tessaron::deferSoundClear (std::uint32_t clear)
{
    if (! leavesSoundToAudioThread())
        return false;
    deferredChanges.markClear (clear);
    return true;
}

struct Tessaron::EngineWrite
{
    enum Op
    {
        none,
        global,
        layer,
        refresh
    } op = none;
    int layerIndex = 0, index = 0;
    float value = 0.0f;

    void apply (SynthEngine& e) const
    {
        if (op == global)
            e.setGlobalParameter (index, value);
        else if (op == layer)
            e.setLayerParameter (layerIndex, index, value, false);
        else if (op == refresh)
            e.refreshVoiceParameter (layerIndex, index);
    }
};

// Each case does what routeParameter, updateEngineParameter and
// refreshVoiceParameter do for the index on the rendering thread, which makes
// its changes at once, up to their one engine call. Always inline: a burst
// makes hundreds of these calls in one block.
__attribute__ ((always_inline)) inline bool Tessaron::engineWriteOf (DeferredChanges::Kind kind, int i, EngineWrite& write)
{
    write.op = EngineWrite::none;
    if (kind == DeferredChanges::route && ! LayerParameterLayout::allCopies.contains (i))
    {
        if (! goesOnlyToEngine (i))
            return false;
        if (const auto* p = parameterAt (i))
            write = { EngineWrite::global, 0, i, p->getNormalisedValue() };
        return true;
    }
    const int L = LayerParameterLayout::layerOfCopy (i);
    if (L < 0)
        return true;
    const int j = LayerParameterLayout::localIndexOf (i);
    const auto* p = parameterAt (i);
    if (kind == DeferredChanges::route && p == nullptr)
        return true;
    if (kind == DeferredChanges::route && LayerRoute::find (j) != nullptr)
        return false;
    if (kind == DeferredChanges::refresh)
    {
        write = { EngineWrite::refresh, L, j, 0.0f };
        return true;
    }
    // getModulatedValue through the routing the batch pinned.
    const float base = p != nullptr ? p->getNormalisedValue() : 0.0f;
    write = { EngineWrite::layer, L, j, matrices[(size_t) L].getPinnedRouting().getModulatedValue (j, base) };
    return true;
}

void Tessaron::applyDeferredChanges (int limit)
{
    // Most blocks find nothing kept: they skip zeroing a batch.
    if (! deferredChanges.hasPending())
        return;
    DeferredChanges::Batch batch;
    if (! deferredChanges.take (batch))
        return;

    // The clears first: a preset that clears sends every value again
    // afterwards, so the values land on the cleared engine as they did then.
    applyClears (batch.clears);
    batch.clears = 0;

    // A burst is mostly plain engine values. The rendering block, which no
    // other thread's engine call can come between, makes a run of them under
    // one hold of the engine lock, before any change that takes another lock,
    // so the changes still land in the batch's order.
    const bool gather = isRendering();
    // Each matrix is pinned once for the batch, after it was taken: a matrix
    // change that kept a push in it had published its routing before that.
    if (gather)
        for (const auto& matrix : matrices)
            matrix.pinRouting();
    std::array<EngineWrite, 64> writes;
    size_t numWrites = 0;
    const auto flush = [&] {
        if (numWrites == 0)
            return;
        withEngine ([&] (SynthEngine& e) {
            for (size_t w = 0; w < numWrites; ++w)
                writes[w].apply (e);
        });
        numWrites = 0;
    };
    batch.forEach (limit, [&] (DeferredChanges::Kind kind, int i) {
        if (numWrites == writes.size())
            flush();
        if (gather && engineWriteOf (kind, i, writes[numWrites]))
        {
            if (writes[numWrites].op != EngineWrite::none)
                ++numWrites;
            return;
        }
        flush();
        if (kind == DeferredChanges::route)
        {
            routeParameter (i);
            return;
        }
        const int L = LayerParameterLayout::layerOfCopy (i);
        if (L < 0)
            return;
        if (kind == DeferredChanges::push)
            updateEngineParameter (L, LayerParameterLayout::localIndexOf (i));
        else
            refreshVoiceParameter (L, LayerParameterLayout::localIndexOf (i));
    });
    flush();
    deferredChanges.putBack (batch);
}

void Tessaron::applyClears (std::uint32_t clears)
{
    if (clears == 0)
        return;
    withEngine ([clears] (SynthEngine& e) {
        if ((clears & DeferredChanges::engineReset) != 0)
            e.reset();
        if ((clears & DeferredChanges::reverbClear) != 0)
            e.getReverb().clear();
        if ((clears & DeferredChanges::delayClear) != 0)
            e.getDelay().clear();
        for (int L = 0; L < numLayers; ++L)
            if ((clears & (DeferredChanges::firstLayerReset << L)) != 0)
            {
                auto& layer = e.getLayer (L);
                layer.resetVoices();
                layer.inserts.getModulatedDelay().clear();
            }
    });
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
float Tessaron::getModulatedValue (int layer, int local) const
{
    const auto* p = parameterAt (indexOfCopy (layer, local));
    const float base = p != nullptr ? p->getNormalisedValue() : 0.0f;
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
    const bool applyToVoices = source == ParameterModulationMatrix::arpeGate || source == ParameterModulationMatrix::arpeTie;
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
        const float value = getModulatedValue (layer, j);
        withEngine ([&] (SynthEngine& e) { e.setLayerParameter (layer, j, value, applyToVoices); });
    }
}

void Tessaron::updateEngineParameter (int layer, int local)
{
    if (layer < 0 || layer >= numLayers || deferSoundChange (DeferredChanges::push, indexOfCopy (layer, local)))
        return;
    const float value = getModulatedValue (layer, local);
    withEngine ([&] (SynthEngine& e) { e.setLayerParameter (layer, local, value, false); });
}

void Tessaron::refreshVoiceParameter (int layer, int local)
{
    if (deferSoundChange (DeferredChanges::refresh, indexOfCopy (layer, local)))
        return;
    withEngine ([&] (SynthEngine& e) { e.refreshVoiceParameter (layer, local); });
}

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
