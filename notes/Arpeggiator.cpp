/*
 * Turns held keys into a stepped pattern of note events, one sample at a time. Key input maintains
 * the set of keys down and two lists of latched notes, one in press order and one sorted by key,
 * which share the walk's index. processSample() applies pending releases and mode changes, starts
 * or stops the clock, and on a clock edge walks the lists and queues note-ons or note-offs. The
 * caller drains the queue with popEvent(), reads the per-sample flags and resets them with
 * clearSampleFlags(). Clock position and song position are kept apart, tied together by the grid
 * origin.
 */
#include "notes/Arpeggiator.h"
#include "notes/ArpeggiatorSyncGroup.h"
#include "notes/MidiEventQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

namespace
{
// Events of one sample: the notes passed through in mode Off, at most every
// event the note input's queue holds, and a step's own (its note-offs, those
// held back from the step before, its note-ons, each at most a key apiece).
constexpr size_t ownEvents = 3 * Arpeggiator::numKeys;
// Both worst cases together, so that queueing within this bound does not allocate while samples
// are being processed.
constexpr size_t reservedEvents = (size_t) MidiEventQueue::capacity + ownEvents;

float clampVelocity (float velocity)
{
    // std::clamp would hand a NaN straight back, as every comparison with it is false.
    if (std::isnan (velocity))
        return 0.0f;
    return std::clamp (velocity, 0.0f, 1.0f);
}

bool validKey (int key) { return key >= 0 && key < Arpeggiator::numKeys; }
} // namespace

//==============================================================================
void Arpeggiator::Twister::seed (uint32_t value)
{
    state[0] = value;
    for (size_t i = 1; i < state.size(); ++i)
        state[i] = 69069u * state[i - 1];
    // An index past the end makes the first next() renew the whole block before it reads a word.
    index = (int) state.size();
}

