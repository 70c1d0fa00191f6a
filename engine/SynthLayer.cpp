#include "engine/SynthLayer.h"
#include "engine/VoiceGroup.h"

#include "dsp/EngineUnits.h"
#include "engine/LayerSettingLaw.h"
#include "engine/LayerVoiceParams.h"
#include "engine/MixKernels.h"
#include "engine/SynthVoice.h"
#include "engine/VoiceParameterLaw.h"
#include "parameters/ParameterIds.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

using namespace EngineUnits;

namespace
{
constexpr float pi = 3.1415927f;

// The layer-local random source for the fixed per-voice detune; seeded the same
// in every layer so that renders repeat exactly.
AudioRandom makeDetuneRandom() { return AudioRandom (0x2545F491u, 0x9E3779B9u); }
} // namespace

//==============================================================================
SynthLayer::SynthLayer (const EngineTables& engineTables, LayerVoiceParams& voiceParams)
    : tables (engineTables), params (voiceParams)
{
    context.setSampleRate (44100.0);
    lfo1Clock.setTempo (tempo);
    lfo2Clock.setTempo (tempo);
    lfo1Clock.setStepsPerBeat (lfo1CyclesPerBeat);
    lfo2Clock.setStepsPerBeat (lfo2CyclesPerBeat);

    auto detune = makeDetuneRandom();
    for (size_t i = 0; i < voices.size(); ++i)
    {
        voices[i] = std::make_unique<SynthVoice> (tables, params, (uint32_t) i + 1, laneWorkspace);
        voices[i]->randomDetune = (float) detune.nextBelow (100) * 0.001f;
    }

    allocator.voiceCount = numVoices;
    allocator.unisonCount = 1;
    allocator.monoMode = false;
    allocator.setUnisonoCutoffSpread (1.0f);
    setFilterMode (1);
    prepare (44100.0f, maxRenderBlock);
    inserts.select (0);
}

SynthLayer::~SynthLayer() = default;

//==============================================================================
void SynthLayer::setFilterMode (int32_t mode)
{
    static_assert (switchDipOf (ParameterId::filterMode) == SwitchDip::voices, "Filter Mode waits for the voices' dip");
    filterMode = mode;
    // The mode changes the filter's gains around a state built under the old
    // ones: sounding voices would step, so they dip while it changes.
    pathSwitches.holdFilterMode (*this);
}

void SynthLayer::applySetting (const LayerSettingLaw& law, float y, bool applyToVoices)
{
    auto* switches = law.dip == SwitchDip::voices ? &pathSwitches : law.dip == SwitchDip::strip ? &stripSwitches : nullptr;
    if (switches == nullptr || ! switches->hold (*this, law, y))
        law.apply (*this, y, applyToVoices);
}

void SynthLayer::applyFilterMode()
{
    const bool sh101 = filterMode == 0;
    for (auto& voice : voices)
    {
        voice->filterModeSh101 = sh101 ? 1 : 0;
        voice->filterInputGain = sh101 ? 0.56f : 1.0f;
        voice->filterOutputGain = sh101 ? 1.77827f : 1.0f;
    }
}

void SynthLayer::startNote (int32_t key, float velocity)
{
    if (allocator.startNote (key, velocity))
        layerActive = true;
}

void SynthLayer::setPitchBend (float value) { params.pitchBend = value; }

void SynthLayer::setModulationWheel (float value) { params.modulationWheel = value; }

//==============================================================================
// LFO rates, tempo sync, prepare and clear.

namespace
{
// Each voice's running state of LFO 1 and LFO 2, so that what the two LFOs
// share is written once.
struct VoiceLfoState
{
    float SynthVoice::*phase;
    float SynthVoice::*randomValue;
    float SynthVoice::*increment;
};

constexpr VoiceLfoState voiceLfoState[2] = {
    { &SynthVoice::lfo1Phase, &SynthVoice::lfo1RandomValue, &SynthVoice::lfo1Increment },
    { &SynthVoice::lfo2Phase, &SynthVoice::lfo2RandomValue, &SynthVoice::lfo2Increment },
};
} // namespace

