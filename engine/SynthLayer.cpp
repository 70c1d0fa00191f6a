#include "engine/SynthLayer.h"
#include "engine/VoiceGroup.h"

#include "dsp/EngineUnits.h"
#include "engine/FourSamples.h"
#include "engine/LayerVoiceParams.h"
#include "engine/SynthVoice.h"
#include "engine/VoiceParameterLaw.h"
#include "parameters/ParameterIds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

    voicePan.fill (0.5f);
    auto detune = makeDetuneRandom();
    for (size_t i = 0; i < voices.size(); ++i)
    {
        voices[i] = std::make_unique<SynthVoice> (tables, params, (uint32_t) i + 1, laneWorkspace);
        voices[i]->randomDetune = (float) detune.nextBelow (100) * 0.001f;
    }

    voiceCount = numVoices;
    unisonCount = 1;
    monoMode = false;
    setUnisonoCutoffSpread (1.0f);
    setFilterMode (1);
    prepare (44100.0f, maxRenderBlock);
    inserts.select (0);
}

SynthLayer::~SynthLayer() = default;

//==============================================================================
void SynthLayer::setFilterMode (int32_t mode)
{
    filterMode = mode;
    const bool sh101 = mode == 0;
    for (auto& voice : voices)
    {
        voice->filterModeSh101 = sh101 ? 1 : 0;
        voice->filterInputGain = sh101 ? 0.56f : 1.0f;
        voice->filterOutputGain = sh101 ? 1.77827f : 1.0f;
    }
}

void SynthLayer::setVoiceCount (int32_t count) { voiceCount = std::clamp (count, 1, (int32_t) numVoices); }

void SynthLayer::setPolyphonyMode (int32_t mode)
{
    if (mode == polyphonyMode)
        return;
    polyphonyMode = mode;
    resetNotes();
}

void SynthLayer::updateUnisono()
{
    resetNotes();
    setUnisonoTuneSpread (unisonoTuneSpread);
    setUnisonoPanSpread (unisonoPanSpread);
    setUnisonoCutoffSpread (unisonoCutoffSpread);

    // All voices in use start with aligned LFOs.
    const auto& first = *voices[0];
    for (int i = 1; i < voiceCount; ++i)
    {
        auto& v = *voices[(size_t) i];
        v.lfo1Phase = first.lfo1Phase;
        v.lfo2Phase = first.lfo2Phase;
        v.lfo1Increment = first.lfo1Increment;
        v.lfo2Increment = first.lfo2Increment;
    }
}

namespace
{
// Calls fn (voice index, position a in -1..1, pan position -0.5..0.5) for the
// voices of every complete unison group.
template <typename Fn>
void forEachUnisonVoice (int32_t voiceCount, int32_t unisonCount, Fn&& fn)
{
    const int32_t groups = voiceCount / unisonCount;
    for (int32_t g = 0; g < groups; ++g)
        for (int32_t j = 0; j < unisonCount; ++j)
        {
            const float a = -1.0f + 2.0f * (float) j / (float) (unisonCount - 1);
            const float panPosition = -0.5f + (float) j / (float) (unisonCount - 1);
            fn (g * unisonCount + j, a, panPosition);
        }
}
} // namespace

void SynthLayer::setUnisonoTuneSpread (float x)
{
    unisonoTuneSpread = x;
    if (unisonCount <= 1)
    {
        for (auto& voice : voices)
            voice->unisonDetune = 0.0f;
        return;
    }
    forEachUnisonVoice (voiceCount, unisonCount,
                        [&] (int i, float a, float) { voices[(size_t) i]->unisonDetune = x * x * a * 0.6f; });
}

void SynthLayer::setUnisonoPanSpread (float x)
{
    unisonoPanSpread = x;
    if (unisonCount <= 1)
    {
        voicePan.fill (0.5f);
        return;
    }
    forEachUnisonVoice (voiceCount, unisonCount,
                        [&] (int i, float, float panPosition) { voicePan[(size_t) i] = panPosition * x + 0.5f; });
}