uint32_t Arpeggiator::Twister::next()
{
    constexpr int n = 624, m = 397;
    constexpr uint32_t upper = 0x80000000u, lower = 0x7fffffffu, matrix = 0x9908b0dfu;

    if (index >= n)
    {
        // Renews the block in place, so later words build on ones already renewed: i = 227 reads
        // word (227 + 397) % 624 = 0. The order of the loop is therefore part of the sequence.
        for (int i = 0; i < n; ++i)
        {
            const uint32_t y = (state[(size_t) i] & upper) | (state[(size_t) ((i + 1) % n)] & lower);
            state[(size_t) i] = state[(size_t) ((i + m) % n)] ^ (y >> 1) ^ ((y & 1u) != 0 ? matrix : 0u);
        }
        index = 0;
    }

    // The shifts and masks below only scramble the word handed out; the stored state stays as it
    // was.
    uint32_t y = state[(size_t) index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

int Arpeggiator::Twister::below (int n)
{
    // Also keeps zero out of the modulo below. No number is drawn, so a range of one octave leaves
    // the random sequence where it was.
    if (n < 2)
        return 0;
    const uint32_t top = 0xffffffffu;
    // Draws from the incomplete last block are thrown away, so each remainder is equally likely.
    // For n = 10 the limit is 4294967290, and a draw at or above it is repeated.
    const uint32_t limit = top - (top % (uint32_t) n);
    for (;;)
    {
        const uint32_t x = next();
        if (x < limit)
            return (int) (x % (uint32_t) n);
    }
}

//==============================================================================
Arpeggiator::Arpeggiator()
{
    gates.fill (true);
    ties.fill (false);

    // A key is latched at most once and a step takes each latched note at most once, so numKeys
    // entries are enough for each of these three lists.
    notes.reserve (numKeys);
    sortedNotes.reserve (numKeys);
    currentNotes.reserve (numKeys);
    pendingEvents.reserve (reservedEvents);
    deferredOffs.reserve (ownEvents);

    twister.seed ((uint32_t) std::time (nullptr));

    clock.setGate (0.5);
    updateStepLength();
    updateIncrement();
}

Arpeggiator::~Arpeggiator()
{
    // Leave the group so it does not keep a pointer to us.
    setSyncGroup (nullptr);
}

void Arpeggiator::setRandomSeed (uint32_t seed)
{
    const juce::ScopedLock sl (lock);
    twister.seed (seed);
}

void Arpeggiator::setLayerIndex (int index)
{
    const juce::ScopedLock sl (lock);
    layerIndex = index;
}

int Arpeggiator::getLayerIndex() const
{
    const juce::ScopedLock sl (lock);
    return layerIndex;
}

//==============================================================================
// Key input

void Arpeggiator::noteOn (int key, float velocity)
{
    const juce::ScopedLock sl (lock);

    key = std::clamp (key, 0, numKeys - 1);
    velocity = clampVelocity (velocity);

    // A second note-on without a note-off between is ignored, which keeps heldCount equal to the
    // number of keys down.
    if (keyDown[(size_t) key])
        return;

    keyDown[(size_t) key] = true;
    ++heldCount;
    keyVelocity[(size_t) key] = velocity;
    // The counter rises before it is stored, so stamps begin at 1 and latchHeldKeys() can start
    // its search above 0.
    keyPressStamp[(size_t) key] = ++pressCounter;

    // In mode Off the note goes straight to the queue and is not latched. The key state above is
    // still kept, because latchHeldKeys() needs it when a pattern mode is switched on.
    if (activeMode == off)
    {
        queueEvent (true, key, velocity);
        return;
    }

    switch (holdMode)
    {
        case holdOff:
        case holdNormal:
            // The key may still be latched from an earlier press, by the hold mode or the pedal.
            // The two modes differ only in noteOff().
            if (! latched[(size_t) key])
                latchNote (key, velocity);
            break;

        case holdTrigger:
            // The new key goes in before the old chord is released. The release spares keys that
            // are down, so the list does not run empty while this key is held.
            if (! latched[(size_t) key])
                latchNote (key, velocity);
            // The first key of a new chord replaces the latched one.
            if (heldCount == 1)
                requestLatchedRelease();
            break;

        case holdToggle:
            // A second press takes the key out again; letting go of it changes nothing in this
            // mode.
            if (latched[(size_t) key])
                unlatchNote (key);
            else
                latchNote (key, velocity);
            break;

        default: break;
    }
}

void Arpeggiator::noteOff (int key, float velocity)
{
    const juce::ScopedLock sl (lock);

    key = std::clamp (key, 0, numKeys - 1);
    velocity = clampVelocity (velocity);

    // A note-off for a key that is not down must not lower heldCount, or the pattern could stop
    // under keys still held.
    if (! keyDown[(size_t) key])
        return;

    keyDown[(size_t) key] = false;
    --heldCount;

    // In the other hold modes, or with the pedal down, the key stays latched after it is let go
    // and the pattern plays on with it.
    if (activeMode == off)
        queueEvent (false, key, velocity);
    else if (holdMode == holdOff && ! sustain)
        unlatchNote (key);
}

//==============================================================================
// Latching

int Arpeggiator::currentSortedKey() const
{
    if (noteIndex >= 0 && noteIndex < (int) notes.size() && noteIndex < (int) sortedNotes.size())
        return sortedNotes[(size_t) noteIndex].key;
    return -1;
}

void Arpeggiator::latchNote (int key, float velocity)
{
    if (activeMode == off || latched[(size_t) key])
        return;

    // Read before the insertion, while the index still matches the list. With 60, 64, 67 latched
    // and the walk on 64 (index 1), adding 62 moves 64 to index 2, and the index follows.
    const int current = currentSortedKey();
    insertNote (key, velocity);

    // A key inserted below the current one shifts it up; keep the walk on it.
    if (activeMode >= up && activeMode <= downAndUp && current >= 0 && key < current)
        ++noteIndex;
}

void Arpeggiator::insertNote (int key, float velocity)
{
    // Each note enters both lists, so their sizes stay equal. advanceNote() relies on this: it
    // takes the count from notes while the index reads sortedNotes.
    latched[(size_t) key] = true;
    notes.push_back ({ key, velocity });

    // Inserting before the first greater key keeps the list ascending.
    const auto at = std::find_if (sortedNotes.begin(), sortedNotes.end(), [key] (const NoteEntry& e) { return e.key > key; });
    sortedNotes.insert (at, { key, velocity });
}

void Arpeggiator::unlatchNote (int key)
{
    if (activeMode == off || ! latched[(size_t) key])
        return;

    const int current = currentSortedKey();
    // The index is set so that the next move lands on the right neighbour. With 60, 64, 67 and the
    // walk on 64, removing 64 while ascending drops the index to 0, and the next step up gives 67.
    // Descending, the index stays at 1, and the next step down gives 60.
    const bool descending = (activeMode == down) || ((activeMode == upAndDown || activeMode == downAndUp) && noteDown);

    switch (activeMode)
    {
        case up:
        case down:
        case upAndDown:
        case downAndUp:
            // Removing the lowest key while ascending on it leaves -1, which advanceNote() takes
            // as "start at 0".
            if (current >= 0 && (descending ? key < current : key <= current))
                --noteIndex;
            break;

        case manual:
        {
            // In this mode the index counts in press order, so the place is looked up in notes. A
            // latched key is in that list, so the search finds it.
            const auto found = std::find_if (notes.begin(), notes.end(), [key] (const NoteEntry& e) { return e.key == key; });
            const int at = (int) (found - notes.begin());
            if (noteIndex >= 0 && noteIndex < (int) notes.size() && at <= noteIndex)
                --noteIndex;
            break;
        }

        default: break;
    }

    // Done last, because the index corrections above compare against the lists as they were.
    removeNote (key);
}

void Arpeggiator::removeNote (int key)
{
    latched[(size_t) key] = false;
    const auto sameKey = [key] (const NoteEntry& e) { return e.key == key; };
    notes.erase (std::remove_if (notes.begin(), notes.end(), sameKey), notes.end());
    sortedNotes.erase (std::remove_if (sortedNotes.begin(), sortedNotes.end(), sameKey), sortedNotes.end());
}

void Arpeggiator::latchHeldKeys()
{
    // Keys already down when the pattern starts (a chord on the very sample a
    // restored state switched the mode on) play in it, in the order pressed.
    uint32_t after = 0;
    // Each pass picks the smallest stamp above the last one taken, which sorts without extra
    // storage. If 64 has stamp 3 and 60 has stamp 5, 64 is latched first, then 60, and the third
    // pass finds nothing and ends.
    for (;;)
    {
        int next = -1;
        for (int key = 0; key < numKeys; ++key)
            if (keyDown[(size_t) key] && keyPressStamp[(size_t) key] > after
                && (next < 0 || keyPressStamp[(size_t) key] < keyPressStamp[(size_t) next]))
                next = key;
        if (next < 0)
            return;
        after = keyPressStamp[(size_t) next];
        latchNote (next, keyVelocity[(size_t) next]);
    }
}

void Arpeggiator::clearNotes()
{
    notes.clear();
    sortedNotes.clear();
    latched.fill (false);
    // The walk's position meant something only in the lists just emptied.
    noteIndex = -1;
}

//==============================================================================
// Settings

void Arpeggiator::setMode (int newMode)
{
    const juce::ScopedLock sl (lock);
    // Only stored here; processSample() carries it over to activeMode, so a mode change takes
    // effect at the start of a sample.
    mode = std::clamp (newMode, (int) off, (int) manual);
}

void Arpeggiator::setRange (int octaves)
{
    const juce::ScopedLock sl (lock);
    range = std::clamp (octaves, 1, 4);
}

void Arpeggiator::setRepeat (int repeats)
{
    const juce::ScopedLock sl (lock);
    repeat = std::clamp (repeats, 1, 4);
}

void Arpeggiator::setRate (int rateIndex)
{
    const juce::ScopedLock sl (lock);
    rateIndex = std::clamp (rateIndex, 0, 6);
    if (rateIndex != rate)
    {
        rate = rateIndex;
        updateStepLength();
    }
}

void Arpeggiator::setRateScale (int scale)
{
    const juce::ScopedLock sl (lock);
    // The clamp relies on triplet and full being the lowest and highest of the scale values.
    scale = std::clamp (scale, (int) triplet, (int) full);
    if (scale != rateScale)
    {
        rateScale = scale;
        updateStepLength();
    }
}

void Arpeggiator::updateStepLength()
{
    // Steps per beat halve with each rate index: rate 0 gives 16 steps to a beat, rate 6 one step
    // in four beats.
    double stepsPerBeat = 4.0;
    switch (rate)
    {
        case 0: stepsPerBeat = 16.0; break;
        case 1: stepsPerBeat = 8.0; break;
        case 2: stepsPerBeat = 4.0; break;
        case 3: stepsPerBeat = 2.0; break;
        case 4: stepsPerBeat = 1.0; break;
        case 5: stepsPerBeat = 0.5; break;
        case 6: stepsPerBeat = 0.25; break;
        default: break;
    }

    // More steps per beat mean shorter steps. At rate 2, triplet gives 4 * 1.5 = 6 steps per beat,
    // and dotted gives about 2.667, so a step lasts 0.375 beats instead of 0.25.
    if (rateScale == triplet)
        stepsPerBeat *= 1.5;
    else if (rateScale == dotted)
        stepsPerBeat *= 0.666666666666;

    clock.setStepsPerBeat (stepsPerBeat);
}

void Arpeggiator::setChordMode (bool shouldPlayChords)
{
    const juce::ScopedLock sl (lock);
    chordMode = shouldPlayChords;
}

void Arpeggiator::setHoldMode (int newHoldMode)
{
    const juce::ScopedLock sl (lock);
    // Without this return, setting holdOff again would release the keys that the pedal is holding.
    if (newHoldMode == holdMode)
        return;
    holdMode = newHoldMode;
    // Keys latched but no longer down leave the pattern at the start of the next processSample().
    if (holdMode == holdOff)
        releaseRequested = true;
}

void Arpeggiator::setLength (int steps)
{
    const juce::ScopedLock sl (lock);
    length = std::clamp (steps, 1, (int) maxSteps);
}

void Arpeggiator::setStepGate (int stepIndex, bool on)
{
    const juce::ScopedLock sl (lock);
    // An index out of range is ignored, not clamped, so it cannot change the first or last step by
    // mistake.
    if (stepIndex >= 0 && stepIndex < maxSteps)
        gates[(size_t) stepIndex] = on;
}

void Arpeggiator::setStepTie (int stepIndex, bool on)
{
    const juce::ScopedLock sl (lock);
    if (stepIndex >= 0 && stepIndex < maxSteps)
        ties[(size_t) stepIndex] = on;
}

void Arpeggiator::setGateLength (double fractionOfStep)
{
    const juce::ScopedLock sl (lock);
    clock.setGate (fractionOfStep);
}

void Arpeggiator::setShuffle (double fractionOfStep)
{
    const juce::ScopedLock sl (lock);
    clock.setShuffle (fractionOfStep);
}

void Arpeggiator::setSustain (bool pedalDown)
{
    const juce::ScopedLock sl (lock);
    if (pedalDown == sustain)
        return;
    sustain = pedalDown;
    // Let up, it lets go of the keys it held at once, before whatever comes
    // after it at the same sample (the pedal pressed again, a key let go).
    if (! sustain && holdMode == holdOff)
        releaseLatchedNotes();
}

void Arpeggiator::releaseLatchedNotes()
{
    // Runs over key numbers instead of the lists, because unlatchNote() erases from the lists
    // during the loop.
    for (int key = 0; key < numKeys; ++key)
        if (latched[(size_t) key] && ! keyDown[(size_t) key])
            unlatchNote (key);
}

void Arpeggiator::requestLatchedRelease()
{
    // noteOn() calls this with the lock already held; juce::CriticalSection lets the same thread
    // enter again.
    const juce::ScopedLock sl (lock);
    releaseRequested = true;
}

void Arpeggiator::setSyncGroup (ArpeggiatorSyncGroup* group)
{
    const juce::ScopedLock sl (lock);
    // Joining the same group again must not add this arpeggiator twice.
    if (group == syncGroup)
        return;
    if (syncGroup != nullptr)
        syncGroup->removeMember (this);
    if (group != nullptr)
        group->addMember (this);
    syncGroup = group;
}

//==============================================================================
// Transport

void Arpeggiator::updateIncrement()
{
    // A tempo or rate the clock cannot count with stands the song position still too.
    increment = clock.canCount() ? clock.getTempo() / (clock.getSampleRate() * 60.0) : 0.0;
}

void Arpeggiator::setTempo (double beatsPerMinute)
{
    const juce::ScopedLock sl (lock);
    if (beatsPerMinute == clock.getTempo())
        return;
    // The increment is in beats per sample and derived from the clock, so the clock is updated
    // first. A tempo of 120 at 48000 Hz gives 120 / (48000 * 60), about 0.0000417.
    clock.setTempo (beatsPerMinute);
    updateIncrement();
}

void Arpeggiator::setSampleRate (double newSampleRate)
{
    const juce::ScopedLock sl (lock);
    if (newSampleRate == clock.getSampleRate())
        return;
    clock.setSampleRate (newSampleRate);
    updateIncrement();
}

void Arpeggiator::setHostPlaying (bool isPlaying)
{
    const juce::ScopedLock sl (lock);
    // Read by start(), which begins from position zero when the host is not playing.
    hostPlaying = isPlaying;
}

double Arpeggiator::nearestGridPoint (double p, double stepLength)
{
    // Compares the grid point at or above p with the one before it; a tie goes up. For p = 1.3 and
    // a step of 0.25 the candidates are 1.5 and 1.25, and 1.25 is returned.
    const double c = std::ceil (p / stepLength) * stepLength;
    return p - (c - stepLength) >= c - p ? c : c - stepLength;
}

void Arpeggiator::syncToPosition (double songPosition)
{
    const juce::ScopedLock sl (lock);

    // A position that is not a number cannot be followed; keep counting on our own.
    if (! std::isfinite (songPosition) || songPosition == position)
        return;

    const double old = position;
    position = songPosition;

    // Backward moves of up to 0.005 beats do not count as a jump. A jump that lands at or after
    // the origin needs no new origin either, since the distance from it does not turn negative.
    if (running && old - songPosition > 0.005 && songPosition < origin)
    {
        // The host jumped back before our grid origin: move the origin onto
        // the grid point nearest the new position.
        const double L = 1.0 / clock.getStepsPerBeat();
        origin = nearestGridPoint (songPosition, L);
        realigned = true;
        // Snaps the clock's own position too, so the clock goes on from near where it was. With
        // steps of 0.25, a clock at 4.1 and a jump to 2.05, the origin becomes 2.0 and the grid
        // position 4.0, so the clock is set to 4.05.
        clockGridPosition = nearestGridPoint (clock.getPosition(), L);
    }

    clock.setPosition (songPosition - origin + clockGridPosition);
}

//==============================================================================
// Start and stop

void Arpeggiator::start (bool useGivenOrigin, double givenOrigin)
{
    const juce::ScopedLock sl (lock);

    firstStepPosition = 0.0;
    // With the host stopped there is no song to line up with: position and origin both become 0
    // and the pattern need not wait for a grid point.
    if (! hostPlaying)
        position = 0.0;

    if (useGivenOrigin)
    {
        origin = givenOrigin;
    }
    else
    {
        // Start on the grid point just passed when the key came less than 1/24
        // of a step after it (at once, slightly late), else wait for the next.
        const double L = 1.0 / clock.getStepsPerBeat();
        const double c = std::ceil (position / L) * L;
        // With steps of 0.25 the tolerance is about 0.0104. Position 1.005 gives origin 1.0, and
        // the clock starts at 0.005; position 1.05 gives origin 1.25, and the clock starts at
        // -0.2.
        origin = position - (c - L) < L / 24.0 ? c - L : c;
        clockGridPosition = 0.0;
    }

    clock.start (position - origin);
    running = true;
    publishStep();
}

void Arpeggiator::stop()
{
    const juce::ScopedLock sl (lock);

    // Note-offs are queued before currentNotes is emptied, as they are built from it. Those held
    // back for legato must go too, because no further step will send them.
    emitNoteOffs();
    sendDeferredNoteOffs();
    currentNotes.clear();
    keyDown.fill (false);
    heldCount = 0;
    clearNotes();
    clock.stop();
    running = false;
    publishStep();
}

void Arpeggiator::reset()
{
    const juce::ScopedLock sl (lock);

    // Unlike stop(), this queues no note-offs and leaves the clock running. Without a sync group,
    // the next processSample() stops it if no key has come in by then.
    keyDown.fill (false);
    heldCount = 0;
    clearNotes();
    currentNotes.clear();
    clearPendingEvents();
    // A held-back note-off would otherwise cut the next note of the same key.
    deferredOffs.clear();
}

//==============================================================================
// The walk

void Arpeggiator::resetSequence()
{
    step = 0;
    tieHeld = false;

    switch (activeMode)
    {
        case up:
        case upAndDown:
        case manual:
            noteIndex = 0;
            octave = 0;
            noteDown = octaveDown = false;
            repeatCount = 0;
            break;

        case down:
        case downAndUp:
            noteDown = octaveDown = true;
            repeatCount = 0;
            // Descending walks begin on the highest key in the highest octave: three notes over
            // two octaves start at index 2, octave 1. An empty list gives index 0, not -1.
            noteIndex = std::max ((int) notes.size() - 1, 0);
            octave = range - 1;
            break;

        case random: repeatCount = 0; break;

        default: break;
    }
}

void Arpeggiator::walkOctave()
{
    switch (activeMode)
    {
        case up:
            if (++octave >= range)
                octave = 0;
            break;

        case down:
            if (--octave <= -1)
                octave = range - 1;
            break;

        case upAndDown:
            // Both tests can act in one call, so the turn and the first step back happen together
            // and the end octaves are not doubled. Range 3 runs 0, 1, 2, 1, 0, 1; with range 1 the
            // octave stays 0.
            if (! octaveDown && ++octave >= range)
            {
                octaveDown = true;
                octave = range - 1;
            }
            if (octaveDown && --octave <= -1)
            {
                octaveDown = false;
                octave = std::min (range - 1, 1);
            }
            break;

        case downAndUp:
            // The mirror image: range 3 runs 2, 1, 0, 1, 2, 1.
            if (octaveDown && --octave <= -1)
            {
                octaveDown = false;
                octave = 0;
            }
            if (! octaveDown && ++octave >= range)
            {
                octaveDown = true;
                octave = std::max (range - 2, 0);
            }
            break;

        default: break;
    }
}

void Arpeggiator::advanceStep()
{
    // Also brings the pattern back when the length was shortened below the current step: at step
    // 12 with a new length of 8, the next step is 0.
    if (++step < length)
        return;

    step = 0;
    // Chords have no walk through single notes, so one run of the pattern counts as the pass. With
    // length 8 and repeat 2, the octave changes every 16 steps. The comparison relies on the four
    // walking modes lying next to each other in the enum.
    if (chordMode && activeMode >= up && activeMode <= downAndUp && ++repeatCount >= repeat)
    {
        repeatCount = 0;
        walkOctave();
    }
}

void Arpeggiator::advanceNote()
{
    if (chordMode || activeMode == off || notes.empty())
        return;

    const int n = (int) notes.size();

    // The octave moves only after `repeat` passes: three notes going up with repeat 2 play six
    // notes in one octave.
    const auto completePass = [this] {
        if (++repeatCount >= repeat)
        {
            repeatCount = 0;
            walkOctave();
        }
    };

    switch (activeMode)
    {
        case up:
            // A negative index is left when the lowest key was removed under the walk; the next
            // note is then the new lowest one and no pass is counted.
            if (noteIndex < 0)
                noteIndex = 0;
            else if (++noteIndex >= n)
            {
                noteIndex = 0;
                completePass();
            }
            break;

        case down:
            // The index can lie past the end when the highest key was removed; the walk resumes at
            // the new highest one.
            if (noteIndex >= n)
                noteIndex = n - 1;
            else if (--noteIndex <= -1)
            {
                noteIndex = n - 1;
                completePass();
            }
            break;

        case upAndDown:
            // Three notes run 0, 1, 2, 1, 0, 1. The pass ends on arriving at 0, so the lowest note
            // already sounds in the next octave. A single note completes a pass at every move.
            if (! noteDown)
            {
                if (noteIndex < 0)
                    noteIndex = 0;
                else if (++noteIndex >= n)
                {
                    // Turn at the top and take the first step down at once.
                    noteDown = true;
                    noteIndex = n - 1;
                }
            }
            if (noteDown)
            {
                if (noteIndex >= n)
                    noteIndex = n - 1;
                else if (--noteIndex <= 0)
                {
                    noteIndex = 0;
                    noteDown = false;
                    completePass();
                }
            }
            break;

        case downAndUp:
            // Three notes run 2, 1, 0, 1, 2, 1, and the pass ends on arriving at the top.
            if (noteDown)
            {
                if (noteIndex >= n)
                    noteIndex = n - 1;
                else if (--noteIndex <= -1)
                {
                    // Turn at the bottom and take the first step up at once.
                    noteDown = false;
                    noteIndex = 0;
                }
            }
            if (! noteDown)
            {
                if (noteIndex < 0)
                    noteIndex = 0;
                else if (++noteIndex >= n - 1)
                {
                    noteIndex = n - 1;
                    noteDown = true;
                    completePass();
                }
            }
            break;

        case manual:
            // Cycles in the order the keys were pressed, without counting passes or moving the
            // octave.
            if (noteIndex < 0 || ++noteIndex >= n)
                noteIndex = 0;
            break;

        default: break;
    }
}

void Arpeggiator::addStepNote (int key, float velocity)
{
    // The layer takes keys 0..127 only; an octave shift beyond that is not played.
    if (validKey (key))
        currentNotes.push_back ({ key, velocity });
}

void Arpeggiator::collectStepNotes()
{
    if (notes.empty() || activeMode == off)
        return;

    if (chordMode)
    {
        for (const auto& entry : notes)
        {
            // In random mode each note of the chord draws its own octave, so the chord may be
            // spread over the range.
            const int shift = activeMode == random ? twister.below (range) : octave;
            addStepNote (entry.key + 12 * shift, entry.velocity);
        }
        return;
    }

    switch (activeMode)
    {
        case up:
        case down:
        case upAndDown:
        case downAndUp:
            if (noteIndex >= 0 && noteIndex < (int) sortedNotes.size())
            {
                const auto& entry = sortedNotes[(size_t) noteIndex];
                addStepNote (entry.key + 12 * octave, entry.velocity);
            }
            break;

        case random:
        {
            // The list is not empty here, since notes was checked above and both have the same
            // size. The note is drawn before the octave, which fixes the result for a given seed.
            const auto& entry = sortedNotes[(size_t) twister.below ((int) sortedNotes.size())];
            addStepNote (entry.key + 12 * twister.below (range), entry.velocity);
            break;
        }

        case manual:
            if (noteIndex >= 0 && noteIndex < (int) notes.size())
                addStepNote (notes[(size_t) noteIndex].key, notes[(size_t) noteIndex].velocity);
            break;

        default: break;
    }
}

//==============================================================================
// Events

void Arpeggiator::queueEvent (bool isNoteOn, int key, float velocity) { pendingEvents.push_back ({ isNoteOn, key, velocity }); }

void Arpeggiator::emitNoteOns()
{
    if (activeMode == off)
        return;
    for (const auto& entry : currentNotes)
        queueEvent (true, entry.key, entry.velocity);
}

void Arpeggiator::emitNoteOffs()
{
    if (activeMode == off)
        return;
    // currentNotes holds keys already shifted by octave, so each note-off matches its note-on even
    // if the octave has moved since.
    for (const auto& entry : currentNotes)
        queueEvent (false, entry.key, entry.velocity);
}

void Arpeggiator::deferNoteOffs()
{
    if (activeMode == off)
        return;
    // Held until the next gate-on, or until stop() if that comes first.
    for (const auto& entry : currentNotes)
        deferredOffs.push_back ({ false, entry.key, entry.velocity });
}

void Arpeggiator::sendDeferredNoteOffs()
{
    for (const auto& event : deferredOffs)
        pendingEvents.push_back (event);
    deferredOffs.clear();
}

void Arpeggiator::clearPendingEvents()
{
    // Clearing keeps the reserved storage, and the read index must return to 0 with it.
    pendingEvents.clear();
    pendingRead = 0;
}

bool Arpeggiator::passesNotesThrough() const
{
    const juce::ScopedLock sl (lock);
    // Both must be off: while they differ, a mode switch is still waiting for processSample().
    return activeMode == off && mode == off;
}

bool Arpeggiator::hasPendingEvents() const
{
    const juce::ScopedLock sl (lock);
    return pendingRead < pendingEvents.size();
}

Arpeggiator::NoteEvent Arpeggiator::popEvent()
{
    const juce::ScopedLock sl (lock);

    // With nothing queued the caller gets a default event, so hasPendingEvents() is the way to
    // tell.
    if (pendingRead >= pendingEvents.size())
    {
        clearPendingEvents();
        return {};
    }

    const NoteEvent event = pendingEvents[pendingRead++];
    if (pendingRead >= pendingEvents.size())
        clearPendingEvents();
    return event;
}

//==============================================================================
// One sample

void Arpeggiator::handleGateOn()
{
    stepStarted = true;

    const bool first = clock.isFirstEdge();
    if (first)
    {
        firstStepPosition = position;
        // Puts the walk on its first note, which is why advanceNote() is skipped for this step
        // below.
        resetSequence();
        firstStep = true;
    }
    else
    {
        advanceStep();
        if (step == 0)
            wrapped = true;
    }
    publishStep();

    const auto stepIndex = (size_t) std::clamp (step, 0, maxSteps - 1);

    // After a tied step the old notes still sound: nothing new is played and the walk stays on its
    // note.
    if (! tieHeld)
    {
        if (! first)
            advanceNote();

        // The walk has already moved, so a closed gate swallows a note: with 60, 64, 67 going up
        // and the second gate off, 60 and 67 are heard.
        if (gates[stepIndex])
        {
            currentNotes.clear();
            collectStepNotes();

            // Legato hands the new note over before the old one ends, except
            // when the key repeats: then the old one must end first.
            if (! chordMode && currentNotes.size() == 1 && deferredOffs.size() == 1
                && currentNotes.front().key == deferredOffs.front().key)
                sendDeferredNoteOffs();

            emitNoteOns();
        }
    }

    // Runs for rests too, so a legato note held back from the step before ends here even when
    // nothing follows it.
    sendDeferredNoteOffs();

    // Copied at the start of the step, so editing the tie while the step sounds does not change
    // how it ends.
    currentGate = gates[stepIndex];
    currentTie = ties[stepIndex];
}

void Arpeggiator::handleGateOff()
{
    // currentNotes stays filled, so the gate-off of the first step without a tie ends these notes.
    if (currentTie)
    {
        // The step's notes sound on through the next step.
        tieHeld = true;
        return;
    }

    // At full gate length the note-offs wait for the next step, which makes single notes overlap.
    // Chords end at once.
    if (clock.getGate() == 1.0 && ! chordMode)
        deferNoteOffs();
    else
        emitNoteOffs();

    // Their note-offs are now queued or held back; leaving the notes here would make stop() send
    // them twice.
    currentNotes.clear();
    tieHeld = false;
}

bool Arpeggiator::processSample()
{
    if (releaseRequested)
    {
        releaseRequested = false;
        releaseLatchedNotes();
    }

    if (activeMode != mode)
    {
        // A change from one pattern mode to another skips this block and keeps the latched notes
        // and the walk's position.
        if (activeMode == off || mode == off)
        {
            // The owner resets the layer's notes on `restarted`, so nothing
            // queued or held back for them may reach the layer afterwards.
            restarted = true;
            clearNotes();
            clearPendingEvents();
            currentNotes.clear();
            deferredOffs.clear();
            if (sustain)
            {
                // The pedal does not carry over the switch. This sample's release has already run,
                // so keys latched but not down are released at the next one.
                sustain = false;
                if (holdMode == holdOff)
                    releaseRequested = true;
            }
        }
        // Noted before activeMode changes, while latchHeldKeys() must run after it, because
        // latchNote() ignores keys in mode Off.
        const bool starting = activeMode == off;
        activeMode = mode;
        publishStep();
        if (starting)
            latchHeldKeys();
    }

    if (syncGroup == nullptr)
    {
        // Comes before the clock is run, so a first step that is due can sound on this same
        // sample.
        if (heldCount > 0 && ! running)
            start (false, 0.0);
        // Latched notes keep the clock running after the last key is let go.
        if (heldCount <= 0 && notes.empty() && running)
        {
            stop();
            // The return value does not look at `stopped`, so stepStarted is set to make the
            // caller notice the stop.
            stepStarted = true;
            stopped = true;
        }
    }

    if (groupStopped)
    {
        groupStopped = false;
        stepStarted = true;
        stopped = true;
    }

    if (clock.process())
    {
        if (clock.isGateOn())
            handleGateOn();
        else
            handleGateOff();
    }

    // Moved on last, so start() and firstStepPosition work with the position of this sample.
    position += increment;

    return pendingRead < pendingEvents.size() || restarted || stepStarted;
}

int Arpeggiator::getQuietSamples (int limit) const noexcept
{
    // Mirrors what processSample() acts on or reports; a new trigger there needs a test here, or
    // it would be skipped over. Nothing is locked, so no other thread may change the arpeggiator
    // meanwhile.
    if (releaseRequested || activeMode != mode || groupStopped || pendingRead < pendingEvents.size() || restarted || stepStarted)
        return 0;
    // On its own it starts at the first held key and stops once nothing is held or latched.
    if (syncGroup == nullptr && (heldCount > 0 ? ! running : running && notes.empty()))
        return 0;
    return clock.getSamplesWithoutEdge (limit);
}

int Arpeggiator::getQuietSamples (std::span<const Arpeggiator> arpeggiators, std::span<const ArpeggiatorSyncGroup> groups,
                                  int limit) noexcept
{
    for (const auto& group : groups)
        if (! group.isQuiet())
            return 0;
    // Each answer becomes the limit for the next, so a limit of 64 cut to 20 by one arpeggiator
    // stays at 20 or less for the rest.
    for (const auto& a : arpeggiators)
        limit = a.getQuietSamples (limit);
    return limit;
}

void Arpeggiator::skipQuietSamples (std::span<Arpeggiator> arpeggiators, int n) noexcept
{
    // n must not exceed what getQuietSamples() allowed, because no edge, release or mode change is
    // handled here.
    if (n <= 0)
        return;
    for (auto& a : arpeggiators)
    {
        a.clock.skipSamples (n);
        a.clearSampleFlags();
    }

    // Added one sample at a time, as processSample() does, so each position
    // keeps every bit; the independent sums interleave instead of each waiting
    // on its own latency. When one addition leaves every position as it is
    // (no tempo yet), all the others would too.
    constexpr size_t width = 8;
    for (size_t first = 0; first < arpeggiators.size(); first += width)
    {
        const size_t count = std::min (width, arpeggiators.size() - first);
        // Lanes beyond count stay zero and are not written back; with three arpeggiators left,
        // five lanes just add zeros.
        double position[width] {}, increment[width] {};
        bool moving = false;
        for (size_t k = 0; k < count; ++k)
        {
            const auto& a = arpeggiators[first + k];
            position[k] = a.position;
            increment[k] = a.increment;
            const double next = a.position + a.increment;
            // Compares the bits instead of the values, so a change of sign on zero counts as
            // movement.
            moving = moving || std::memcmp (&next, &a.position, sizeof (double)) != 0;
        }
        if (! moving)
            continue;
        // Two positions per register, held in registers through the loop.
        typedef double Pair __attribute__ ((vector_size (16)));
        Pair p0 { position[0], position[1] }, p1 { position[2], position[3] };
        Pair p2 { position[4], position[5] }, p3 { position[6], position[7] };
        const Pair i0 { increment[0], increment[1] }, i1 { increment[2], increment[3] };
        const Pair i2 { increment[4], increment[5] }, i3 { increment[6], increment[7] };
        // Multiplying the increment by n would round once instead of n times and could differ in
        // the last bits.
        for (int i = 0; i < n; ++i)
        {
            p0 += i0;
            p1 += i1;
            p2 += i2;
            p3 += i3;
        }
        const double result[width] = { p0[0], p0[1], p1[0], p1[1], p2[0], p2[1], p3[0], p3[1] };
        for (size_t k = 0; k < count; ++k)
            arpeggiators[first + k].position = result[k];
    }
}

// The flags stay up until this is called, and a stepStarted left set keeps processSample()
// returning true.
void Arpeggiator::clearSampleFlags() { stepStarted = firstStep = stopped = wrapped = restarted = realigned = false; }

//==============================================================================
// Accessors

int Arpeggiator::getCurrentStep() const noexcept { return currentStep.load (std::memory_order_relaxed); }

// Must follow each change of step, running or activeMode. The value is atomic so it can be read
// without the lock; relaxed order is enough, as no other data is read on the strength of it.
void Arpeggiator::publishStep() noexcept
{
    // In mode Off the clock runs while keys are held, yet no step plays.
    currentStep.store (running && activeMode != off ? step : -1, std::memory_order_relaxed);
}

bool Arpeggiator::isStepStarted() const
{
    const juce::ScopedLock sl (lock);
    return stepStarted;
}
bool Arpeggiator::isFirstStep() const
{
    const juce::ScopedLock sl (lock);
    return firstStep;
}
bool Arpeggiator::isStopped() const
{
    const juce::ScopedLock sl (lock);
    return stopped;
}
bool Arpeggiator::hasWrapped() const
{
    const juce::ScopedLock sl (lock);
    return wrapped;
}
bool Arpeggiator::isRestarted() const
{
    const juce::ScopedLock sl (lock);
    return restarted;
}
bool Arpeggiator::isRealigned() const
{
    const juce::ScopedLock sl (lock);
    return realigned;
}
bool Arpeggiator::getCurrentGate() const
{
    const juce::ScopedLock sl (lock);
    return currentGate;
}
// Belongs to the step last started, not to the present setting of that step.
bool Arpeggiator::getCurrentTie() const
{
    const juce::ScopedLock sl (lock);
    return currentTie;
}
double Arpeggiator::getOrigin() const
{
    const juce::ScopedLock sl (lock);
    return origin;
}
double Arpeggiator::getFirstStepPosition() const
{
    const juce::ScopedLock sl (lock);
    return firstStepPosition;
}
double Arpeggiator::getPosition() const
{
    const juce::ScopedLock sl (lock);
    return position;
}
int Arpeggiator::getHeldCount() const
{
    const juce::ScopedLock sl (lock);
    return heldCount;
}
int Arpeggiator::getNumNotes() const
{
    const juce::ScopedLock sl (lock);
    return (int) notes.size();
}
bool Arpeggiator::isRunning() const
{
    const juce::ScopedLock sl (lock);
    return running;
}
int Arpeggiator::getActiveMode() const
{
    // The mode in effect; it can lag behind the one set until the next processSample().
    const juce::ScopedLock sl (lock);
    return activeMode;
}

Arpeggiator::Settings Arpeggiator::getSettings() const
{
    // One lock around the whole copy, so the settings belong together. The mode is the requested
    // one, not activeMode.
    const juce::ScopedLock sl (lock);
    return {
        mode, range, repeat, rate, rateScale, chordMode, holdMode, length, gates, ties, clock.getGate(), clock.getShuffle()
    };
}
ArpeggiatorSyncGroup* Arpeggiator::getSyncGroup() const
{
    const juce::ScopedLock sl (lock);
    return syncGroup;
}
