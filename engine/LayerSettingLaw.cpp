#include "engine/LayerSettingLaw.h"

#include "dsp/EngineUnits.h"
#include "engine/LayerVoiceParams.h"
#include "engine/SynthLayer.h"
#include "engine/SynthVoice.h"
#include "parameters/ParameterIds.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace
{
using EngineUnits::isOn;
using EngineUnits::roundIndex;

// The conversions of a normalised value y.
float same (float y) { return y; }
int32_t flag (float y) { return isOn (y) ? 1 : 0; }
// One of N + 1 choices spread evenly over the knob.
template <int N>
int32_t choice (float y)
{
    return roundIndex ((float) N * y);
}
// One of N + 1 choices listed the other way round on the knob.
template <int N>
int32_t reversedChoice (float y)
{
    return N - roundIndex ((float) N * y);
}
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
// The value handed to a setter of the layer, its allocator or its strip.
template <auto set, auto law>
void toLayer (SynthLayer& layer, float y, bool)
{
    (layer.*set) (law (y));
}
template <auto set, auto law>
void toAllocator (SynthLayer& layer, float y, bool)
{
    (layer.allocator.*set) (law (y));
}
template <auto set, auto law>
void toStrip (SynthLayer& layer, float y, bool)
{
    (layer.strip.*set) (law (y));
}
template <auto field, auto law>
void toStripField (SynthLayer& layer, float y, bool)
{
    layer.strip.*field = law (y);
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

void insertChoice (SynthLayer& layer, float y, bool) { layer.inserts.select (roundIndex (8.0f * y)); }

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

constexpr LayerSettingLaw table[] = {
    { polyphonyMonoMode, monoMode },
    { portamentoTime, toLayer<&L::setPortamentoTime, same> },
    { portamentoMode, toRecord<&P::portamentoMode, choice<2>> },
    { unisonoVoices, unisonVoices },
    { unisonoTuneSpread, toAllocator<&A::setUnisonoTuneSpread, same> },
    { unisonoPanSpread, toAllocator<&A::setUnisonoPanSpread, same> },
    { unisonoCutoffSpread, toAllocator<&A::setUnisonoCutoffSpread, same> },
    { insertEffect, insertChoice },

    { vcoModulationSource, toRecord<&P::vcoModulationSource, reversedChoice<3>> },
    { vcoTracking, toRecord<&P::vcoTracking, flag> },
    { vcoRange, toRecord<&P::vcoRange, octaves> },
    { vcoRangeFilterAffect, toRecord<&P::vcoRangeFilterAffect, flag> },
    { vcoSyncMode, syncMode },
    { vcoPulseModulationSource, toRecord<&P::vcoPulseModulationSource, reversedChoice<3>> },
    { mixerSubWave, subWave },
    { mixerNoiseType, toRecord<&P::noiseType, reversedChoice<2>> },
    { mixerSqrEnv, toRecord<&P::sqrEnv, flag> },
    { mixerSawEnv, toRecord<&P::sawEnv, flag> },
    { mixerSubEnv, toRecord<&P::subEnv, flag> },
    { mixerNoiseEnv, toRecord<&P::noiseEnv, flag> },
    { superSaw, toLayer<&L::setSuperSaw, isOn> },
    { superSawDetune, toLayer<&L::setSuperSawDetune, same> },
    { superSawAmount, toLayer<&L::setSuperSawAmount, same> },
    { filterType, toLayer<&L::setFilterType, choice<2>> },
    { vcfKeyboard, keyboardFollow },
    { hpfFrequency, highPassFrequency },
    { benderVco, toRecord<&P::benderVco, bendVcoRange> },
    { benderVcf, toRecord<&P::benderVcf, bendVcfRange> },
    { modulationVco, toRecord<&P::modulationVco, wheelVcoDepth> },
    { modulationVcf, toRecord<&P::modulationVcf, same> },
    { vcaSource, toRecord<&P::vcaSource, reversedChoice<3>> },
    { env1Polarity, toRecord<&P::env1Polarity, flag> },
    { env1TriggerSource, toRecord<&P::env1TriggerSource, reversedChoice<3>> },
    { env2Polarity, toRecord<&P::env2Polarity, flag> },
    { env2TriggerSource, toRecord<&P::env2TriggerSource, reversedChoice<3>> },
    { lfo1Waveform, toRecord<&P::lfo1Waveform, choice<5>> },
    { lfo1Reset, toRecord<&P::lfo1Reset, choice<3>> },
    { lfo1Sync, toLayer<&L::setLfo1Sync, isOn> },
    { lfo1Mono, toLayer<&L::setLfo1Mono, isOn> },
    { lfo1KeyboardTrack, toLayer<&L::setLfo1KeyboardTrack, isOn> },
    { lfo1Rate, toLayer<&L::setLfo1Rate, same> },
    { lfo1NoteRate, toLayer<&L::setLfo1NoteRate, choice<10>> },
    { lfo2Waveform, toRecord<&P::lfo2Waveform, choice<5>> },
    { lfo2Reset, toRecord<&P::lfo2Reset, choice<3>> },
    { lfo2Sync, toLayer<&L::setLfo2Sync, isOn> },
    { lfo2Mono, toLayer<&L::setLfo2Mono, isOn> },
    { lfo2KeyboardTrack, toLayer<&L::setLfo2KeyboardTrack, isOn> },
    { lfo2Rate, toLayer<&L::setLfo2Rate, same> },
    { lfo2NoteRate, toLayer<&L::setLfo2NoteRate, choice<10>> },

    { fineTune, toLayer<&L::setFineTune, same> },
    { paning, toStripField<&S::balance, balanceOf> },
    { volume, toStripField<&S::volume, same> },
    { mute, toStripField<&S::muteGain, muteFactor> },
    { compression, toStrip<&S::setCompressionEnabled, isOn> },
    { compressionAttack, toStrip<&S::setCompressionAttack, choice<2>> },
    { compressionRatio, toStrip<&S::setCompressionRatio, choice<2>> },
    { compressionThreshold, toStrip<&S::setCompressionThreshold, same> },
    { eq, toStrip<&S::setEqEnabled, isOn> },
    { eqPreComp, toStrip<&S::setEqPreComp, isOn> },
    { eqLow, toStrip<&S::setEqLow, same> },
    { eqMid, toStrip<&S::setEqMid, same> },
    { eqMidFrq, toStrip<&S::setEqMidFrequency, EngineUnits::midFrequency> },
    { eqHi, toStrip<&S::setEqHigh, same> },
};

// The row of each id (-1 for none), so that a burst of changes finds its rows
// without a walk through the table each.
constexpr int32_t idCount = [] {
    int32_t top = 0;
    for (const auto& row : table)
        top = std::max (top, row.id + 1);
    return top;
}();
constexpr auto rowOfId = [] {
    std::array<int8_t, (size_t) idCount> rows {};
    rows.fill (-1);
    for (size_t r = 0; r < std::size (table); ++r)
        rows[(size_t) table[r].id] = (int8_t) r;
    return rows;
}();
static_assert (
    [] {
        for (size_t r = 0; r < std::size (table); ++r)
            if (rowOfId[(size_t) table[r].id] != (int8_t) r)
                return false;
        return true;
    }(),
    "each setting has one row");
static_assert (std::size (table) < 128, "the rows are numbered in a byte");
} // namespace

const LayerSettingLaw* LayerSettingLaw::find (int32_t id) noexcept
{
    if (id < 0 || id >= idCount || rowOfId[(size_t) id] < 0)
        return nullptr;
    return &table[(size_t) rowOfId[(size_t) id]];
}