void SynthLayer::setUnisonoCutoffSpread (float x)
{
    unisonoCutoffSpread = x;
    if (unisonCount <= 1)
    {
        for (auto& voice : voices)
            voice->unisonCutoffOffset = 0.0f;
        return;
    }
    forEachUnisonVoice (voiceCount, unisonCount,
                        [&] (int i, float a, float) { voices[(size_t) i]->unisonCutoffOffset = a * x * 24.0f; });
}

void SynthLayer::setPitchBend (float value) { params.pitchBend = value; }

void SynthLayer::setModulationWheel (float value) { params.modulationWheel = value; }

//==============================================================================
// Voice allocation.

bool SynthLayer::usesMonoPath() const noexcept { return monoMode || voiceCount == 1 || unisonCount >= voiceCount; }

void SynthLayer::startVoice (SynthVoice& v, int32_t key, float velocity, int32_t stamp, bool jump)
{
    v.key = key;
    v.velocity = velocity;
    v.age = stamp;
    if (jump)
        v.glidePitch = (float) key;
    v.targetPitch = (float) key;
    v.active = 1;
    v.held = 1;
    v.activityLevel = 1.0f;
    v.gateTarget = 1.0f;
    v.gateRate = v.gateAttackRate;
    v.env1ReleaseRequest = 0;
    v.env2ReleaseRequest = 0;
}

void SynthLayer::releaseVoice (SynthVoice& v)
{
    v.key = -1;
    v.gateRate = v.gateReleaseRate;
    v.gateTarget = 0.0f;
    v.held = 0;
    // Every envelope is released, including those an LFO re-triggers: a voice
    // that is no longer held is not re-triggered by its LFOs, so the release
    // runs to its end and the voice falls silent.
    v.env1ReleaseRequest = 1;
    v.env2ReleaseRequest = 1;
}

int SynthLayer::chooseVoice (int32_t key) const
{
    const int count = voiceCount;
    auto pick = [&] (auto&& eligible, bool largestAge, bool tiesToHighest) {
        int best = -1;
        for (int i = 0; i < count; ++i)
        {
            const auto& v = *voices[(size_t) i];
            if (! eligible (v))
                continue;
            if (best < 0)
            {
                best = i;
                continue;
            }
            const int32_t bestAge = voices[(size_t) best]->age;
            const bool better = largestAge ? v.age > bestAge : v.age < bestAge;
            if (better || (v.age == bestAge && tiesToHighest))
                best = i;
        }
        return best;
    };
    auto isFree = [] (const SynthVoice& v) { return v.key == -1; };
    auto anyVoice = [] (const SynthVoice&) { return true; };

    if (polyphonyMode == stackMode)
    {
        int chosen = pick (isFree, true, true);
        if (chosen < 0)
            chosen = pick ([key] (const SynthVoice& v) { return v.key != key; }, true, true);
        if (chosen < 0) // every voice plays this key (the pedal holds them): take the oldest
            chosen = pick (anyVoice, false, false);
        return chosen;
    }

    int chosen = pick (isFree, false, true);
    if (chosen < 0 && sustainDown)
        chosen = pick ([this] (const SynthVoice& v) { return v.key < 0 || v.key > 127 || keyDown[(size_t) v.key] == 0; }, false,
                       false);
    if (chosen < 0)
        chosen = pick (anyVoice, false, false);
    return chosen;
}

void SynthLayer::noteOn (int32_t key, float velocity)
{
    lastNoteVoices.clear();
    legato = false;
    const bool lateNote = ! heldNotes.isEmpty() || noteOffSeen;
    const bool stack = polyphonyMode == stackMode;
    int lastChosen = -1;

    for (int n = 0; n < unisonCount; ++n)
    {
        const int index = chooseVoice (key);
        if (index < 0)
            break;
        auto& v = *voices[(size_t) index];
        ++noteCounter;
        startVoice (v, key, velocity, noteCounter, true);

        if (params.env1TriggerSource == triggerTrigger || params.env1TriggerSource == triggerGate)
            v.env1TriggerRequest = 1;
        if (params.env2TriggerSource == triggerTrigger || params.env2TriggerSource == triggerGate)
            v.env2TriggerRequest = 1;

        auto restart = [&] (int32_t reset, bool lfoMono) {
            if (reset == resetTrigger)
                return true;
            if (reset == resetGate || reset == resetArpe)
                return stack || ! (lateNote && lfoMono);
            return false;
        };
        if (restart (params.lfo1Reset, params.lfo1Mono != 0))
            v.lfo1RestartRequest = 1;
        if (restart (params.lfo2Reset, params.lfo2Mono != 0))
            v.lfo2RestartRequest = 1;

        lastNoteVoices.add (index);
        lastChosen = index;
        if (stack)
            monoLfoVoice = index;
    }

    if (! stack && lastChosen >= 0 && (! lateNote || params.lfo1Reset == resetTrigger || params.lfo2Reset == resetTrigger))
        monoLfoVoice = lastChosen;

    // One entry per key: a key pressed again while the pedal still holds its
    // earlier note moves to the end instead of growing the list.
    heldNotes.removeFirst (key);
    heldNotes.add (key);
}

