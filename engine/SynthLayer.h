#pragma once

#include "dsp/EngineTables.h"
#include "notes/Clock.h"
#include "engine/LayerChannelStrip.h"
#include "engine/LayerInsertRack.h"
#include "engine/NoteList.h"
#include "dsp/SampleRateContext.h"
#include "dsp/ZeroPageBuffer.h"
#include "engine/VoiceLaneWorkspace.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct LayerVoiceParams;
class SynthVoice;

// One timbre of the engine: 32 voices with their allocation, unison and mono
// handling, and two tempo clocks for the LFOs; it owns its insert effects
// (LayerInsertRack) and its channel strip (LayerChannelStrip: high-pass, EQ,
// compressor, volume, balance) and runs them in its render order. The engine
// owns eight and calls every operation under the processor's engine lock; the
// layer itself takes no lock.
//
// Fields are public: the engine's parameter dispatch writes many of them
// directly, and the render reads them per sample.
class SynthLayer
{
public:
    static constexpr int numVoices = 32;
    static constexpr int maxRenderBlock = 4096;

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

    SynthLayer (const EngineTables& tables, LayerVoiceParams& params);
    ~SynthLayer();

    SynthLayer (const SynthLayer&) = delete;
    SynthLayer& operator= (const SynthLayer&) = delete;

    SynthVoice& getVoice (int index) noexcept { return *voices[(size_t) index]; }
    const SynthVoice& getVoice (int index) const noexcept { return *voices[(size_t) index]; }
    LayerVoiceParams& getParams() noexcept { return params; }

    //==============================================================================
    // Construction-time settings, unison and the processor's direct settings.
    void setFilterMode (int32_t mode);
    // Polyphony Voices x Unisono Voices, clamped to 1..32; call updateUnisono() after.
    void setVoiceCount (int32_t count);
    // Stores a changed Polyphony Mode and resets the notes.
    void setPolyphonyMode (int32_t mode);
    void updateUnisono();
    void setUnisonoTuneSpread (float x);
    void setUnisonoPanSpread (float x);
    void setUnisonoCutoffSpread (float x);

    // Pitch bend (-1..1) and modulation wheel (0..1) inputs of the voices.
    void setPitchBend (float value);
    void setModulationWheel (float value);

    //==============================================================================
    // Voice parameters: the plain value goes to the record and the voices; a
    // per-note offset goes to the voices of the latest note.
    void setFineTune (float x);
    void setPortamentoTime (float x);
    void setSuperSawDetune (float x);
    void setSuperSawAmount (float x);
    void setSuperSaw (bool on);
    void setFilterType (int32_t enumIndex);
    // A voice parameter by its law (VoiceParameterLaw): stores the converted
    // value and pushes it to the voices; false when id is not one of them.
    bool setVoiceParameter (int32_t id, float x, bool applyToVoices);

    // Per-note offsets for the voices of the latest note-on (nothing after a
    // legato note). local is the layer parameter index; 257 is Voice Volume.
    void applyNoteModulation (int32_t local, float value);
    // The last Velocity or Pitch assignment of a parameter went away.
    void refreshVoiceParameter (int32_t local);
    // Every per-note offset back to neutral in all voices.
    void resetVoices();

    //==============================================================================
    // LFO rates and tempo sync.
    void setLfo1Rate (float x);
    void setLfo2Rate (float x);
    void setLfo1NoteRate (int32_t index);
    void setLfo2NoteRate (int32_t index);
    void setLfo1Sync (bool on);
    void setLfo2Sync (bool on);
    void setLfo1Mono (bool on);
    void setLfo2Mono (bool on);
    void setLfo1KeyboardTrack (bool on);
    void setLfo2KeyboardTrack (bool on);
    // Gives every voice the phase increment of LFO 1 or 2.
    void pushLfoIncrement (int lfo, double increment);
    void setTempo (double bpm);
    void setHostPosition (double quarterNotes);

    void prepare (float sampleRate, int32_t newBlockSize);
    void clear();

    //==============================================================================
    // Notes.
    void noteOn (int32_t key, float velocity);
    void noteOff (int32_t key);
    void noteOnMono (int32_t key, float velocity);
    void noteOffMono (int32_t key);
    // The engine's note-on: a key already down only keeps the layer active.
    void startNote (int32_t key, float velocity);
    // The processor's note-off: marks the key up and, unless the pedal holds
    // it, releases it by the mono path rule.
    void releaseNote (int32_t key);
    void setSustainPedal (bool down);
    void resetNotes();
    bool usesMonoPath() const noexcept;

    //==============================================================================
    // Render: the voices, then the high-pass, the insert and the strip.
    // With quietOutputWanted false, a layer that ends the block inactive may
    // leave left and right as they were (its caller throws them away).
    void render (float* left, float* right, int32_t n, bool quietOutputWanted = true);
    void syncLfosToArpeggiator (double stepStart, double position);

    // The test tone sounds through the strip even while no voice plays.
    bool isActive() const noexcept { return layerActive || strip.testToneOn; }

    //==============================================================================
    Clock lfo1Clock { "Layer Clock1" };
    Clock lfo2Clock { "Layer Clock2" };
    ZeroPageBuffer scratchLeft, scratchRight;
    ZeroPageBuffer laneScratch; // one or two voice groups' outputs, one scratch length per lane
    // The lanes' state while a group or a voice renders, shared by the voices.
    std::shared_ptr<VoiceLaneWorkspace> laneWorkspace = std::make_shared<VoiceLaneWorkspace> (VoiceLaneWorkspace::groupBytes);
    int32_t blockSize = maxRenderBlock;
    const EngineTables& tables;
    LayerVoiceParams& params;
    int32_t retriggerMode = 0;
    bool legato = false;
    bool noteOffSeen = false;

    std::array<std::unique_ptr<SynthVoice>, numVoices> voices;

    int32_t polyphonyMode = queueMode;
    int32_t filterMode = 1;
    int32_t noteCounter = 0;
    int32_t monoLfoVoice = 0;
    NoteList<128> heldNotes;
    NoteList<numVoices> lastNoteVoices;
    SampleRateContext context;
    bool layerActive = false;
    float monoVelocity = 0.0f;
    float modulationCeiling = 1.0f;
    double tempo = 120.0;
    double lfo1CyclesPerBeat = 1.0;
    double lfo2CyclesPerBeat = 1.0;
    int32_t voiceCount = numVoices;
    bool monoMode = false;
    int32_t unisonCount = 1;
    float unisonoTuneSpread = 0.0f;
    float unisonoPanSpread = 0.0f;
    float unisonoCutoffSpread = 0.0f;
    std::array<float, numVoices> voicePan {};
    float portamentoTime = 0.0f;

    LayerInsertRack inserts { context };

    LayerChannelStrip strip { tables };
    bool lfo1Sync = false;
    bool lfo2Sync = false;

    std::array<uint8_t, 128> keyDown {};
    bool sustainDown = false;

private:
    void startVoice (SynthVoice& voice, int32_t key, float velocity, int32_t stamp, bool jump);
    void releaseVoice (SynthVoice& voice);
    int chooseVoice (int32_t key) const;
    void applyLfoRate (int lfo);
    void applyLfoSync (int lfo);
    // Puts every voice's LFO 1 or 2 where the mono LFO voice's stands.
    void alignMonoLfo (int lfo);
    void restartLfoFromClock (int lfo);
    void restartLfoTriggeredEnvelopes (SynthVoice& voice, int lfo);
    void renderVoices (float* left, float* right, int32_t start, int32_t count);
};
