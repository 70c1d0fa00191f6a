/*
 * Turns key presses, releases and the sustain pedal into voices started and released, and spreads
 * unison voices in tuning, pan and cutoff. startNote and releaseNote keep keyDown, the keys
 * physically down, and usesMonoPath sends each event down the polyphonic or the mono path.
 * heldNotes lists keys not yet released to the voices, so with the pedal down it can hold keys
 * that keyDown no longer has. Voices receive only requests and targets here, such as
 * env1TriggerRequest and gateTarget. A change of polyphony mode or unison goes through resetNotes,
 * so no note starts under one layout and ends under another.
 */
#include "engine/LayerVoiceAllocator.h"

#include "engine/LayerVoiceParams.h"
#include "engine/SynthVoice.h"

#include <algorithm>

LayerVoiceAllocator::LayerVoiceAllocator (Voices& layerVoices, const LayerVoiceParams& voiceParams)
    : voices (layerVoices), params (voiceParams)
{
    voicePan.fill (0.5f);
}

// At least one voice stays in use; a count of 1 also puts the layer on the mono path
// (usesMonoPath).
void LayerVoiceAllocator::setVoiceCount (int32_t count) { voiceCount = std::clamp (count, 1, (int32_t) numVoices); }

void LayerVoiceAllocator::setPolyphonyMode (int32_t mode)
{
    // Setting the same mode again must not cut the sounding notes, which resetNotes would do.
    if (mode == polyphonyMode)
        return;
    polyphonyMode = mode;
    resetNotes();
}

// Run after monoMode or unisonCount changes. Notes are cleared first, because either change can
// swap the path that has to release them; then the stored spreads are laid out again for the new
// group size.
void LayerVoiceAllocator::updateUnisono()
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
    // The division drops leftover voices: 16 voices in unison of 3 give 5 groups, voices 0 to 14.
    const int32_t groups = voiceCount / unisonCount;
    for (int32_t g = 0; g < groups; ++g)
        for (int32_t j = 0; j < unisonCount; ++j)
        {
            // The count must be 2 or more, or this divides by zero; the callers return early for
            // 1. With 3 voices, a runs -1, 0, 1 and panPosition -0.5, 0, 0.5.
            const float a = -1.0f + 2.0f * (float) j / (float) (unisonCount - 1);
            const float panPosition = -0.5f + (float) j / (float) (unisonCount - 1);
            fn (g * unisonCount + j, a, panPosition);
        }
}
} // namespace

// The square makes small spreads finer: x = 0.5 detunes the outer voices by 0.15 either way, x = 1
// by 0.6.
void LayerVoiceAllocator::setUnisonoTuneSpread (float x)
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

// Positions stay within 0 to 1 for x up to 1: with x = 0.5 the outer voices sit at 0.25 and 0.75.
void LayerVoiceAllocator::setUnisonoPanSpread (float x)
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

// Linear, unlike the tune spread: x = 0.5 offsets the outer voices by 12 either way.
void LayerVoiceAllocator::setUnisonoCutoffSpread (float x)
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

// Unison as large as the voice count leaves no voice for a second note, so it plays as mono does.
// Press and release both ask this, so its answer must not change while notes are held.
bool LayerVoiceAllocator::usesMonoPath() const noexcept { return monoMode || voiceCount == 1 || unisonCount >= voiceCount; }

// Common start of both paths; envelope and LFO restarts are left to the caller. Without jump,
// glidePitch stays where the voice last was, apart from targetPitch, which leaves a distance to
// glide.
void LayerVoiceAllocator::startVoice (SynthVoice& v, int32_t key, float velocity, int32_t stamp, bool jump)
{
    v.materializePhases();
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

// Clearing the key makes the voice free for chooseVoice at once, while active stays set so that
// its release can still sound.
void LayerVoiceAllocator::releaseVoice (SynthVoice& v)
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

// Picks a voice by its age, the noteCounter stamp of its last start, which survives release. With
// 4 voices after a reset all ages are -1, and the tie gives the first note voice 3. Once that is
// released, stack mode takes voice 3 again as the newest, while the other modes move on to voice
// 2.
int LayerVoiceAllocator::chooseVoice (int32_t key) const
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
        // Next to a free voice, the newest one on another key is taken, so a unison note does not
        // take back the voices it has just started.
        int chosen = pick (isFree, true, true);
        if (chosen < 0)
            chosen = pick ([key] (const SynthVoice& v) { return v.key != key; }, true, true);
        if (chosen < 0) // every voice plays this key (the pedal holds them): take the oldest
            chosen = pick (anyVoice, false, false);
        return chosen;
    }

    // The free voice started longest ago comes first, which leaves recent releases the most time
    // to ring out. With none free, notes that only the pedal holds are given up before keys still
    // down.
    int chosen = pick (isFree, false, true);
    if (chosen < 0 && sustainDown)
        chosen = pick ([this] (const SynthVoice& v) { return v.key < 0 || v.key > 127 || keyDown[(size_t) v.key] == 0; }, false,
                       false);
    if (chosen < 0)
        chosen = pick (anyVoice, false, false);
    return chosen;
}

