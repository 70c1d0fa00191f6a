#pragma once

#include "dsp/EngineTables.h"
#include "dsp/MixLaws.h"
#include "dsp/SampleRateContext.h"
#include "dsp/ZeroPageBuffer.h"
#include "engine/OutputPairSwitches.h"
#include "engine/ReturnPathSwitches.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

struct LayerVoiceParams;
class SynthLayer;
class ReverbEffect;
class StereoDelayEffect;
class ModulatedDelayEffect;

// The sound engine: eight layers with their shared voice-settings records, the
// three send effects (FX 1 reverb, FX 2 delay, FX 3 chorus) with their return
// strips, the send buses, the output mixing and the meters.
//
// Every operation runs under the processor's engine lock; the engine takes no
// lock of its own on the audio thread. The only exceptions are the meter, clip
// and lamp getters, which read 32-bit slots that the render publishes
// atomically, and prefault, which runs beside the render.
class SynthEngine
{
public:
    static constexpr int numLayers = 8;
    static constexpr int numSendEffects = 3;
    static constexpr int numSources = numLayers + numSendEffects; // layers 1..8, FX 1..3 returns
    static constexpr int numOutputChannels = 2 * numSources;
    static constexpr int maxBlockSize = 4096;
    // The sources one bit each, as FadeGains and getSoundingSources take them.
    static constexpr uint32_t layerSource (int32_t layer) noexcept { return 1u << layer; }
    static constexpr uint32_t reverbReturn = 1u << numLayers, delayReturn = 1u << (numLayers + 1),
                              chorusReturn = 1u << (numLayers + 2), allSources = (1u << numSources) - 1u,
                              allLayers = (1u << numLayers) - 1u;

    SynthEngine();
    ~SynthEngine();

    SynthEngine (const SynthEngine&) = delete;
    SynthEngine& operator= (const SynthEngine&) = delete;

    //==============================================================================
    void prepare (double sampleRate, int32_t blockSize);
    // Waits for the process-wide tables that loading left to a worker thread,
    // so that the audio callback never has to: call before playing.
    static void awaitSharedTables();

    // Before a global parameter's change reaches the engine, on another thread
    // than the audio one and without the engine lock: faults in the memory the
    // value brings into use (a send effect's lines and the buses when it is
    // switched on), so that the render that takes the change up touches only
    // resident pages.
    void prefault (int32_t index, float value);
    // The same for a sound loaded elsewhere, before its values reach the
    // engine: the layers given (a bit each) and the mix's own buffers, so
    // that the notes that play on the new sound touch only resident pages.
    void prefaultLayers (uint32_t layerBits);
    // Global, mixer and send-effect parameters by their parameter index, with
    // the normalised value 0..1. Indices the engine does not handle are
    // ignored: false for them.
    bool setGlobalParameter (int32_t index, float value);
    // Sound Quality: 0 Normal, 1 High. Retrigger Mode: 0 Normal, 1 "SH-101".
    void setSoundQuality (int32_t value);
    void setRetriggerMode (int32_t value);

    // A layer parameter by its layer-local index 3..191 with the normalised
    // value; applyToVoices is set for the per-block pass of modulated values.
    // False for a layer or index the engine does not handle.
    bool setLayerParameter (int32_t layer, int32_t local, float value, bool applyToVoices);
    // Per-note modulation of the voices the latest note-on of the layer started.
    void applyNoteModulation (int32_t layer, int32_t local, float value);
    void refreshVoiceParameter (int32_t layer, int32_t local);
    // A layer's settings that the processor passes as plain numbers rather
    // than as values through the layer's matrix: the vowel filter's vowel
    // slots 0..4 and vocal type, the filter mode, the allocation policy, the
    // voice count (voices times unison voices) and the pedal, which a layer
    // that stops taking it lets go.
    void setVowel (int32_t layer, int slot, int32_t vowel);
    void setVocalType (int32_t layer, int32_t type);
    void setFilterMode (int32_t layer, int32_t mode);
    void setPolyphonyMode (int32_t layer, int32_t mode);
    void setVoiceCount (int32_t layer, int32_t count);
    void releaseSustainPedal (int32_t layer);

    //==============================================================================
    void noteOn (int32_t layer, int32_t key, float velocity);
    void setTempo (double bpm);
    void setHostPosition (double quarterNotes);
    // Everything cleared: the send effects, and the voices, notes and strip
    // of every layer whose source bit is in layers (all by default).
    void reset (uint32_t layers = allLayers);

    // A reset that sounding sources must not hear as a click fades them out
    // first (dsp/ResetFade.h). The fade's owner keeps its clock and hands
    // each render these gains: for each source in `sources` (bit i for source
    // i, as getSoundingSources gives them), its place in the fade at the
    // render's first sample. The engine only scales by them.
    struct FadeGains
    {
        uint32_t sources = 0;
        int32_t length = 1;
        std::array<int32_t, numSources> position {};
    };
    // A layer's sound ends for good: no note, and its insert's and strip's
    // lines cleared, so nothing of it comes back once its fade has ended.
    void silenceLayer (int32_t layer);
    // What a load clears of a layer that is not heard: its insert's and
    // strip's lines, so the old sound does not come back on the new one.
    void clearLayerLines (int32_t layer);
    // The sources that sound now, bit by bit as FadeGains takes them: an
    // active layer, a send effect whose tail rings.
    uint32_t getSoundingSources() const noexcept;