void SynthLayer::pushLfoIncrement (int lfo, double increment)
{
    const auto lane = voiceLfoState[lfo - 1].increment;
    for (auto& voice : voices)
        (*voice).*lane = (float) increment;
}

void SynthLayer::alignMonoLfo (int lfo)
{
    const auto& state = voiceLfoState[lfo - 1];
    const auto& source = *voices[(size_t) allocator.monoLfoVoice];
    const float phase = source.*state.phase, value = source.*state.randomValue, increment = source.*state.increment;
    for (auto& voice : voices)
    {
        (*voice).*state.phase = phase;
        (*voice).*state.randomValue = value;
        (*voice).*state.increment = increment;
    }
}

void SynthLayer::applyLfoRate (int lfo)
{
    const bool first = lfo == 1;
    const float x = first ? params.lfo1RateSetting : params.lfo2RateSetting;
    const bool keyTrack = (first ? params.lfo1KeyboardTrack : params.lfo2KeyboardTrack) != 0;
    const float f = keyTrack ? layerLfoKeyRatio (x) : layerLfoRate (x);
    (first ? params.lfo1Frequency : params.lfo2Frequency) = f;
    const double increment = twoPi / ((1.0 / (double) f) * context.sampleRate);
    pushLfoIncrement (lfo, increment);
}

void SynthLayer::applyLfoSync (int lfo)
{
    const bool first = lfo == 1;
    if (! (first ? lfo1Sync : lfo2Sync))
    {
        applyLfoRate (lfo);
        return;
    }
    const double f = tempo * 0.016666666666666666 * (first ? lfo1CyclesPerBeat : lfo2CyclesPerBeat);
    (first ? params.lfo1Frequency : params.lfo2Frequency) = (float) f;
    const double increment = twoPi / ((1.0 / f) * context.sampleRate) + guardDouble;
    pushLfoIncrement (lfo, increment);
}

void SynthLayer::setLfo1Rate (float x)
{
    params.lfo1RateSetting = x;
    if (! lfo1Sync)
        applyLfoRate (1);
}

void SynthLayer::setLfo2Rate (float x)
{
    params.lfo2RateSetting = x;
    if (! lfo2Sync)
        applyLfoRate (2);
}

void SynthLayer::setLfo1Sync (bool on)
{
    lfo1Sync = on;
    params.lfo1Sync = on ? 1 : 0;
    applyLfoSync (1);
}

void SynthLayer::setLfo2Sync (bool on)
{
    lfo2Sync = on;
    params.lfo2Sync = on ? 1 : 0;
    applyLfoSync (2);
}

void SynthLayer::setLfo1NoteRate (int32_t index)
{
    lfo1CyclesPerBeat = noteRateCyclesPerBeat (index);
    setLfo1Sync (lfo1Sync);
    setLfo2Sync (lfo2Sync);
    lfo1Clock.setStepsPerBeat (lfo1CyclesPerBeat);
}

void SynthLayer::setLfo2NoteRate (int32_t index)
{
    lfo2CyclesPerBeat = noteRateCyclesPerBeat (index);
    setLfo1Sync (lfo1Sync);
    setLfo2Sync (lfo2Sync);
    lfo2Clock.setStepsPerBeat (lfo2CyclesPerBeat);
}

void SynthLayer::setLfo1KeyboardTrack (bool on)
{
    params.lfo1KeyboardTrack = on ? 1 : 0;
    if (! lfo1Sync)
        setLfo1Rate (params.lfo1RateSetting);
}

void SynthLayer::setLfo2KeyboardTrack (bool on)
{
    params.lfo2KeyboardTrack = on ? 1 : 0;
    if (! lfo2Sync)
        setLfo2Rate (params.lfo2RateSetting);
}

