#pragma once

#include "notes/NoteFilterOutput.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>

// The first stage of a layer's note input: lets note messages through by MIDI
// channel and key zone, transposes them, and remembers which key every held
// note was sent as, so its note-off releases that key even after the
// transposition changed.
//
// Every public operation takes the filter's lock; the output and the listeners
// are called with it held (lock order: note filter, then arpeggiator).
class IncomingNoteFilter
{
public:
    static constexpr int numKeys = 128;
    static constexpr float releaseVelocity = 0.5f;

    // Observer of accepted notes (the editor shows the keys played per layer).
    // Called on the audio thread with the filter's lock held: must not block.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void noteOn (IncomingNoteFilter* filter, int inputKey, int soundingKey, float velocity) = 0;
        virtual void noteOff (IncomingNoteFilter* filter, int inputKey, int soundingKey, float velocity) = 0;
    };

    IncomingNoteFilter();

    IncomingNoteFilter (const IncomingNoteFilter&) = delete;
    IncomingNoteFilter& operator= (const IncomingNoteFilter&) = delete;

    // Connected once by the owner before audio starts; null sends notes only
    // to the listeners.
    void setOutput (NoteFilterOutput* newOutput);

    // A note-on with a velocity above 0, and a note-off (or a note-on with
    // velocity 0). Messages that fail a test are dropped silently.
    void noteOn (const juce::MidiMessage& message);
    void noteOff (const juce::MidiMessage& message);

    // Releases every held note through the output (ascending input keys,
    // velocity 0.5; the listeners are not told), then forgets them.
    void allNotesOff();

    // Forgets the held notes without sending anything.
    void reset();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // Number of input keys held through the filter; safe to poll from any thread.
    int getSoundingCount() const noexcept { return soundingCount.load(); }

    void setMidiChannel (int channel); // 0 = every channel, 1..16
    void setEnabled (bool shouldBeEnabled);
    void setTranspose (int semitones); // -24..24
    void setZoneLow (int key); // 0..128, inclusive
    void setZoneHigh (int key); // 0..128, inclusive

    int getMidiChannel() const;
    bool isEnabled() const;
    int getTranspose() const;
    int getZoneLow() const;
    int getZoneHigh() const;

    // Whether a message on this channel (1..16, 0 for system messages) reaches the layer.
    bool listensToChannel (int channel) const;

    // The channel of a message as the filter sees it: 1..16, or 0 for system messages.
    static int channelOf (const juce::MidiMessage& message);

    const juce::CriticalSection& getLock() const noexcept { return lock; }

private:
    bool readKey (const juce::MidiMessage& message, int& key) const;
    void clearHeldNotes();

    NoteFilterOutput* output = nullptr;
    bool enabled = true;
    int midiChannel = 0;
    int transpose = 0;
    int zoneLow = 0;
    int zoneHigh = 0;
    std::atomic<int32_t> soundingCount { 0 };
    std::array<bool, numKeys> held {};
    std::array<int, numKeys> soundingKey {};
    juce::CriticalSection lock;
    juce::Array<Listener*> listeners;
};