    // The output pair 0..10 a source (layer 0..7, the FX 1..3 returns 8..10)
    // plays into: one that sounds moves there in a dip of its own, one that is
    // silent at once. At first each plays into the pair of its own number.
    void setOutputPair (int32_t source, int32_t pair);
    // The pair a source was last given, and the one it plays into now.
    int32_t getOutputPair (int32_t source) const noexcept { return outputSwitches.wantedPair (source); }
    int32_t getHeardOutputPair (int32_t source) const noexcept { return outputSwitches.heardPair (source); }

    // Adds n samples of every source into the output pairs: entries 2p and
    // 2p + 1 are pair p, into which the sources set to it play (at first layer
    // i into entries 2i and 2i + 1, the FX 1..3 returns into 16..21). The caller
    // clears the outputs and may pass the same buffers for several pairs
    // (they sum). Any n is accepted; it is rendered in pieces of at most 4096
    // samples. The fading sources are scaled by the fade's gains, whose places
    // count from the first sample.
    void render (float* const* outputs, int32_t n, const FadeGains& fade);
    void render (float* const* outputs, int32_t n);

    //==============================================================================
    // Editor reads, lock-free: layers 1-8 left, then layers 1-8 right.
    void getLayerLevels (float* out16) const noexcept;
    void getLayerClipFlags (uint8_t* out16) const noexcept;
    // Layer 1 LFO1, layer 1 LFO2, layer 2 LFO1, ...
    void getLfoLampFlags (uint8_t* out16) const noexcept;
    // FX 1 L, FX 1 R, FX 2 L, FX 2 R, FX 3 L, FX 3 R.
    void getReturnClipFlags (bool* out6) const noexcept;
    // Audio thread: whether a render since the last call changed any of the
    // values above but the LFO lamps, so that a sleeping editor needs to look
    // again; and the LFO lamps that changed, one bit each in the order above.
    // The lamps blink with no note, and only the few an editor shows count.
    bool takeDisplayChange() noexcept { return std::exchange (displayChanged, false); }
    uint32_t takeLfoLampChanges() noexcept { return std::exchange (lfoLampsChanged, 0u); }

    //==============================================================================
    SynthLayer& getLayer (int32_t index) noexcept { return *layers[(size_t) index]; }
    const SynthLayer& getLayer (int32_t index) const noexcept { return *layers[(size_t) index]; }
    LayerVoiceParams& getVoiceParams (int32_t index) noexcept { return *voiceParams[(size_t) index]; }
    const EngineTables& getTables() const noexcept { return tables; }
    const SampleRateContext& getContext() const noexcept { return context; }
    ReverbEffect& getReverb() noexcept { return *reverbEffect; }
    StereoDelayEffect& getDelay() noexcept { return *delayEffect; }
    ModulatedDelayEffect& getChorus() noexcept { return *chorusEffect; }

    double getTempo() const noexcept { return tempo; }
    int32_t getSelectedLayer() const noexcept { return selectedLayer; }
    float getMasterGain() const noexcept { return masterGain; }
    float getFaderGain (int32_t layer) const noexcept { return faderGain[(size_t) layer]; }
    // Effective send gain of FX k (0..2) for a layer, after State, Pre Fader and fader.
    float getSendGain (int32_t layer, int32_t effect) const noexcept { return layerSendGains[(size_t) layer][(size_t) effect]; }
    float getReturnFader (int32_t effect) const noexcept { return returnFader[(size_t) effect]; }
    float getReturnPan (int32_t effect) const noexcept { return returnPan[(size_t) effect]; }
    bool isEffectOn (int32_t effect) const noexcept { return effectOn[(size_t) effect] != 0; }

private:
    // A block's render in its stages (SynthEngine.cpp), which share a BlockMix.
    struct BlockMix;
    void renderBlock (float* const* outputs, int32_t n, const FadeGains& fade, int32_t fadeOffset);
    void stepMasterGain (BlockMix& block) noexcept;
    void mixLayer (int layer, float* const* outputs, BlockMix& block);
    void raiseMeters (int layer, float peakLeft, float peakRight) noexcept;
    void runSendEffects (BlockMix& block);
    void mixReturns (float* const* outputs, BlockMix& block) noexcept;
    void publishDisplay() noexcept;
    void clearBus (BlockMix& block, int effect) noexcept;
    void clearBuses (BlockMix& block) noexcept;
    void fillMasterRamp (BlockMix& block) noexcept;
    void setReturnStripParameter (int32_t index, float value);
    // Master Volume, the send effects' switches, the selected layer and the test sound.
    bool setMixParameter (int32_t index, float value);
    void updateSendGains (int32_t layer);
    bool shouldProcessEffect (int32_t effect) const noexcept;
    // The effect's tail rings: its return carries sound.
    bool returnSounds (int32_t effect) const noexcept;
    void populateEffect (int effect) const noexcept;
    // No layer sounds and no send effect rings: settings may jump.
    bool isSilent() const noexcept;
    // Scales a fading source's block (left, right) by its place in the fade.
    static void applyFade (const BlockMix& block, int source, float* left, float* right) noexcept;