void SynthLayer::setLfo1Mono (bool on)
{
    params.lfo1Mono = on ? 1 : 0;
    if (on)
        alignMonoLfo (1);
}

void SynthLayer::setLfo2Mono (bool on)
{
    params.lfo2Mono = on ? 1 : 0;
    if (on)
        alignMonoLfo (2);
}

void SynthLayer::setTempo (double bpm)
{
    tempo = bpm;
    setLfo1Sync (lfo1Sync);
    setLfo2Sync (lfo2Sync);
    lfo1Clock.setTempo (bpm);
    lfo2Clock.setTempo (bpm);
}

void SynthLayer::setHostPosition (double quarterNotes)
{
    lfo1Clock.setPosition (quarterNotes);
    lfo2Clock.setPosition (quarterNotes);
}

void SynthLayer::prepare (float sampleRate, int32_t newBlockSize)
{
    for (auto* clock : { &lfo1Clock, &lfo2Clock })
    {
        clock->setSampleRate ((double) sampleRate);
        if (! clock->isRunning())
            clock->start (0.0);
    }

    blockSize = std::max (newBlockSize, (int32_t) 1);
    context.setSampleRate ((double) sampleRate);
    strip.prepare (context);
    // The engine hands over at most 4096 samples per call, but a host may
    // announce a larger block; the scratch covers both. Kept while its size
    // holds, so preparing again neither reallocates nor fills fresh pages.
    const auto scratchSize = (size_t) std::max (blockSize, (int32_t) maxRenderBlock);
    scratchLeft.reset (scratchSize);
    scratchRight.reset (scratchSize);
    scratchUsed = 0;
    laneScratch.reset (scratchSize * 16);

    setPortamentoTime (portamentoTime);
    allocator.resetNotes();

    for (auto& voice : voices)
        voice->setSampleRate (context.sampleRateF);

    // Everything else derived from the rate follows it as well: the LFO
    // increments, the envelope rates (their tables were just rewritten for the
    // rate) and the rate-dependent insert settings.
    applyLfoSync (1);
    applyLfoSync (2);
    for (const auto& [id, x] : { std::pair { ParameterId::env1Attack, params.env1Attack },
                                 { ParameterId::env1Decay, params.env1Decay },
                                 { ParameterId::env1Release, params.env1Release },
                                 { ParameterId::env2Attack, params.env2Attack },
                                 { ParameterId::env2Decay, params.env2Decay },
                                 { ParameterId::env2Release, params.env2Release } })
        setVoiceParameter (id, x, false);
    inserts.prepare (context.sampleRateF);
    for (auto* switches : { &pathSwitches, &stripSwitches })
    {
        switches->prepare ((double) sampleRate);
        switches->finish (*this);
    }
}

void SynthLayer::clear()
{
    inserts.finishSwitch();
    pathSwitches.finish (*this);
    stripSwitches.finish (*this);
    scratchLeft.zeroFirst (scratchUsed);
    scratchRight.zeroFirst (scratchUsed);
    scratchUsed = 0;
    strip.clear();
    allocator.resetNotes();
}

//==============================================================================
// Voice parameters.

void SynthLayer::setFineTune (float x)
{
    for (auto& voice : voices)
        voice->fineTune = 4.0f * x - 2.0f;
}

void SynthLayer::setPortamentoTime (float x)
{
    portamentoTime = x;
    const float coefficient = portamentoCoefficient (x, context.rateScale);
    for (auto& voice : voices)
        voice->portamentoCoefficient = coefficient;
}

void SynthLayer::setSuperSawDetune (float x)
{
    const float d = 3.0f * x * x * x + 0.001f;
    params.superSawDetune = d;
    const float a = (float) std::pow (2.0, (double) d * 0.25 * 0.083333336);
    const float r = (float) (1.0 / std::pow (2.0, (double) d * 0.083333336));
    // Pairs symmetric around the note: 2^(k d / 48) for k = -4..-1, 1..4.
    float ratio = r;
    int slot = 0;
    for (int k = 0; k < 9; ++k)
    {
        if (k != 4)
            params.superSawRatios[(size_t) slot++] = ratio;
        ratio *= a;
    }
}

