#pragma once

#include "engine/NoteList.h"

#include <array>
#include <cstdint>
#include <memory>

struct LayerVoiceParams;
class SynthVoice;

// Which of a layer's voices play which keys: the queue and stack policies,
// unison groups with their detune, pan and cutoff spread, the mono path with
// legato and portamento, and the sustain pedal. It starts and releases the
// layer's voices and asks for their envelope triggers and LFO restarts; the
// voices render in the layer. Fields are public: the engine's parameter
// dispatch and the render read and write several of them directly.
class LayerVoiceAllocator
{
public:
    static constexpr int numVoices = 32;
    using Voices = std::array<std::unique_ptr<SynthVoice>, numVoices>;

    // Voice-allocation policies.
    enum PolyphonyMode
    {
        queueMode = 0,
        stackMode = 1
    };
    // Trigger sources of the envelopes and reset modes of the LFOs.
    enum TriggerSource
    {
        triggerTrigger = 0,
        triggerGate = 1,
        triggerLfo1 = 2,
        triggerLfo2 = 3
    };
    enum LfoReset
    {
        resetTrigger = 0,
        resetGate = 1,
        resetArpe = 2,
        resetNone = 3
    };
    enum PortamentoMode
    {
        portamentoOff = 0,
        portamentoOn = 1,
        portamentoAuto = 2
    };

    // voices and params are the layer's; the voices may be made afterwards.
    LayerVoiceAllocator (Voices& voices, const LayerVoiceParams& params);

    LayerVoiceAllocator (const LayerVoiceAllocator&) = delete;
    LayerVoiceAllocator& operator= (const LayerVoiceAllocator&) = delete;

    // Polyphony Voices x Unisono Voices, clamped to 1..32; call updateUnisono() after.
    void setVoiceCount (int32_t count);
    // Stores a changed Polyphony Mode and resets the notes.
    void setPolyphonyMode (int32_t mode);
    void updateUnisono();
    void setUnisonoTuneSpread (float x);
    void setUnisonoPanSpread (float x);
    void setUnisonoCutoffSpread (float x);

    void noteOn (int32_t key, float velocity);
    void noteOff (int32_t key);
    void noteOnMono (int32_t key, float velocity);
    void noteOffMono (int32_t key);
    // The engine's note-on: a key already down is not started again. False
    // for a key outside 0..127.
    bool startNote (int32_t key, float velocity);
    // The processor's note-off: marks the key up and, unless the pedal holds
    // it, releases it by the mono path rule.
    void releaseNote (int32_t key);
    void setSustainPedal (bool down);
    // Stops every note and forgets the keys; the pedal stays as the player holds it.
    void resetNotes();
    // Forgets the keys alone, leaving the voices and their phases as they are:
    // a reset left to a setting's handling, which may have reset nothing.
    void forgetKeys() noexcept;
    bool usesMonoPath() const noexcept;
    // A bit for each voice in use: voices 0 .. voiceCount - 1.
    uint32_t inUseMask() const noexcept { return voiceCount >= numVoices ? ~0u : (1u << voiceCount) - 1u; }

    int32_t retriggerMode = 0;
    bool legato = false;
    bool noteOffSeen = false;
    int32_t polyphonyMode = queueMode;
    int32_t noteCounter = 0;
    // How often the notes were reset: the layer looks for its alike silent voices again after each.
    uint32_t resets = 0;
    int32_t monoLfoVoice = 0;
    NoteList<128> heldNotes;
    NoteList<numVoices> lastNoteVoices;
    float monoVelocity = 0.0f;
    int32_t voiceCount = numVoices;
    bool monoMode = false;
    int32_t unisonCount = 1;
    float unisonoTuneSpread = 0.0f;
    float unisonoPanSpread = 0.0f;
    float unisonoCutoffSpread = 0.0f;
    std::array<float, numVoices> voicePan {};
    std::array<uint8_t, 128> keyDown {};
    bool sustainDown = false;

private:
    void startVoice (SynthVoice& voice, int32_t key, float velocity, int32_t stamp, bool jump);
    void releaseVoice (SynthVoice& voice);
    int chooseVoice (int32_t key) const;

    Voices& voices;
    const LayerVoiceParams& params;
};