void SynthLayer::noteOff (int32_t key)
{
    for (int i = 0; i < voiceCount; ++i)
        if (voices[(size_t) i]->key == key)
            releaseVoice (*voices[(size_t) i]);
    heldNotes.removeFirst (key);
}

void SynthLayer::noteOnMono (int32_t key, float velocity)
{
    ++noteCounter;
    lastNoteVoices.clear();
    // Legato needs an overlap: a note written right after the only held key
    // was released retriggers, even at the same sample.
    legato = ! heldNotes.isEmpty();
    if (! legato)
        monoVelocity = velocity;

    const int32_t mode = params.portamentoMode;
    const bool jump = mode == portamentoOff || (mode == portamentoAuto && ! legato);
    const int count = std::min (unisonCount, voiceCount);
    for (int i = 0; i < count; ++i)
    {
        monoLfoVoice = i;
        auto& v = *voices[(size_t) i];
        startVoice (v, key, monoVelocity, noteCounter, jump);

        auto envelopeTrigger = [&] (int32_t source) { return source == triggerTrigger || (source == triggerGate && ! legato); };
        if (envelopeTrigger (params.env1TriggerSource))
            v.env1TriggerRequest = 1;
        if (envelopeTrigger (params.env2TriggerSource))
            v.env2TriggerRequest = 1;

        auto lfoRestart = [&] (int32_t reset) { return reset == resetTrigger || (reset == resetGate && ! legato); };
        if (lfoRestart (params.lfo1Reset))
            v.lfo1RestartRequest = 1;
        if (lfoRestart (params.lfo2Reset))
            v.lfo2RestartRequest = 1;

        lastNoteVoices.add (i);
    }

    if (! heldNotes.contains (key))
        heldNotes.add (key);
}

void SynthLayer::noteOffMono (int32_t key)
{
    lastNoteVoices.clear();
    if (! heldNotes.removeFirst (key))
        return;

    const int count = std::min (unisonCount, voiceCount);
    if (heldNotes.isEmpty())
    {
        for (int i = 0; i < count; ++i)
            releaseVoice (*voices[(size_t) i]);
        return;
    }

    // Back to the previous held key.
    const int32_t previous = heldNotes.getLast();
    ++noteCounter;
    const bool jump = params.portamentoMode == portamentoOff;
    const bool retrigger = retriggerMode == 1;
    for (int i = 0; i < count; ++i)
    {
        auto& v = *voices[(size_t) i];
        startVoice (v, previous, monoVelocity, noteCounter, jump);
        if (retrigger)
        {
            if (params.env1TriggerSource == triggerTrigger)
                v.env1TriggerRequest = 1;
            if (params.env2TriggerSource == triggerTrigger)
                v.env2TriggerRequest = 1;
            if (params.lfo1Reset == resetTrigger)
                v.lfo1RestartRequest = 1;
            if (params.lfo2Reset == resetTrigger)
                v.lfo2RestartRequest = 1;
        }
        lastNoteVoices.add (i);
    }
}

void SynthLayer::startNote (int32_t key, float velocity)
{
    if (key < 0 || key > 127)
        return;
    if (keyDown[(size_t) key] == 0)
    {
        keyDown[(size_t) key] = 1;
        if (usesMonoPath())
            noteOnMono (key, velocity);
        else
            noteOn (key, velocity);
    }
    layerActive = true;
}