// Starts unisonCount voices, each with its own stamp, so that those of this note count as the
// newest while the rest are chosen. Pitch jumps on this path whatever the portamento mode.
void LayerVoiceAllocator::noteOn (int32_t key, float velocity)
{
    lastNoteVoices.clear();
    legato = false;
    // Read before this key joins heldNotes, or the first note would count as late too.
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

        // Gate and arpe resets restart a mono LFO only for a note that is not late, so later notes
        // join its running cycle. Stack mode restarts it for each note.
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

    // A late note leaves monoLfoVoice where it is, unless an LFO resets on every trigger.
    if (! stack && lastChosen >= 0 && (! lateNote || params.lfo1Reset == resetTrigger || params.lfo2Reset == resetTrigger))
        monoLfoVoice = lastChosen;

    // One entry per key: a key pressed again while the pedal still holds its
    // earlier note moves to the end instead of growing the list.
    heldNotes.removeFirst (key);
    heldNotes.add (key);
}

// Several voices can carry the key, from unison or from a repeat under the pedal; all of them are
// released.
void LayerVoiceAllocator::noteOff (int32_t key)
{
    for (int i = 0; i < voiceCount; ++i)
        if (voices[(size_t) i]->key == key)
            releaseVoice (*voices[(size_t) i]);
    heldNotes.removeFirst (key);
}

// One note on the first unisonCount voices, which share a stamp. A legato note keeps the velocity
// of the note that began the phrase, and restarts only what is set to trigger, not to gate.
void LayerVoiceAllocator::noteOnMono (int32_t key, float velocity)
{
    ++noteCounter;
    lastNoteVoices.clear();
    // Legato needs an overlap: a note written right after the only held key
    // was released retriggers, even at the same sample.
    legato = ! heldNotes.isEmpty();
    if (! legato)
        monoVelocity = velocity;

    const int32_t mode = params.portamentoMode;
    // Auto portamento glides only between overlapping notes; any mode other than off and auto
    // glides into every note.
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

    // A key the pedal still holds keeps its earlier place in the list.
    if (! heldNotes.contains (key))
        heldNotes.add (key);
}

void LayerVoiceAllocator::noteOffMono (int32_t key)
{
    lastNoteVoices.clear();
    // A key that is not held must not disturb the note now playing.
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
    // Another key is still held, so auto portamento glides back as well.
    const bool jump = params.portamentoMode == portamentoOff;
    const bool retrigger = retriggerMode == 1;
    for (int i = 0; i < count; ++i)
    {
        auto& v = *voices[(size_t) i];
        startVoice (v, previous, monoVelocity, noteCounter, jump);
        if (retrigger)
        {
            // Gate sources stay out: the gate never closed between the two notes.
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

bool LayerVoiceAllocator::startNote (int32_t key, float velocity)
{
    if (key < 0 || key > 127)
        return false;
    if (keyDown[(size_t) key] == 0)
    {
        // Marked before the voices are chosen: with the pedal down, chooseVoice would otherwise
        // take this note's own voices as released ones.
        keyDown[(size_t) key] = 1;
        if (usesMonoPath())
            noteOnMono (key, velocity);
        else
            noteOn (key, velocity);
    }
    return true;
}

void LayerVoiceAllocator::releaseNote (int32_t key)
{
    if (key < 0 || key > 127)
        return;
    noteOffSeen = true;
    keyDown[(size_t) key] = 0;
    // The key stays in heldNotes, and setSustainPedal releases it when the pedal comes up.
    if (sustainDown)
        return;
    if (usesMonoPath())
        noteOffMono (key);
    else
        noteOff (key);
}

void LayerVoiceAllocator::setSustainPedal (bool down)
{
    if (down == sustainDown)
        return;
    sustainDown = down;
    if (down)
        return;

    auto isReleased = [this] (int32_t key) { return key < 0 || key > 127 || keyDown[(size_t) key] == 0; };
    // Counted first, because each release below removes an entry from heldNotes. The list is then
    // searched afresh each time, earliest entry first.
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

// The voices are left as they are, unlike in resetNotes.
void LayerVoiceAllocator::forgetKeys() noexcept
{
    keyDown.fill (0);
    heldNotes.clear();
}

void LayerVoiceAllocator::resetNotes()
{
    keyDown.fill (0);
    lastNoteVoices.clear();
    heldNotes.clear();
    noteCounter = 0;
    ++resets;

    // All voices, not only those in use: a voice left held or active would keep
    // sounding (and keep costing) after All Notes Off.
    for (auto& voice : voices)
    {
        auto& v = *voice;
        // A voice still sounding stops here without its release: what its
        // signal path holds of that note must not sound at its next one.
        if (v.active != 0)
            v.clearSignalState();
        v.key = -1;
        v.velocity = 0.0f;
        // Below any started note's stamp, as noteCounter begins again at 0 and is raised before
        // use.
        v.age = -1;
        v.gateLevel = v.gateTarget = 0.0f;
        v.env1Level = v.env1Target = 0.0f;
        v.env2Level = v.env2Target = 0.0f;
        v.env1Stage = v.env2Stage = 4;
        v.held = 0;
        v.active = 0;
        // Requests not yet taken up would otherwise start an envelope or LFO on a cleared voice.
        v.env1TriggerRequest = v.env2TriggerRequest = 0;
        v.env1ReleaseRequest = v.env2ReleaseRequest = 0;
        v.lfo1RestartRequest = v.lfo2RestartRequest = 0;
    }
    // The loop hands over four voices at a time, and would read past the end with any other count.
    static_assert (numVoices % 4 == 0);
    for (size_t i = 0; i < voices.size(); i += 4)
        SynthVoice::deferPhaseRandomizations (*voices[i], *voices[i + 1], *voices[i + 2], *voices[i + 3]);
    // The pedal is the player's, and outlives the notes it held: with no
    // held note left it releases nothing, and holds the next notes as before.
    // All Notes Off lets it up by itself.
}
