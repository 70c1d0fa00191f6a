#pragma once

#include "notes/MidiEventTriage.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Holds the host's MIDI events until the audio callback reaches their sample.
// Events that lie beyond the current block stay queued for the following
// blocks, shifted to each new block's time base.
//
// Per block: addEvents() at the start, getEventAt() at every sample (ask again
// at the same sample until it answers false), advance (block length) at the end.
// Used by the audio callback only; it has no lock of its own.
//
// It holds up to `capacity` short events, its room reserved when it is made,
// so a block never makes it allocate: should more come, it keeps what ends a
// sound first (MidiEventTriage), and no burst leaves a note on.
class MidiEventQueue
{
public:
    // More than a host block brings through the plug-in's entry (what the
    // triage keeps at most) with the on-screen keyboard's notes.
    static constexpr int capacity = 8192;
    static_assert (capacity >= MidiEventTriage::minCapacity, "the room reserved must hold what the triage keeps");

    MidiEventQueue();

    MidiEventQueue (const MidiEventQueue&) = delete;
    MidiEventQueue& operator= (const MidiEventQueue&) = delete;

    // Merges the block's events (those at negative positions are dropped, as
    // are messages longer than three bytes) in time order with the ones kept
    // from earlier blocks, and restarts the cursor.
    void addEvents (const juce::MidiBuffer& incoming);

    // Drops the events before sample n and shifts the rest by -n.
    void advance (int n);

    // Puts the cursor at the first queued event.
    void restartIterator();

    // Drops everything queued.
    void clear();

    // True when an event is due at sample s; it is then in `message`. An event
    // read ahead of its sample waits in `message`, so the caller keeps the same
    // message object for the whole block. An event whose sample has already
    // passed is due at once rather than holding back every later one.
    bool getEventAt (int s, juce::MidiMessage& message);
    // After getEventAt (s) answered false: the sample of the next event, or
    // limit when none comes before it.
    int getNextEventPosition (int limit) const noexcept
    {
        return hasEvents && eventPending ? juce::jmin (eventPosition, limit) : limit;
    }

    int getNumEvents() const { return current->getNumEvents(); }

private:
    // Visits the short events of the buffer at positions of 0 or more.
    template <typename Visit>
    static void forEachShort (const juce::MidiBuffer& buffer, Visit&& visit);

    MidiEventTriage triage { capacity };
    juce::MidiBuffer bufferA, bufferB;
    juce::MidiBufferIterator iterator; // after the buffers: it is built from one of them
    juce::MidiBuffer* current = &bufferA;
    juce::MidiBuffer* spare = &bufferB;
    bool hasEvents = false;
    bool eventPending = false;
    int eventPosition = -1;
};