void SynthLayer::setSuperSawAmount (float x)
{
    params.superSawAmount = x;
    const float s = 2.0f * x;
    const float g1 = std::min (s, 1.0f);
    const float g2 = std::min (std::max (s - 0.25f, 0.0f), 1.0f);
    const float g3 = std::min (std::max (s - 0.5f, 0.0f), 1.0f);
    const float g4 = std::min (std::max (s - 0.75f, 0.0f), 1.0f);
    const float gains[8] = { g4, g3, g2, g1, g1, g2, g3, g4 };
    for (size_t i = 0; i < 8; ++i)
        params.superSawGains[i] = gains[i];
    if (params.superSaw)
        params.superSawNorm = 1.0f / (3.0f * x + 1.0f);
}

void SynthLayer::setSuperSaw (bool on)
{
    params.superSaw = on ? 1 : 0;
    params.superSawNorm = on ? 1.0f / (3.0f * params.superSawAmount + 1.0f) : 1.0f;
}

void SynthLayer::setFilterType (int32_t enumIndex)
{
    const int32_t stored = 2 - enumIndex;
    if (stored == params.filterType)
        return;
    params.filterType = stored;
    for (auto& voice : voices)
        voice->clearFilterState();
}

bool SynthLayer::setVoiceParameter (int32_t id, float x, bool applyToVoices)
{
    const auto* law = VoiceParameterLaw::find (id);
    if (law == nullptr || law->record == nullptr)
        return false;
    const float stored = law->plain (x);
    params.*law->record = stored;
    const bool pushed = law->effective != VoiceParameterLaw::Effective::none;
    const bool jumps = applyToVoices && law->jump.exists();
    if (! pushed && ! jumps)
        return true;
    auto& first = *voices.front();
    const auto jumpPlace = jumps ? law->jump.placeIn (first) : VoiceField::Place {};
    if (! pushed)
    {
        for (auto& voice : voices)
            jumpPlace.in (*voice) = stored;
        return true;
    }
    // Most voices carry the same offset (the neutral one): the value worked
    // out for one offset is the value for every voice with those same bits.
    const auto offsetPlace = law->noteOffset.placeIn (first);
    const auto effectivePlace = law->effectiveValue.placeIn (first);
    uint64_t lastOffset = ~uint64_t {}; // no float's bits
    float lastValue = stored;
    const auto effectiveOf = [&] (SynthVoice& v) {
        const float m = offsetPlace.in (v);
        if (std::bit_cast<uint32_t> (m) != lastOffset)
        {
            lastOffset = std::bit_cast<uint32_t> (m);
            lastValue = law->effectiveFor (stored, m, modulationCeiling, tables);
        }
        return lastValue;
    };
    // Whether the voices jump is the same for all of them, so it is asked once.
    if (jumps)
        for (auto& voice : voices)
            jumpPlace.in (*voice) = effectivePlace.in (*voice) = effectiveOf (*voice);
    else
        for (auto& voice : voices)
            effectivePlace.in (*voice) = effectiveOf (*voice);
    return true;
}

void SynthLayer::applyNoteModulation (int32_t local, float value)
{
    if (allocator.legato || allocator.lastNoteVoices.isEmpty())
        return;
    const auto* law = VoiceParameterLaw::find (local);
    if (law == nullptr || ! law->noteOffset.exists())
        return;
    const float offset = law->offsetScale * value;
    for (int n = 0; n < allocator.lastNoteVoices.size(); ++n)
    {
        auto& v = *voices[(size_t) allocator.lastNoteVoices[n]];
        law->noteOffset.in (v) = offset;
        if (law->effective != VoiceParameterLaw::Effective::none)
            law->effectiveValue.in (v) = law->effectiveFor (params.*law->record, offset, modulationCeiling, tables);
    }
}

