#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

// Carries notes between the keyboard state the editor's keyboards show and
// play into, and the audio thread, without the state's lock on the audio side.
// Keys the editor plays wait in a wait-free queue that the audio callback
// empties into its MIDI once a block; keys the host plays are noted in atomic
// channel masks that the message thread brings into the state, which then
// tells its keyboards.
class KeyboardNoteExchange : private juce::MidiKeyboardState::Listener
{
public:
    explicit KeyboardNoteExchange (juce::MidiKeyboardState& state);
    ~KeyboardNoteExchange() override;

    // Audio thread, once a block: notes the block's own note events as played,
    // then adds the keyboard's notes since the last block, spread over the
    // block as far apart as they came (the newest half second of them).
    void exchange (juce::MidiBuffer& midi, int numSamples);
    // Message thread: brings the keys the host plays into the keyboard state.
    void showPlayedNotes();
    // Forgets the played keys and the waiting notes; no block renders meanwhile.
    void reset();

    // The channel mask of the host's notes on a key, as the audio thread left it.
    std::uint16_t getPlayedChannels (int key) const noexcept;

private:
    static constexpr int numKeys = 128;
    static constexpr int capacity = 256;
    // How old a waiting note may be, relative to the newest, and still sound.
    static constexpr int keptMilliseconds = 500;

    struct Note
    {
        std::array<std::uint8_t, 3> bytes {};
        int time = 0;
    };

    void handleNoteOn (juce::MidiKeyboardState*, int channel, int key, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int key, float velocity) override;
    void push (const juce::MidiMessage& message);
    void setPlayed (int channel, int key, bool on) noexcept;

    juce::MidiKeyboardState& state;

    // The keyboard's notes on their way to the audio thread. The state calls
    // its listeners under its own lock, so one writer pushes at a time.
    juce::AbstractFifo fifo { capacity };
    std::array<Note, capacity> notes {};
    std::array<Note, capacity> taken {};
    // The block's events with the notes among them, room made beforehand.
    juce::MidiBuffer merged;

    std::array<std::atomic<std::uint16_t>, numKeys> played {};
    std::atomic<std::uint32_t> playedVersion { 0 };
    // What the state was last brought to, on the message thread.
    std::array<std::uint16_t, numKeys> shown {};
    std::uint32_t shownVersion = 0;

    JUCE_DECLARE_NON_COPYABLE (KeyboardNoteExchange)
};
