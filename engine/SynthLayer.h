#pragma once

#include "dsp/EngineTables.h"
#include "notes/Clock.h"
#include "engine/LayerChannelStrip.h"
#include "engine/LayerInsertRack.h"
#include "engine/LayerVoiceAllocator.h"
#include "engine/SilentVoiceTwins.h"
#include "engine/LayerPathSwitches.h"
#include "dsp/SampleRateContext.h"
#include "dsp/ZeroPageBuffer.h"
#include "engine/VoiceLaneWorkspace.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct LayerVoiceParams;
class SynthVoice;

// One timbre of the engine: 32 voices, their parameters and LFOs with two
// tempo clocks. It owns the parts around the voices, their allocation
// (LayerVoiceAllocator: policies, unison, mono path, pedal), its insert
// effects (LayerInsertRack) and its channel strip (LayerChannelStrip:
// high-pass, EQ, compressor, volume, balance), and runs them in its render
// order. The engine
// owns eight and calls every operation under the processor's engine lock; the
// layer itself takes no lock.
//
// Fields are public: the engine's parameter dispatch writes many of them
// directly, and the render reads them per sample.
class SynthLayer
{
public:
    static constexpr int numVoices = LayerVoiceAllocator::numVoices;
    static constexpr int maxRenderBlock = 4096;

    SynthLayer (const EngineTables& tables, LayerVoiceParams& params);
    ~SynthLayer();

    SynthLayer (const SynthLayer&) = delete;
    SynthLayer& operator= (const SynthLayer&) = delete;

    SynthVoice& getVoice (int index) noexcept { return *voices[(size_t) index]; }
    const SynthVoice& getVoice (int index) const noexcept { return *voices[(size_t) index]; }
    LayerVoiceParams& getParams() noexcept { return params; }

    //==============================================================================
    // Construction-time settings and the processor's direct settings. A
    // Filter Mode change reaches sounding voices inside the path switches' dip.
    void setFilterMode (int32_t mode);
    // The voices take filterMode.
    void applyFilterMode();
    // A layer setting by its law: one that switches the path waits for its
    // dip while the layer sounds, the rest take their value now.
    void applySetting (const LayerSettingLaw& law, float y, bool applyToVoices);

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
    // Faults in every page a render of the layer writes (scratch, the lanes'
    // workspace, the insert rack's lines) on the calling thread, which may
    // run beside a render but not beside prepare.
    void populate() const noexcept
    {
        scratchLeft.populate();
        scratchRight.populate();
        laneScratch.populate();
        laneWorkspace->populate();
        inserts.populate();
    }

    //==============================================================================
    // Notes go to the allocator; the engine's note-on also makes the layer
    // active, even for a key already down.
    void startNote (int32_t key, float velocity);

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
    // How many samples of the scratch a render wrote at most since it was
    // last emptied: emptying it touches no page past them.
    size_t scratchUsed = 0;
    ZeroPageBuffer laneScratch; // one or two voice groups' outputs, one scratch length per lane
    // The lanes' state while a group or a voice renders, shared by the voices.
    std::shared_ptr<VoiceLaneWorkspace> laneWorkspace = std::make_shared<VoiceLaneWorkspace> (VoiceLaneWorkspace::groupBytes);
    int32_t blockSize = maxRenderBlock;
    const EngineTables& tables;
    LayerVoiceParams& params;

    LayerVoiceAllocator::Voices voices;
    LayerVoiceAllocator allocator { voices, params };
    SilentVoiceTwins silentTwins;

    int32_t filterMode = 1;
    // The switches that wait for a dip of the voices' sum, and of the strip's output.
    LayerPathSwitches pathSwitches;
    LayerPathSwitches stripSwitches;
    SampleRateContext context;
    bool layerActive = false;
    float modulationCeiling = 1.0f;
    double tempo = 120.0;
    double lfo1CyclesPerBeat = 1.0;
    double lfo2CyclesPerBeat = 1.0;
    float portamentoTime = 0.0f;

    LayerInsertRack inserts { context };

    LayerChannelStrip strip { tables };
    bool lfo1Sync = false;
    bool lfo2Sync = false;

private:
    void applyLfoRate (int lfo);
    void applyLfoSync (int lfo);
    // Puts every voice's LFO 1 or 2 where the mono LFO voice's stands.
    void alignMonoLfo (int lfo);
    void restartLfoFromClock (int lfo);
    void restartLfoTriggeredEnvelopes (SynthVoice& voice, int lfo);
    void renderVoices (float* left, float* right, int32_t start, int32_t count);
    // The high-pass, the insert and the strip over count samples from start.
    void renderStages (float* left, float* right, int32_t start, int32_t count);
    // Steps the voices in `silent` (a bit each, several), none of them active, by count samples.
    __attribute__ ((noinline)) void stepSilentVoices (uint32_t silent, int32_t count, bool sync);
};