void SynthLayer::refreshVoiceParameter (int32_t local)
{
    const auto* law = VoiceParameterLaw::find (local);
    if (law == nullptr || ! law->noteOffset.exists())
        return;
    for (auto& voice : voices)
    {
        auto& v = *voice;
        law->noteOffset.in (v) = law->neutralOffset;
        if (law->effective == VoiceParameterLaw::Effective::none)
            continue;
        const float x = params.*law->record;
        law->effectiveValue.in (v) = law->afterRefresh != nullptr
                                         ? law->afterRefresh (x)
                                         : law->effectiveFor (x, law->neutralOffset, modulationCeiling, tables);
    }
}

void SynthLayer::resetVoices()
{
    for (auto& voice : voices)
    {
        auto& v = *voice;
        v.voiceVolume = 1.0f;
        v.noteOffsets = {};
    }
}

//==============================================================================
// Render and channel strip.

void SynthLayer::restartLfoTriggeredEnvelopes (SynthVoice& v, int lfo)
{
    // A released voice is left to its release (LayerVoiceAllocator::releaseVoice).
    if (v.active != 0 && v.held == 0)
        return;
    const int32_t source = lfo == 1 ? LayerVoiceAllocator::triggerLfo1 : LayerVoiceAllocator::triggerLfo2;
    if (params.env1TriggerSource == source)
    {
        v.env1Stage = 1;
        v.env1Target = 2.0f;
        v.env1Rate = v.env1AttackRate;
    }
    if (params.env2TriggerSource == source)
    {
        v.env2Stage = 1;
        v.env2Target = 2.0f;
        v.env2Rate = v.env2AttackRate;
    }
}

void SynthLayer::restartLfoFromClock (int lfo)
{
    for (auto& voice : voices)
    {
        (lfo == 1 ? voice->lfo1Phase : voice->lfo2Phase) = 0.0f;
        restartLfoTriggeredEnvelopes (*voice, lfo);
    }
}

void SynthLayer::syncLfosToArpeggiator (double stepStart, double position)
{
    for (int lfo = 1; lfo <= 2; ++lfo)
    {
        const int32_t reset = lfo == 1 ? params.lfo1Reset : params.lfo2Reset;
        if (reset != LayerVoiceAllocator::resetArpe)
            continue;
        auto& clock = lfo == 1 ? lfo1Clock : lfo2Clock;
        // Back to idle at position 0: the next processed sample opens a step.
        clock.stop();
        clock.start (0.0);
        const double cyclesPerBeat = lfo == 1 ? lfo1CyclesPerBeat : lfo2CyclesPerBeat;
        const float phase = (float) ((position - stepStart) * cyclesPerBeat * twoPi) + guard;
        for (auto& voice : voices)
        {
            (lfo == 1 ? voice->lfo1Phase : voice->lfo2Phase) = phase;
            restartLfoTriggeredEnvelopes (*voice, lfo);
        }
    }
}

void SynthLayer::stepSilentVoices (uint32_t silent, int32_t count, bool sync)
{
    SynthVoice* stepping[numVoices];
    int n = 0;
    for (uint32_t r = silent; r != 0; r &= r - 1)
        stepping[n++] = voices[(size_t) std::countr_zero (r)].get();
    SynthVoice::stepSilentVoices (stepping, n, count, sync);
}