void SynthLayer::releaseNote (int32_t key)
{
    if (key < 0 || key > 127)
        return;
    noteOffSeen = true;
    keyDown[(size_t) key] = 0;
    if (sustainDown)
        return;
    if (usesMonoPath())
        noteOffMono (key);
    else
        noteOff (key);
}

void SynthLayer::setSustainPedal (bool down)
{
    if (down == sustainDown)
        return;
    sustainDown = down;
    if (down)
        return;

    auto isReleased = [this] (int32_t key) { return key < 0 || key > 127 || keyDown[(size_t) key] == 0; };
    int pending = 0;
    for (int i = 0; i < heldNotes.size(); ++i)
        if (isReleased (heldNotes[i]))
            ++pending;

    for (; pending > 0; --pending)
    {
        int32_t key = -1;
        for (int i = 0; i < heldNotes.size(); ++i)
            if (isReleased (heldNotes[i]))
            {
                key = heldNotes[i];
                break;
            }
        if (key < 0 && heldNotes.size() == 0)
            break;
        noteOffSeen = true;
        if (key >= 0 && key <= 127)
            keyDown[(size_t) key] = 0;
        if (usesMonoPath())
            noteOffMono (key);
        else
            noteOff (key);
    }
}

void SynthLayer::resetNotes()
{
    keyDown.fill (0);
    lastNoteVoices.clear();
    heldNotes.clear();
    noteCounter = 0;

    // All voices, not only those in use: a voice left held or active would keep
    // sounding (and keep costing) after All Notes Off.
    for (auto& voice : voices)
    {
        auto& v = *voice;
        v.key = -1;
        v.velocity = 0.0f;
        v.age = -1;
        v.gateLevel = v.gateTarget = 0.0f;
        v.env1Level = v.env1Target = 0.0f;
        v.env2Level = v.env2Target = 0.0f;
        v.env1Stage = v.env2Stage = 4;
        v.held = 0;
        v.active = 0;
        v.env1TriggerRequest = v.env2TriggerRequest = 0;
        v.env1ReleaseRequest = v.env2ReleaseRequest = 0;
        v.lfo1RestartRequest = v.lfo2RestartRequest = 0;
        v.randomizePhases();
    }
    setSustainPedal (false);
}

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
    const auto& source = *voices[(size_t) monoLfoVoice];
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
    laneScratch.reset (scratchSize * 16);

    setPortamentoTime (portamentoTime);
    resetNotes();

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
}

void SynthLayer::clear()
{
    scratchLeft.zero();
    scratchRight.zero();
    strip.clear();
    resetNotes();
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
    if (! pushed && ! (applyToVoices && law->jump.exists()))
        return true;
    for (auto& voice : voices)
    {
        auto& v = *voice;
        float value = stored;
        if (pushed)
            law->effectiveValue.in (v) = value = law->effectiveFor (stored, law->noteOffset.in (v), modulationCeiling, tables);
        if (applyToVoices && law->jump.exists())
            law->jump.in (v) = value;
    }
    return true;
}