    // Held by prefault, and by prepare while it resizes what prefault touches:
    // never on the audio thread.
    std::mutex resizeLock;
    std::unique_ptr<StereoDelayEffect> delayEffect;
    std::unique_ptr<ReverbEffect> reverbEffect;
    std::unique_ptr<ModulatedDelayEffect> chorusEffect;
    SampleRateContext context;
    EngineTables tables;
    std::array<std::unique_ptr<LayerVoiceParams>, numLayers> voiceParams;
    std::array<std::unique_ptr<SynthLayer>, numLayers> layers;

    double tempo = 120.0;
    int32_t selectedLayer = 0;
    int32_t testSoundLayer = 0;
    float masterGain = 0.0f;

    ZeroPageBuffer layerBuffers; // 16 x 4096: layer i left at 2i, right at 2i + 1
    ZeroPageBuffer busBuffers; // 6 x 4096: FX k left at 2k, right at 2k + 1
    float* layerLeft (int i) noexcept { return layerBuffers.data() + (size_t) (2 * i) * maxBlockSize; }
    float* layerRight (int i) noexcept { return layerBuffers.data() + (size_t) (2 * i + 1) * maxBlockSize; }
    float* busLeft (int k) noexcept { return busBuffers.data() + (size_t) (2 * k) * maxBlockSize; }
    float* busRight (int k) noexcept { return busBuffers.data() + (size_t) (2 * k + 1) * maxBlockSize; }

    // The returns, meters and lamps of a block in which no bus carries sound;
    // false (nothing done) while a return fader still glides. masterHeld: the
    // master gain rests at a finite value, so the master ramp was not filled.
    bool renderQuietReturns (float* const* outputs, int32_t n, bool anyLayerActive, bool masterHeld) noexcept;
    // The meters' and their clip lamps' decay over n samples.
    void stepMeters (int32_t n) noexcept;

    std::array<float, 16> meterPeak {};
    std::array<float, 16> layerClip {};
    // Bit j: meter j and its lamp are where a step leaves them (for this
    // rate); and they changed since they were last published.
    uint32_t metersResting = 0;
    uint32_t metersUnpublished = allMeters;
    static constexpr uint32_t allMeters = 0xffffu;
    std::array<float, 6> returnClip {};
    // The return lamps are where a step leaves them (for this rate); and they
    // changed since they were last published.
    bool returnClipsResting = false;
    bool returnClipsUnpublished = true;
    float clipDecayStep = 0.0f;

    std::array<float, numLayers> faderGain {};
    std::array<uint8_t, numLayers> preFader {};
    std::array<std::array<float, numLayers>, numSendEffects> sendLevel {};
    std::array<std::array<float, 4>, numLayers> layerSendGains {};
    std::array<float, numSendEffects> returnFader {};
    // The running values of the gains above: each glides once per sample to
    // its setting, as the layer volume does, so automation never steps.
    std::array<std::array<float, 4>, numLayers> smoothedSendGains {};
    std::array<float, numSendEffects> smoothedReturnFader {};
    float smoothedMasterGain = 0.0f;
    ZeroPageBuffer masterRamp; // this block's Master Volume, one value per sample
    std::array<uint8_t, numSendEffects> effectOn {};
    // The returns' strip EQ switches, landing in a dip of the return.
    ReturnPathSwitches returnSwitches;
    // Each source's output pair, moving in a dip of that source alone.
    OutputPairSwitches outputSwitches;
    SendEffects sendEffects() noexcept { return { *reverbEffect, *delayEffect, *chorusEffect }; }
    std::array<float, numSendEffects> returnPan {};
    // The balance each return's pan gives (MixLaws::balanceAt), worked out as the pan is set.
    std::array<MixLaws::Balance<float>, numSendEffects> returnBalance;
    // Last values of the rate-dependent send settings; negative until set.
    float earlyAttenuation = -1.0f, lateAttenuation = -1.0f, chorusHighPass = -1.0f;

    std::array<std::atomic<uint32_t>, 16> publishedLevels {};
    std::array<std::atomic<uint32_t>, 16> publishedLayerClips {};
    std::array<std::atomic<uint32_t>, 6> publishedReturnClips {};
    std::array<std::atomic<uint32_t>, 16> publishedLfoLamps {};
    bool displayChanged = false;
    uint32_t lfoLampsChanged = 0;
    // The levels as last counted as a change, and the least change counted: a
    // tenth of a frame of the 25-frame meters.
    std::array<float, 16> levelsShown {};
    static constexpr float shownLevelStep = 1.0f / 256.0f;
};
