// Parameter routing: every parameter change reaches the sound from here.
#include "processor/Tessaron.h"
#include "parameters/ParameterIds.h"

#include "engine/SynthEngine.h"
#include "engine/SynthLayer.h"

#include <utility>

using LayerParameterLayout::indexOfCopy;

namespace
{
namespace local
{
constexpr int audioOutputNumber = ParameterId::audioOutputNumber;
constexpr int midiChannel = ParameterId::midiChannel;
constexpr int enabled = ParameterId::enabled;
constexpr int transpose = ParameterId::transpose;
constexpr int zoneBeginning = ParameterId::zoneBeginning;
constexpr int zoneEnd = ParameterId::zoneEnd;
constexpr int polyphonyVoices = ParameterId::polyphonyVoices;
constexpr int unisonoVoices = ParameterId::unisonoVoices;
constexpr int firstVowel = ParameterId::vowel1;
constexpr int lastVowel = ParameterId::vowel5;
constexpr int vocalType = ParameterId::vowelVocalType;
constexpr int filterMode = ParameterId::filterMode;
constexpr int velocityCurve = ParameterId::velocityDynamicsCurve;
constexpr int sustainPedalEnabled = ParameterId::sustainPedalEnabled;
constexpr int polyphonyMode = ParameterId::polyphonyMode;
constexpr int arpeMode = ParameterId::arpeMode;
constexpr int arpeRange = ParameterId::arpeRange;
constexpr int arpeRepeat = ParameterId::arpeRepeat;
constexpr int arpeShuffle = ParameterId::arpeShuffle;
constexpr int arpeGate = ParameterId::arpeGate;
constexpr int arpeRate = ParameterId::arpeRateRhythmicValue;
constexpr int arpeRateScale = ParameterId::arpeRateRhythmicScale;
constexpr int arpeChordMode = ParameterId::arpeChordMode;
constexpr int arpeHoldMode = ParameterId::arpeHoldMode;
constexpr int arpeLength = ParameterId::arpeLength;
constexpr int firstStepGate = ParameterId::arpeGateStep1;
constexpr int firstStepTie = ParameterId::arpeTieStep1;
constexpr int lastStepTie = ParameterId::arpeTieStep16;
} // namespace local

constexpr int zoneLearnParameter = ParameterId::zoneLearn;
} // namespace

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
        parameterManager.setValueFrom (indexOfCopy (editedLayer.load(), i), p);
    }
    else if (LayerParameterLayout::allCopies.contains (i))
    {
        const int L = getLayerOfParameter (i);
        const int j = i - indexOfCopy (L, 0);
        if (LayerParameterLayout::templateIndices.contains (j))
        {
            if (ParameterGroups::namedArpeggiator.contains (j))
                arpeModified[(size_t) L].exchange (1);
            else if (ParameterGroups::namedTimbre.contains (j))
                timbreModified[(size_t) L] = true;
            else if (ParameterGroups::layerSettings.contains (j))
                layerModified[(size_t) L] = true;

            layerParameterChanged (p, L, j);

            if (L == editedLayer.load())
                parameterManager.setValueFrom (j, p);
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
        if (auto* copy = parameterManager.getParameter (indexOfCopy (editedLayer.load(), i)))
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

void Tessaron::layerParameterChanged (Parameter* p, int L, int j)
{
    auto& filter = noteFilters[(size_t) L];
    auto& arpeggiator = arpeggiators[(size_t) L];

    switch (j)
    {
        case local::audioOutputNumber:
        {
            const juce::ScopedLock sl (routingLock);
            outputRouting[(size_t) L] = juce::jlimit (0, 10, p->getIntValue() - 1);
            return;
        }

        case local::midiChannel:
        {
            // A channel change releases held notes into the arpeggiator:
            // arpeggiator lock first, as the audio callback takes them.
            {
                const juce::ScopedLock al (arpeggiator.getLock());
                const juce::ScopedLock fl (filter.getLock());
                filter.setMidiChannel (p->getIntValue());
            }
            joinSyncGroupOfChannel (L);
            return;
        }

        case local::enabled:
        {
            const juce::ScopedLock al (arpeggiator.getLock());
            const juce::ScopedLock fl (filter.getLock());
            filter.setEnabled (p->getBoolValue());
            return;
        }

        case local::transpose: filter.setTranspose (p->getIntValue()); return;

        case local::zoneBeginning:
        {
            const int key = p->getIntValue();
            filter.setZoneLow (key);
            if (filter.getZoneHigh() < key)
                parameterManager.setIntValue (indexOfCopy (L, local::zoneEnd), key);
            return;
        }

        case local::zoneEnd:
        {
            const int key = p->getIntValue();
            filter.setZoneHigh (key);
            if (key < filter.getZoneLow())
                parameterManager.setIntValue (indexOfCopy (L, local::zoneBeginning), key);
            return;
        }

        case local::polyphonyVoices:
        case local::unisonoVoices:
        {
            const float value = p->getNormalisedValue();
            withEngine ([&] (SynthEngine& e) { e.setLayerParameter (L, j, value, false); });
            updateVoiceCount (L);
            return;
        }

        case local::vocalType:
        {
            const int type = p->getIntValue();
            withEngine ([&] (SynthEngine& e) { e.getLayer (L).vowelFilterInsert.setVocalType (type); });
            return;
        }

        case local::filterMode:
        {
            const int mode = p->getIntValue();
            withEngine ([&] (SynthEngine& e) {
                auto& layer = e.getLayer (L);
                if (layer.filterMode != mode)
                    layer.setFilterMode (mode);
            });
            return;
        }

        case local::velocityCurve: velocityCurves[(size_t) L].setCurve (p->getIntValue()); return;

        case local::sustainPedalEnabled:
            if (! p->getBoolValue())
            {
                {
                    const juce::ScopedLock sl (arpeggiator.getLock());
                    arpeggiator.setSustain (false);
                }
                withEngine ([&] (SynthEngine& e) { e.getLayer (L).setSustainPedal (false); });
            }
            return;

        case local::polyphonyMode:
        {
            const int mode = p->getIntValue();
            withEngine ([&] (SynthEngine& e) { e.getLayer (L).setPolyphonyMode (mode); });
            return;
        }

        case local::arpeGate: arpeggiator.setGateLength (p->getNormalisedValue()); return;

        default: break;
    }

    if (j >= local::firstVowel && j <= local::lastVowel)
    {
        const int vowel = p->getIntValue();
        withEngine ([&] (SynthEngine& e) { e.getLayer (L).vowelFilterInsert.setVowel (j - local::firstVowel, vowel); });
        return;
    }

    if (j >= local::arpeMode && j <= local::lastStepTie)
    {
        const juce::ScopedLock sl (arpeggiator.getLock());
        switch (j)
        {
            case local::arpeMode: arpeggiator.setMode (juce::jlimit (0, 6, p->getIntValue())); break;
            case local::arpeRange: arpeggiator.setRange (p->getIntValue()); break;
            case local::arpeRepeat: arpeggiator.setRepeat (p->getIntValue()); break;
            case local::arpeShuffle: arpeggiator.setShuffle (p->getFloatValue()); break;
            case local::arpeRate: arpeggiator.setRate (p->getIntValue()); break;
            case local::arpeRateScale: arpeggiator.setRateScale (p->getIntValue()); break;
            case local::arpeChordMode: arpeggiator.setChordMode (p->getBoolValue()); break;
            case local::arpeHoldMode: arpeggiator.setHoldMode (p->getIntValue()); break;
            case local::arpeLength: arpeggiator.setLength (p->getIntValue()); break;
            default:
                if (j < local::firstStepTie)
                    arpeggiator.setStepGate (j - local::firstStepGate, p->getBoolValue());
                else
                    arpeggiator.setStepTie (j - local::firstStepTie, p->getBoolValue());
                break;
        }
        return;
    }

    updateEngineParameter (L, j);
}

void Tessaron::updateVoiceCount (int L)
{
    const int count = parameterManager.getIntValue (indexOfCopy (L, local::polyphonyVoices))
                      * parameterManager.getIntValue (indexOfCopy (L, local::unisonoVoices));
    withEngine ([&] (SynthEngine& e) {
        auto& layer = e.getLayer (L);
        layer.setVoiceCount (juce::jlimit (1, 32, count));
        layer.updateUnisono();
    });
}

void Tessaron::joinSyncGroupOfChannel (int L)
{
    // The grouping only changes between two audio blocks.
    const juce::ScopedLock sl (audioLock);
    if (arpeggioSyncMode != 0)
        return;
    const int channel = juce::jlimit (0, 16, parameterManager.getIntValue (indexOfCopy (L, local::midiChannel)));
    arpeggiators[(size_t) L].setSyncGroup (&syncGroups[(size_t) channel]);
}

void Tessaron::globalParameterChanged (Parameter* p, int i)
{
    const auto toEngine = [this, p, i] {
        const float value = p->getNormalisedValue();
        withEngine ([&] (SynthEngine& e) { e.setGlobalParameter (i, value); });
    };

    using namespace ParameterGroups;
    if (i == ParameterId::masterVolume || i == ParameterId::presetName)
    {
        globalPresetModified = true;
        toEngine();
    }
    else if (i == ParameterId::arpeggioSyncMode)
    {
        setArpeggioSyncMode (p->getIntValue());
        globalPresetModified = true;
    }
    else if (i == ParameterId::fx1PresetName || reverb.contains (i))
    {
        reverbModified = true;
        toEngine();
    }
    else if (i == ParameterId::fx2PresetName || delay.contains (i))
    {
        delayModified = true;
        toEngine();
    }
    else if (returnStrips.contains (i) || i == ParameterId::fx1State || i == ParameterId::fx2State || chorus.contains (i))
    {
        globalPresetModified = true;
        toEngine();
    }
    else if (effectOutputs.contains (i))
    {
        const juce::ScopedLock sl (routingLock);
        outputRouting[(size_t) (numLayers + i - effectOutputs.first)] = juce::jlimit (0, 10, p->getIntValue() - 1);
    }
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
    else if (i == ParameterId::selectedLayer)
    {
        selectLayer (p->getIntValue() - 1);
        toEngine();
    }
    else if (i == ParameterId::testSound)
    {
        toEngine();
    }
    else if (i == ParameterId::pitchBend)
    {
        handlePitchBend (getEditedLayerChannel(), p->getFloatValue());
    }
    else if (i == ParameterId::modWheel)
    {
        handleModulationWheel (getEditedLayerChannel(), p->getNormalisedValue());
    }
    else if (i == zoneLearnParameter)
    {
        setZoneLearnMode (p->getIntValue());
    }
}

int Tessaron::getEditedLayerChannel() const
{
    return juce::jlimit (1, 16, noteFilters[(size_t) editedLayer.load()].getMidiChannel());
}

//==============================================================================
void Tessaron::selectLayer (int layer)
{
    if (layer < 0 || layer >= numLayers || layer == editedLayer.load())
        return;
    editedLayer = layer;
    parameterManager.setIntValue (zoneLearnParameter, 0);
    for (int j = LayerParameterLayout::templateIndices.first; j <= LayerParameterLayout::templateIndices.last; ++j)
        parameterManager.copyValue (j, indexOfCopy (layer, j));
}

void Tessaron::setZoneLearnMode (int mode)
{
    if (zoneLearnMode.exchange (mode) == mode)
        return;

    if (mode == 2)
    {
        const int layer = editedLayer.load();
        zoneLearnLastNoteMode = 0;
        zoneLearnLayer = layer;
        zoneLearnSavedLow = parameterManager.getIntValue (indexOfCopy (layer, local::zoneBeginning));
        zoneLearnSavedHigh = parameterManager.getIntValue (indexOfCopy (layer, local::zoneEnd));
    }
    else if (mode == 0 && zoneLearnLastNoteMode.load() != 1)
    {
        const int layer = zoneLearnLayer.load();
        parameterManager.setIntValue (indexOfCopy (layer, local::zoneBeginning), zoneLearnSavedLow.load());
        parameterManager.setIntValue (indexOfCopy (layer, local::zoneEnd), zoneLearnSavedHigh.load());
    }
}

void Tessaron::learnZoneNote (int key)
{
    const int mode = zoneLearnMode.load();
    zoneLearnLastNoteMode = mode;
    const int layer = zoneLearnLayer.load();
    const int low = indexOfCopy (layer, local::zoneBeginning);
    const int high = indexOfCopy (layer, local::zoneEnd);

    if (mode == 2)
    {
        parameterManager.setIntValue (low, key);
        parameterManager.setIntValue (zoneLearnParameter, 1);
    }
    else if (mode == 1)
    {
        const int first = parameterManager.getIntValue (low);
        parameterManager.setIntValue (low, juce::jmin (key, first));
        parameterManager.setIntValue (high, juce::jmax (key, first));
        parameterManager.setIntValue (zoneLearnParameter, 0);
    }
}

void Tessaron::setArpeggioSyncMode (int mode)
{
    const juce::ScopedLock sl (audioLock);
    if (mode == arpeggioSyncMode)
        return;
    arpeggioSyncMode = mode;

    for (int L = 0; L < numLayers; ++L)
    {
        auto& arpeggiator = arpeggiators[(size_t) L];
        if (mode == 0)
        {
            const int channel = juce::jlimit (0, 16, parameterManager.getIntValue (indexOfCopy (L, local::midiChannel)));
            arpeggiator.setSyncGroup (&syncGroups[(size_t) channel]);
        }
        else if (mode == 1)
            arpeggiator.setSyncGroup (&syncGroups[numSyncGroups - 1]);
        else if (mode == 2)
            arpeggiator.setSyncGroup (nullptr);
    }
}

//==============================================================================
float Tessaron::getModulatedValue (int layer, int local) const
{
    const float base = parameterManager.getNormalisedValue (indexOfCopy (layer, local));
    return matrices[(size_t) layer].getModulatedValue (local, base);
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
    auto& matrix = matrices[(size_t) layer];
    const bool applyToVoices = source == ParameterModulationMatrix::arpeGate || source == ParameterModulationMatrix::arpeTie;
    for (int n = 0; n < matrix.getNumSourceParameters (source); ++n)
    {
        const int j = matrix.getSourceParameter (source, n);
        if (j < 0)
            continue;
        const float value = getModulatedValue (layer, j);
        withEngine ([&] (SynthEngine& e) { e.setLayerParameter (layer, j, value, applyToVoices); });
    }
}

void Tessaron::updateEngineParameter (int layer, int local)
{
    if (layer < 0 || layer >= numLayers)
        return;
    const float value = getModulatedValue (layer, local);
    withEngine ([&] (SynthEngine& e) { e.setLayerParameter (layer, local, value, false); });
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
        timbreModified[(size_t) L] = true;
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
        withEngine ([&] (SynthEngine& e) { e.refreshVoiceParameter (L, a.parameterIndex); });
}

void Tessaron::assignChanged (ParameterModulationMatrix* matrix, const ParameterModulationMatrix::Assign& before,
                              const ParameterModulationMatrix::Assign& after)
{
    const int L = getMatrixLayer (matrix);
    if (L < 0)
        return;
    timbreModified[(size_t) L] = true;
    if (before.source != -1 && before.parameterIndex != -1)
        updateEngineParameter (L, before.parameterIndex);
    if (after.source != -1 && after.parameterIndex != -1 && after.parameterIndex != before.parameterIndex)
        updateEngineParameter (L, after.parameterIndex);
    if (before.source != -1 && before.parameterIndex != -1
        && (before.source == ParameterModulationMatrix::velocity || before.source == ParameterModulationMatrix::pitch)
        && ! matrix->hasNoteModulation (before.parameterIndex))
        withEngine ([&] (SynthEngine& e) { e.refreshVoiceParameter (L, before.parameterIndex); });
}

void Tessaron::pitchScaleChanged (ParameterModulationMatrix* matrix, int)
{
    const int L = getMatrixLayer (matrix);
    if (L >= 0)
        timbreModified[(size_t) L] = true;
}