void SynthLayer::applyNoteModulation (int32_t local, float value)
{
    if (legato || lastNoteVoices.isEmpty())
        return;
    const auto* law = VoiceParameterLaw::find (local);
    if (law == nullptr || ! law->noteOffset.exists())
        return;
    const float offset = law->offsetScale * value;
    for (int n = 0; n < lastNoteVoices.size(); ++n)
    {
        auto& v = *voices[(size_t) lastNoteVoices[n]];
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
    // A released voice is left to its release (see releaseVoice).
    if (v.active != 0 && v.held == 0)
        return;
    const int32_t source = lfo == 1 ? triggerLfo1 : triggerLfo2;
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
        if (reset != resetArpe)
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

namespace
{
// One voice's output panned into the layer's pair (set on the first, added
// after), four samples at a time: each gets the same operations as alone.
void mixVoice (float* l, float* r, const float* source, int32_t count, float p, float q, bool first)
{
    using namespace FourSamples;
    int32_t s = 0;
    for (; s + 4 <= count; s += 4)
    {
        const Four x = load (source + s);
        Four a = x * p + guard;
        Four b = x * q + guard;
        if (! first)
        {
            a = load (l + s) + a;
            b = load (r + s) + b;
        }
        store (l + s, a);
        store (r + s, b);
    }
    for (; s < count; ++s)
    {
        const float a = source[s] * p + guard, b = source[s] * q + guard;
        l[s] = first ? a : l[s] + a;
        r[s] = first ? b : r[s] + b;
    }
}
} // namespace

void SynthLayer::renderVoices (float* left, float* right, int32_t start, int32_t count)
{
    layerActive = false;
    float* mono = scratchLeft.data() + start;
    const bool sync = params.vcoSyncMode != 0;

    // Playing voices go in groups through the vector lanes; the rest alone.
    // Each voice is mixed in its own order, so the sums stay as they were.
    const int lanes = VoiceGroup::width();
    const size_t laneLength = laneScratch.size() / 16;
    int groupEnd = 0; // voices before this one are taken
    std::array<int, 16> groupVoices {}; // voice index of each lane of the current group (or two)
    int groupSize = 0, groupNext = 0;

    for (int i = 0; i < voiceCount; ++i)
    {
        auto& v = *voices[(size_t) i];
        const float* source = mono;
        if (lanes > 1 && groupNext < groupSize && groupVoices[(size_t) groupNext] == i)
            source = laneScratch.data() + (size_t) groupNext++ * laneLength;
        else if (lanes > 1 && i >= groupEnd && VoiceGroup::canJoin (v))
        {
            // Gather the next group from here on; too few left for a group, alone.
            int j = i;
            const auto gather = [&] (int size, int upTo) {
                for (; j < voiceCount && size < upTo; ++j)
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
                groupEnd = voiceCount;
                sync ? v.renderWithSync (mono, count) : v.render (mono, count);
            }
        }
        else
        {
            // A silent voice stays silent through the block, and its zeros are not mixed.
            float* out = v.active != 0 ? mono : nullptr;
            sync ? v.renderWithSync (out, count) : v.render (out, count);
        }
        if (v.active == 0)
            continue;

        const float p = voicePan[(size_t) i];
        mixVoice (left + start, right + start, source, count, p, 1.0f - p, ! layerActive);
        layerActive = true;
    }
}

void SynthLayer::render (float* left, float* right, int32_t n, bool quietOutputWanted)
{
    if (n <= 0)
        return;
    noteOffSeen = false;

    if (params.lfo1Mono)
    {
        const auto& source = *voices[(size_t) monoLfoVoice];
        for (auto& voice : voices)
        {
            voice->lfo1Phase = source.lfo1Phase;
            voice->lfo1Increment = source.lfo1Increment;
        }
    }
    if (params.lfo2Mono)
    {
        const auto& source = *voices[(size_t) monoLfoVoice];
        for (auto& voice : voices)
        {
            voice->lfo2Phase = source.lfo2Phase;
            voice->lfo2Increment = source.lfo2Increment;
        }
    }

    const bool clocked = (lfo1Sync || lfo2Sync) && (params.lfo1Reset == resetArpe || params.lfo2Reset == resetArpe);
    int32_t position = 0;
    while (position < n)
    {
        int32_t end = n;
        bool restart1 = false, restart2 = false;
        if (clocked)
        {
            for (int32_t s = position; s < n; ++s)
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
        position = end;
    }

    if (layerActive)
    {
        strip.processHighPass (left, right, scratchLeft, scratchRight, n);
        inserts.process (left, right, scratchLeft, scratchRight, n);
        if (strip.equaliser.isEnabled() && strip.eqPreComp)
            strip.processEqualiser (left, right, n);
    }
    else if (strip.passSettledSilence (left, right, n, quietOutputWanted))
        return;
    else
    {
        // The strip runs on silence while the layer is quiet, so its delay line
        // and compressor never pick up what the engine left in these buffers.
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
    }

    strip.process (left, right, n);

    if (strip.equaliser.isEnabled() && ! strip.eqPreComp && layerActive)
        strip.processEqualiser (left, right, n);
}
