#include "engine/LayerSettingLaw.h"

#include "dsp/EngineUnits.h"
#include "engine/LawRows.h"
#include "engine/LayerVoiceParams.h"
#include "engine/SynthLayer.h"
#include "engine/SynthVoice.h"
#include "engine/LayerPathSwitches.h"
#include "parameters/ParameterIds.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <type_traits>

namespace
{
using EngineUnits::isOn;
using EngineUnits::roundIndex;

using EngineUnits::choiceOf;
using EngineUnits::reversedChoiceOf;
using EngineUnits::same;

// The conversions of a normalised value y.
int32_t flag (float y) { return isOn (y) ? 1 : 0; }
float octaves (float y) { return (float) (roundIndex (3.0f * y) * 12); } // semitones: 0, 12, 24, 36
float bendVcoRange (float y) { return 12.0f * y; } // semitones
float bendVcfRange (float y) { return 24.0f * y; } // semitones
// The wheel's vibrato depth rises gently at first.
float wheelVcoDepth (float y) { return (y + 1.0f) * 0.5f * y * y; }
float balanceOf (float y) { return 2.0f * y; } // 0..2, 1 the centre
float muteFactor (float y) { return isOn (y) ? 0.0f : 1.0f; }

// The value stored in the voices' shared record.
template <auto field, auto law>
void toRecord (SynthLayer& layer, float y, bool)
{
    using Field = std::remove_reference_t<decltype (layer.params.*field)>;
    layer.params.*field = (Field) law (y);
}
// The value handed to a setter of the layer, or of one of its parts.
template <auto set, auto law>
void toLayer (SynthLayer& layer, float y, bool)
{
    (layer.*set) (law (y));
}
template <auto part, auto set, auto law>
void toPart (SynthLayer& layer, float y, bool)
{
    ((layer.*part).*set) (law (y));
}
// The value stored in a field of one of the layer's parts.
template <auto part, auto field, auto law>
void toPartField (SynthLayer& layer, float y, bool)
{
    (layer.*part).*field = law (y);
}

// Settings that touch more than one place.
void monoMode (SynthLayer& layer, float y, bool)
{
    layer.allocator.monoMode = isOn (y);
    layer.allocator.updateUnisono();
}

void unisonVoices (SynthLayer& layer, float y, bool)
{
    layer.allocator.unisonCount = roundIndex (15.0f * y) + 1;
    layer.allocator.updateUnisono();
}

// Switching sync starts every voice's oscillators from new random phases.
void syncMode (SynthLayer& layer, float y, bool)
{
    layer.params.vcoSyncMode = (uint8_t) flag (y);
    for (int i = 0; i < SynthLayer::numVoices; ++i)
        layer.getVoice (i).randomizePhases();
}

void subWave (SynthLayer& layer, float y, bool)
{
    for (int i = 0; i < SynthLayer::numVoices; ++i)
        layer.getVoice (i).setSubWave (roundIndex (4.0f * y));
}

// The keyboard follow is centred two octaves up.
void keyboardFollow (SynthLayer& layer, float y, bool)
{
    layer.params.vcfKeyboard = y;
    layer.params.vcfKeyboardCentre = 24.0f * y;
}

void insertChoice (SynthLayer& layer, float y, bool) { layer.inserts.select (choiceOf<LayerInsertRack::numChoices - 1> (y)); }

// A switch whose every value changes the path: sync restarts the
// oscillators' phases, and the filter type and VCA source are each a path of their own.
bool everyValueSwitches (const SynthLayer&, float) { return true; }

// The strip's switches change what is heard only where their stage runs: the
// EQ's place and the compressor's ratio while those are on.
bool eqSwitches (const SynthLayer& layer, float y) { return isOn (y) != layer.strip.equaliser.isEnabled(); }
bool eqPlaceSwitches (const SynthLayer& layer, float y)
{
    return layer.strip.equaliser.isEnabled() && isOn (y) != layer.strip.eqPreComp;
}
bool compressionSwitches (const SynthLayer& layer, float y) { return isOn (y) != layer.strip.compressor.isEnabled(); }
bool ratioSwitches (const SynthLayer& layer, float y)
{
    return layer.strip.compressor.isEnabled() && choiceOf<2> (y) != layer.strip.compressor.getRatioMode();
}

// Sound Quality 0 Normal, 1 High: the voices' filters run another algorithm.
uint8_t normalQualityOf (float y) { return isOn (y) ? 0 : 1; }
bool qualitySwitches (const SynthLayer& layer, float y) { return normalQualityOf (y) != layer.params.normalQuality; }

void highPassFrequency (SynthLayer& layer, float y, bool applyToVoices)
{
    const float h = y * 0.5f;
    layer.strip.hpfTarget = h * h + 0.001f;
    if (applyToVoices)
        layer.strip.hpfCoefficient = layer.strip.hpfTarget;
}

using namespace ParameterId;
using P = LayerVoiceParams;
using A = LayerVoiceAllocator;
using S = LayerChannelStrip;
using L = SynthLayer;

constexpr LayerSettingLaw rows[] = {
    { polyphonyMonoMode, monoMode },
    { portamentoTime, toLayer<&L::setPortamentoTime, same> },
    { portamentoMode, toRecord<&P::portamentoMode, choiceOf<2>> },
    { unisonoVoices, unisonVoices },
    { unisonoTuneSpread, toPart<&L::allocator, &A::setUnisonoTuneSpread, same> },
    { unisonoPanSpread, toPart<&L::allocator, &A::setUnisonoPanSpread, same> },
    { unisonoCutoffSpread, toPart<&L::allocator, &A::setUnisonoCutoffSpread, same> },
    { insertEffect, insertChoice },

    { vcoModulationSource, toRecord<&P::vcoModulationSource, reversedChoiceOf<3>> },
    { vcoTracking, toRecord<&P::vcoTracking, flag> },
    { vcoRange, toRecord<&P::vcoRange, octaves> },
    { vcoRangeFilterAffect, toRecord<&P::vcoRangeFilterAffect, flag> },
    { vcoSyncMode, syncMode, {}, everyValueSwitches },
    { vcoPulseModulationSource, toRecord<&P::vcoPulseModulationSource, reversedChoiceOf<3>> },
    { mixerSubWave, subWave },
    { mixerNoiseType, toRecord<&P::noiseType, reversedChoiceOf<2>> },
    { mixerSqrEnv, toRecord<&P::sqrEnv, flag> },
    { mixerSawEnv, toRecord<&P::sawEnv, flag> },
    { mixerSubEnv, toRecord<&P::subEnv, flag> },
    { mixerNoiseEnv, toRecord<&P::noiseEnv, flag> },
    { superSaw, toLayer<&L::setSuperSaw, isOn> },
    { superSawDetune, toLayer<&L::setSuperSawDetune, same> },
    { superSawAmount, toLayer<&L::setSuperSawAmount, same> },
    { filterType, toLayer<&L::setFilterType, choiceOf<2>>, {}, everyValueSwitches },
    { vcfKeyboard, keyboardFollow },
    { hpfFrequency, highPassFrequency },
    { benderVco, toRecord<&P::benderVco, bendVcoRange> },
    { benderVcf, toRecord<&P::benderVcf, bendVcfRange> },
    { modulationVco, toRecord<&P::modulationVco, wheelVcoDepth> },
    { modulationVcf, toRecord<&P::modulationVcf, same> },
    { vcaSource, toRecord<&P::vcaSource, reversedChoiceOf<3>>, {}, everyValueSwitches },
    { env1Polarity, toRecord<&P::env1Polarity, flag> },
    { env1TriggerSource, toRecord<&P::env1TriggerSource, reversedChoiceOf<3>> },
    { env2Polarity, toRecord<&P::env2Polarity, flag> },
    { env2TriggerSource, toRecord<&P::env2TriggerSource, reversedChoiceOf<3>> },
    { lfo1Waveform, toRecord<&P::lfo1Waveform, choiceOf<5>> },
    { lfo1Reset, toRecord<&P::lfo1Reset, choiceOf<3>> },
    { lfo1Sync, toLayer<&L::setLfo1Sync, isOn> },
    { lfo1Mono, toLayer<&L::setLfo1Mono, isOn> },
    { lfo1KeyboardTrack, toLayer<&L::setLfo1KeyboardTrack, isOn> },
    { lfo1Rate, toLayer<&L::setLfo1Rate, same> },
    { lfo1NoteRate, toLayer<&L::setLfo1NoteRate, choiceOf<10>> },
    { lfo2Waveform, toRecord<&P::lfo2Waveform, choiceOf<5>> },
    { lfo2Reset, toRecord<&P::lfo2Reset, choiceOf<3>> },
    { lfo2Sync, toLayer<&L::setLfo2Sync, isOn> },
    { lfo2Mono, toLayer<&L::setLfo2Mono, isOn> },
    { lfo2KeyboardTrack, toLayer<&L::setLfo2KeyboardTrack, isOn> },
    { lfo2Rate, toLayer<&L::setLfo2Rate, same> },
    { lfo2NoteRate, toLayer<&L::setLfo2NoteRate, choiceOf<10>> },

    { fineTune, toLayer<&L::setFineTune, same> },
    { paning, toPartField<&L::strip, &S::balance, balanceOf> },
    { volume, toPartField<&L::strip, &S::volume, same> },
    { mute, toPartField<&L::strip, &S::muteGain, muteFactor> },
    { compression, toPart<&L::strip, &S::setCompressionEnabled, isOn>, {}, compressionSwitches },
    { compressionAttack, toPart<&L::strip, &S::setCompressionAttack, choiceOf<2>> },
    { compressionRatio, toPart<&L::strip, &S::setCompressionRatio, choiceOf<2>>, {}, ratioSwitches },
    { compressionThreshold, toPart<&L::strip, &S::setCompressionThreshold, same> },
    { eq, toPart<&L::strip, &S::setEqEnabled, isOn>, {}, eqSwitches },
    { eqPreComp, toPart<&L::strip, &S::setEqPreComp, isOn>, {}, eqPlaceSwitches },
    { eqLow, toPart<&L::strip, &S::setEqLow, same> },
    { eqMid, toPart<&L::strip, &S::setEqMid, same> },
    { eqMidFrq, toPart<&L::strip, &S::setEqMidFrequency, EngineUnits::midFrequency> },
    { eqHi, toPart<&L::strip, &S::setEqHigh, same> },

    // The engine's one Sound Quality reaches every layer's voices here.
    { soundQuality, toRecord<&P::normalQuality, normalQualityOf>, {}, qualitySwitches },
};

// The rows with the dip each setting is declared to wait for.
constexpr auto table = [] {
    std::array<LayerSettingLaw, std::size (rows)> withDips {};
    for (size_t r = 0; r < std::size (rows); ++r)
    {
        withDips[r] = rows[r];
        withDips[r].dip = switchDipOf (rows[r].id);
    }
    return withDips;
}();

} // namespace