void SynthLayer::renderVoices (float* left, float* right, int32_t start, int32_t count)
{
    layerActive = false;
    const bool sync = params.vcoSyncMode != 0;

    // Silent voices that step alike have stepped already, and are silent.
    const uint32_t inUse = allocator.inUseMask();
    const uint32_t stepped = silentTwins.render (voices, inUse, allocator.resets, count, sync);

    // With no voice playing the others only step too: no groups, nothing mixed.
    const uint32_t rest = inUse & ~stepped;
    bool playing = false;
    for (uint32_t r = rest; r != 0 && ! playing; r &= r - 1)
        playing = voices[(size_t) std::countr_zero (r)]->active != 0;
    if (! playing)
    {
        // Several share their LFO advances; one alone steps as it is, as do
        // the few silent among playing ones, whose LFOs seldom agree.
        if ((rest & (rest - 1)) != 0)
            stepSilentVoices (rest, count, sync);
        else if (rest != 0)
            voices[(size_t) std::countr_zero (rest)]->stepSilent (count, sync);
        return;
    }

    // Read through the const accessor: only a voice that renders into it
    // marks the scratch as written, so emptying a silent layer's touches nothing.
    const float* mono = std::as_const (scratchLeft).data() + start;

    // Playing voices go in groups through the vector lanes; the rest alone.
    // Each voice is mixed in its own order, so the sums stay as they were.
    const int lanes = VoiceGroup::width();
    const size_t laneLength = laneScratch.size() / 16;
    int groupEnd = 0; // voices before this one are taken
    std::array<int, 16> groupVoices {}; // voice index of each lane of the current group (or two)
    int groupSize = 0, groupNext = 0;

    for (int i = 0; i < allocator.voiceCount; ++i)
    {
        if ((stepped >> i) & 1u)
            continue;
        auto& v = *voices[(size_t) i];
        const float* source = mono;
        if (lanes > 1 && groupNext < groupSize && groupVoices[(size_t) groupNext] == i)
            source = laneScratch.data() + (size_t) groupNext++ * laneLength;
        else if (lanes > 1 && i >= groupEnd && v.active != 0 && VoiceGroup::canJoin (v))
        {
            // Gather the next group from here on; too few left for a group, alone.
            int j = i;
            const auto gather = [&] (int size, int upTo) {
                for (; j < allocator.voiceCount && size < upTo; ++j)
                    if (VoiceGroup::canJoin (*voices[(size_t) j]))
                        groupVoices[(size_t) size++] = j;
                return size;
            };
            groupSize = gather (0, lanes);
            if (groupSize == lanes || (groupSize >= 4 && lanes == 8))
            {
                const int width = groupSize == lanes ? lanes : 4;
                groupSize = width;
                // The next group too where both are eight wide: the two render together.
                if (width == 8 && gather (8, 16) == 16)
                    groupSize = 16;
                groupEnd = groupVoices[(size_t) groupSize - 1] + 1;
                std::array<SynthVoice*, 16> members {};
                std::array<float*, 16> outs {};
                for (int l = 0; l < groupSize; ++l)
                {
                    members[(size_t) l] = voices[(size_t) groupVoices[(size_t) l]].get();
                    outs[(size_t) l] = laneScratch.data() + (size_t) l * laneLength;
                }
                if (groupSize == 16)
                    VoiceGroup::renderPair (members.data(), outs.data(), count, sync, *laneWorkspace);
                else
                    VoiceGroup::render (members.data(), outs.data(), width, count, sync, *laneWorkspace);
                groupNext = 1;
                source = outs[0];
            }
            else
            {
                groupSize = groupNext = 0;
                groupEnd = allocator.voiceCount;
                float* out = scratchLeft.data() + start;
                sync ? v.renderWithSync (out, count) : v.render (out, count);
            }
        }
        else if (v.active == 0)
            v.stepSilent (count, sync); // stays silent through the block, and its zeros are not mixed
        else
        {
            float* out = scratchLeft.data() + start;
            sync ? v.renderWithSync (out, count) : v.render (out, count);
        }
        if (v.active == 0)
            continue;

        const float p = allocator.voicePan[(size_t) i];
        // Panned into the layer's pair: set by the first voice, added after.
        mixKernels().mixVoice (left + start, right + start, source, count, p, 1.0f - p, ! layerActive);
        layerActive = true;
    }
}

