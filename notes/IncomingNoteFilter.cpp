/*
 * Turns MIDI note messages into transposed note calls on one output and on the registered
 * listeners. A note-on has to pass the enabled switch, the channel, the key zone and the range
 * check after transposing; the filter then records the key as held, along with the key it sounds,
 * and the release uses that record. Calls go out with the lock held, so no setting changes between
 * the record and the calls. The lock is re-entrant, which lets the setters call allNotesOff()
 * while holding it.
 */
#include "notes/IncomingNoteFilter.h"

IncomingNoteFilter::IncomingNoteFilter()
{
    const juce::ScopedLock sl (lock);
    clearHeldNotes();
}

void IncomingNoteFilter::setOutput (NoteFilterOutput* newOutput)
{
    const juce::ScopedLock sl (lock);
    output = newOutput;
}

// The low four bits of the status byte count channels from 0, so 0x93 gives 3 + 1 = 4. System and
// empty messages give 0, which equals no selected channel (1..16).
int IncomingNoteFilter::channelOf (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    if (message.getRawDataSize() < 1 || (data[0] & 0xf0) == 0xf0)
        return 0;
    return (data[0] & 0x0f) + 1;
}

bool IncomingNoteFilter::listensToChannel (int channel) const
{
    const juce::ScopedLock sl (lock);
    return midiChannel == 0 || midiChannel == channel;
}

bool IncomingNoteFilter::readKey (const juce::MidiMessage& message, int& key) const
{
    // A note message carries the key in its first data byte; anything shorter
    // or with a key outside 0..127 cannot be one.
    if (message.getRawDataSize() < 3)
        return false;
    key = message.getRawData()[1];
    return key >= 0 && key < numKeys;
}

void IncomingNoteFilter::noteOn (const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (lock);

    if (! enabled)
        return;
    if (midiChannel != 0 && midiChannel != channelOf (message))
        return;

    int key = 0;
    if (! readKey (message, key))
        return;
    // A repeated note-on for a held key is dropped, so soundingCount rises once per key and one
    // note-off ends it.
    if (key < zoneLow || key > zoneHigh || held[(size_t) key])
        return;

    // With transpose 12, key 120 would sound 132; it is dropped before being marked held, so its
    // note-off is ignored too.
    const int sounding = key + transpose;
    if (sounding < 0 || sounding >= numKeys)
        return;

    ++soundingCount;
    held[(size_t) key] = true;
    // Kept for the release: key 60 pressed at transpose 12 is released as 72, even if transpose is
    // 0 by then.
    soundingKey[(size_t) key] = sounding;

    const float velocity = message.getFloatVelocity();

    if (output != nullptr)
        output->noteOn (sounding, velocity);

    // Backwards, so a listener that removes itself during its call shifts only entries already
    // visited.
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->noteOn (this, key, sounding, velocity);
}

void IncomingNoteFilter::noteOff (const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (lock);

    if (! enabled)
        return;
    if (midiChannel != 0 && midiChannel != channelOf (message))
        return;

    int key = 0;
    if (! readKey (message, key) || ! held[(size_t) key])
        return;

    // The zone is not tested again: a held key is released wherever the zone moved.
    const int sounding = soundingKey[(size_t) key];
    --soundingCount;
    held[(size_t) key] = false;
    soundingKey[(size_t) key] = 0;

    const float velocity = message.getFloatVelocity();

    if (output != nullptr)
        output->noteOff (sounding, velocity);

    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->noteOff (this, key, sounding, velocity);
}

// Sends the releases to the output only, not to the listeners. The held keys are read first, so
// reset() has to come last.
void IncomingNoteFilter::allNotesOff()
{
    const juce::ScopedLock sl (lock);

    if (output != nullptr)
        for (size_t key = 0; key < (size_t) numKeys; ++key)
            if (held[key])
                output->noteOff (soundingKey[key], releaseVelocity);

    reset();
}

void IncomingNoteFilter::reset()
{
    const juce::ScopedLock sl (lock);
    clearHeldNotes();
}

void IncomingNoteFilter::clearHeldNotes()
{
    soundingCount.exchange (0);
    held.fill (false);
    soundingKey.fill (0);
}

void IncomingNoteFilter::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;
    const juce::ScopedLock sl (lock);
    listeners.addIfNotAlreadyThere (listener);
}

void IncomingNoteFilter::removeListener (Listener* listener)
{
    const juce::ScopedLock sl (lock);
    listeners.removeAllInstancesOf (listener);
}

void IncomingNoteFilter::setMidiChannel (int channel)
{
    const juce::ScopedLock sl (lock);
    channel = juce::jlimit (0, 16, channel);
    if (channel != midiChannel)
    {
        // The held notes came in on the old channel; their note-offs would no
        // longer pass, so release them now.
        allNotesOff();
        midiChannel = channel;
    }
}

void IncomingNoteFilter::setEnabled (bool shouldBeEnabled)
{
    const juce::ScopedLock sl (lock);
    if (shouldBeEnabled == enabled)
        return;
    // allNotesOff() does not test this flag, so the releases still go out; noteOff() would ignore
    // them from here on.
    enabled = shouldBeEnabled;
    if (! enabled)
        allNotesOff();
}

void IncomingNoteFilter::setTranspose (int semitones)
{
    const juce::ScopedLock sl (lock);
    transpose = juce::jlimit (-24, 24, semitones);
}

void IncomingNoteFilter::setZoneLow (int key)
{
    const juce::ScopedLock sl (lock);
    // 128 lies above the top key 127: as the low end it shuts out every key, as the high end it
    // acts like 127.
    zoneLow = juce::jlimit (0, 128, key);
}

void IncomingNoteFilter::setZoneHigh (int key)
{
    const juce::ScopedLock sl (lock);
    zoneHigh = juce::jlimit (0, 128, key);
}

int IncomingNoteFilter::getMidiChannel() const
{
    const juce::ScopedLock sl (lock);
    return midiChannel;
}

bool IncomingNoteFilter::isEnabled() const
{
    const juce::ScopedLock sl (lock);
    return enabled;
}

int IncomingNoteFilter::getTranspose() const
{
    const juce::ScopedLock sl (lock);
    return transpose;
}

int IncomingNoteFilter::getZoneLow() const
{
    const juce::ScopedLock sl (lock);
    return zoneLow;
}

int IncomingNoteFilter::getZoneHigh() const
{
    const juce::ScopedLock sl (lock);
    return zoneHigh;
}