static_assert (
    [] {
        int32_t voiceSwitches = 0, stripSwitches = 0;
        for (const auto& row : table)
        {
            voiceSwitches += row.dip == SwitchDip::voices ? 1 : 0;
            stripSwitches += row.dip == SwitchDip::strip ? 1 : 0;
        }
        return voiceSwitches <= LayerPathSwitches::maxHeld && stripSwitches <= LayerPathSwitches::maxHeld;
    }(),
    "every path switch has a place to wait in");
// The rows that switch a layer's path are those that tell whether a value
// changes the sound, and Filter Mode (SynthLayer::setFilterMode): a layer
// switch declared without such a row would never wait, and one left out of
// the list would land at once.
constexpr auto layerSwitches = [] {
    constexpr size_t count = 1 + (size_t) std::count_if (std::begin (table), std::end (table), [] (const auto& row) {
                                 return row.changesSound != nullptr;
                             });
    std::array<int32_t, count> ids { ParameterId::filterMode };
    size_t i = 1;
    for (const auto& row : table)
        if (row.changesSound != nullptr)
            ids[i++] = row.id;
    return ids;
}();
static_assert (
    [] {
        const auto layerDip = [] (SwitchDip d) { return d == SwitchDip::voices || d == SwitchDip::strip; };
        for (const int32_t id : layerSwitches)
            if (! layerDip (switchDipOf (id)))
                return false;
        for (const auto& s : switchingSettings)
            if (layerDip (s.dip) && std::find (layerSwitches.begin(), layerSwitches.end(), s.id) == layerSwitches.end())
                return false;
        return true;
    }(),
    "every switch of a layer's path is both declared and a row here");

const LayerSettingLaw* LayerSettingLaw::find (int32_t id) noexcept { return LawRows<table>::find (id); }