void SynthLayer::render (float* left, float* right, int32_t n, bool quietOutputWanted)
{
    if (n <= 0)
        return;
    scratchUsed = std::max (scratchUsed, (size_t) n);
    allocator.noteOffSeen = false;

    if (params.lfo1Mono)
    {
        const auto& source = *voices[(size_t) allocator.monoLfoVoice];
        for (auto& voice : voices)
        {
            voice->lfo1Phase = source.lfo1Phase;
            voice->lfo1Increment = source.lfo1Increment;
        }
    }
    if (params.lfo2Mono)
    {
        const auto& source = *voices[(size_t) allocator.monoLfoVoice];
        for (auto& voice : voices)
        {
            voice->lfo2Phase = source.lfo2Phase;
            voice->lfo2Increment = source.lfo2Increment;
        }
    }

    const bool clocked =
        (lfo1Sync || lfo2Sync)
        && (params.lfo1Reset == LayerVoiceAllocator::resetArpe || params.lfo2Reset == LayerVoiceAllocator::resetArpe);
    // A switch of the voices' path lands where their dip reaches silence.
    pathSwitches.renderThrough (*this, left, right, n, [this, clocked, left, right] (int32_t position, int32_t count) {
        int32_t end = position + count;
        bool restart1 = false, restart2 = false;
        if (clocked)
        {
            for (int32_t s = position; s < end; ++s)
            {
                const bool edge1 = lfo1Clock.process() && lfo1Clock.isGateOn();
                const bool edge2 = lfo2Clock.process() && lfo2Clock.isGateOn();
                if (edge1 || edge2)
                {
                    end = s + 1;
                    break;
                }
            }
            restart1 = (lfo1Clock.isRunning() && lfo1Clock.hasEdge()) && lfo1Clock.isGateOn();
            restart2 = (lfo2Clock.isRunning() && lfo2Clock.hasEdge()) && lfo2Clock.isGateOn();
        }
        if (restart1)
            restartLfoFromClock (1);
        if (restart2)
            restartLfoFromClock (2);

        renderVoices (left, right, position, end - position);
        return end - position;
    });

    if (! layerActive)
    {
        // Nothing passes the insert, the high-pass or the equaliser while the
        // layer is quiet: changes to them take their values at once.
        inserts.rest();
        pathSwitches.finish (*this);
        stripSwitches.finish (*this);
        strip.rest();
        if (strip.passSettledSilence (left, right, n, quietOutputWanted))
            return;
        // The strip runs on silence while the layer is quiet, so its delay line
        // and compressor never pick up what the engine left in these buffers.
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
        strip.process (left, right, n);
        return;
    }
    // A switch of the strip lands where the strip's output dips to silence.
    stripSwitches.renderThrough (*this, left, right, n, [&] (int32_t start, int32_t count) {
        renderStages (left, right, start, count);
        return count;
    });
}

void SynthLayer::renderStages (float* left, float* right, int32_t start, int32_t count)
{
    left += start;
    right += start;
    // The scratch holds the insert's wet copy; without an insert it stays
    // untouched, so emptying it later touches no page.
    const bool wetWanted = inserts.hasInsert();
    float* wetLeft = wetWanted ? scratchLeft.data() + start : nullptr;
    float* wetRight = wetWanted ? scratchRight.data() + start : nullptr;
    // The channels the high-pass left alike stay so while no insert or
    // equaliser runs on them before the strip.
    bool channelsAlike = strip.processHighPass (left, right, wetLeft, wetRight, count, wetWanted) && ! wetWanted;
    inserts.process (left, right, wetLeft, wetRight, count);
    if (strip.equaliser.isEnabled() && strip.eqPreComp)
    {
        strip.processEqualiser (left, right, count);
        channelsAlike = false;
    }
    strip.process (left, right, count, channelsAlike);
    if (strip.equaliser.isEnabled() && ! strip.eqPreComp)
        strip.processEqualiser (left, right, count);
}
