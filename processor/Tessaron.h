#pragma once

#include "notes/VelocityCurves.h"
#include "parameters/ParameterModulationMatrix.h"
#include "parameters/ParameterPadlockRange.h"
#include "parameters/Preset.h"
#include "processor/BasePlugin.h"
#include "parameters/LayerParameterLayout.h"
#include "processor/DeferredChanges.h"
#include "processor/FadedReset.h"
#include "processor/ParameterRouter.h"
#include "processor/TessaronLayerSelection.h"
#include "processor/TessaronNoteInput.h"
#include "processor/TessaronOutputRouting.h"
#include "processor/TessaronPresetKinds.h"

#include <array>
#include <atomic>
#include <limits>
#include <memory>

class SynthEngine;

// The synthesizer's processor: the engine with its eight layers, and per
// layer the note input (note filter feeding an arpeggiator), a modulation
// matrix, velocity curves and two padlocks, plus the state of the five preset
// kinds. It turns host MIDI, tempo and automation into notes and parameter
// changes and renders the engine into 11 stereo output pairs.
//
// Layers are 0..7 here and 1..8 for the user; LayerParameterLayout numbers
// each layer's copies of the template parameters.
class Tessaron : public BasePlugin, public ParameterModulationMatrix::Listener
{
public:
    static constexpr int numLayers = LayerParameterLayout::numLayers;
    static constexpr int numSources = TessaronOutputRouting::numSources;

    // Told when a pitch-bend or modulation-wheel value reached the layers, on
    // the thread that applied it (the audio thread for MIDI).
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void pitchBendChanged() {}
        virtual void modulationWheelChanged() {}
    };

    Tessaron();
    ~Tessaron() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    using BasePlugin::addListener;
    using juce::AudioProcessor::removeListener;

    //==============================================================================
    // BasePlugin
    void initialise() override;
    juce::String getPluginName() const override { return "Morvanta"; }
    juce::String getShortName() const override { return "VK"; }
    std::unique_ptr<juce::XmlElement> createUserSettingsXml() override;
    void applyUserSettingsXml (const juce::XmlElement& element) override;
    void restoreStateXml (const juce::XmlElement& element) override;
    void handleEvent (int id) override;
    bool hasCredits() const override { return true; }
    juce::String getCreditsText() const override { return creditsText; }
    int getMaxNumInputChannels() const override { return 0; }
    int getMaxNumOutputChannels() const override { return 2 * numSources; }
    juce::String getMidiKeyName (int) const override { return {}; }
    using BasePlugin::getMidiKeyName;
    const juce::String getOutputChannelName (int channel) const override;
    bool isOutputChannelStereoPair (int) const override { return true; }

    // PluginHostInterface identity.
    int getUniqueId() const override { return ('V' << 24) | ('K' << 16) | ('1' << 8) | '1'; }
    int getPluginVersion() const override { return 0x10001; }
    juce::String getVendorName() const override { return "Trelvik"; }

    // SoftwareDesignation
    juce::String getDescription() const override { return "Multitimbral Polyphonic Synthesizer"; }
    juce::String getVersion() const override { return "1.0.1"; }
    juce::String getWebAddress() const override;
    juce::String getYear() const override;
    juce::String getBuildDate() const override;
    juce::String getFormat() const override { return "VST"; }
    juce::String getPlatform() const override { return "64bit"; }

    //==============================================================================
    // Audio callback (TessaronAudio.cpp).
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    void renderPendingSamples();
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }

    //==============================================================================
    // Note forwarding from the note input to the engine (TessaronMidi.cpp).
    void startNote (int layer, int key, float velocity);
    void releaseNote (int layer, int key);
    // The pitch bend and modulation wheel of a channel, for the layers
    // among layers that listen to it.
    void handlePitchBend (int channel, float value, std::uint32_t layers = FadedReset::allLayers);
    void handleModulationWheel (int channel, float value, std::uint32_t layers = FadedReset::allLayers);

    //==============================================================================
    // Parameter routing (TessaronRouting.cpp).
    void parameterChanged (Parameter* parameter) override;
    void parameterChangeGestureBegin (Parameter* parameter) override;
    void parameterChangeGestureEnd (Parameter* parameter) override;
    void setModulationSourceValue (int layer, int source, float value);
    void updateSourceTargets (int layer, int source);
    void updateEngineParameter (int layer, int local);
    int getMatrixLayer (const ParameterModulationMatrix* matrix) const noexcept;

    void assignAdded (ParameterModulationMatrix* matrix, const ParameterModulationMatrix::Assign& added) override;
    void assignRemoved (ParameterModulationMatrix* matrix, const ParameterModulationMatrix::Assign& removed) override;
    void assignChanged (ParameterModulationMatrix* matrix, const ParameterModulationMatrix::Assign& before,
                        const ParameterModulationMatrix::Assign& after) override;
    void pitchScaleChanged (ParameterModulationMatrix* matrix, int key) override;

    //==============================================================================
    // Editor queries. The meters, lamps and clip flags are read without a
    // lock, as the render publishes them; without an engine out is untouched.
    // Layers 1..8 left, then right; LFO lamps layer 1 LFO 1, layer 1 LFO 2, ...
    void getLayerLevels (float* out16) const;
    void getLayerClipFlags (uint8_t* out16) const;
    void getLfoLampFlags (uint8_t* out16) const;
    void getEffectClipFlags (bool* out6) const;
    void toggleArpePadlock();
    void setArpePadlock (int layer, bool locked);
    void addArpePadlockListener (ParameterPadlock::Listener* listener);
    void removeArpePadlockListener (ParameterPadlock::Listener* listener);
    void addLayerPadlockListener (ParameterPadlock::Listener* listener);
    void removeLayerPadlockListener (ParameterPadlock::Listener* listener);

    // Clears the modified flags of every kind whose layer padlocks allow it.
    void clearPresetModifiedFlags();

    //==============================================================================
    // Preset kinds and the host state (TessaronPresets.cpp). Every create
    // returns a new preset of the kind's current values (version "1.0");
    // every apply sets values with notification. Timbre and arpeggiator
    // presets store layer-local indices; their create gives null for a layer
    // outside 0..7.

    // Layer values first, then the global ones, each group by index.
    class GlobalPresetComparator : public Preset::Comparator
    {
    public:
        int compareElements (const Preset::Value* a, const Preset::Value* b) const override;
    };

    std::unique_ptr<Preset> createGlobalPreset();
    void applyGlobalPreset (const Preset& preset);
    std::unique_ptr<Preset> createTimbrePreset (int layer);
    void applyTimbrePreset (int layer, const Preset& preset);
    std::unique_ptr<Preset> createArpePreset (int layer);
    void applyArpePreset (int layer, const Preset& preset);
    std::unique_ptr<Preset> createReverbPreset();
    void applyReverbPreset (const Preset& preset);
    std::unique_ptr<Preset> createDelayPreset();
    void applyDelayPreset (const Preset& preset);
    std::unique_ptr<Preset> createOtherParametersPreset();
    void applyOtherParametersPreset (const Preset& preset);
    bool isGlobalPresetModified() const;
    // Claims a preset file for the current author when it carries our owner
    // id under another author. Files of other owners, and files without an
    // id, stay as they are. True when the file was rewritten.
    bool updatePresetAuthor (const juce::String& path);

    // Factory presets. True when one of the five preset folders holds
    // anything at all (hidden items too, sub-folders not searched).
    bool hasPresetFiles();
    // Where the installer puts the factory archive: the common application
    // data folder, "Trelvik", the plug-in's name, the archive's fixed name;
    // when it is not there but in the user's data folder ($XDG_DATA_HOME,
    // else ~/.local/share) under the same names, that one.
    virtual juce::File getFactoryPresetArchive();
    // Preset folder name -> its files' extension, for each of the five kinds.
    static juce::StringPairArray getPresetKindExtensions();

    std::unique_ptr<juce::XmlElement> createStateXml() override;
    juce::String getParameterDisplayText (int index) override;

    PresetCollection* getPresetCollection (PresetKind kind) override;
    std::unique_ptr<Preset> createPreset (PresetCollection* collection) override;
    void applyPreset (PresetCollection* collection, const Preset& preset) override;
    Preset* getDefaultPreset (PresetCollection* collection) override;
    juce::String getPresetName (PresetCollection* collection) override;
    void setPresetName (PresetCollection* collection, const juce::String& name) override;
    bool isDefaultPresetCurrent (PresetCollection* collection) override;
    void setDefaultPresetCurrent (PresetCollection* collection, bool isCurrent) override;
    void setPresetModified (PresetCollection* collection, bool modified) override;
    bool isPresetModified (PresetCollection* collection) override;
    juce::String getPresetFile (PresetCollection* collection) override;
    void setPresetFile (PresetCollection* collection, const juce::String& path) override;

    int getEditedLayer() const noexcept { return layerSelection.getEditedLayer(); }
    int getZoneLearnMode() const noexcept { return layerSelection.getZoneLearnMode(); }
    // The output pair 0..10 the engine holds for a source (layers 0..7, the
    // FX returns 8..10), whether it has moved there yet or not; -1 for none.
    int getOutputPair (int source) const;

    SynthEngine* getEngine() noexcept { return engine.get(); }
    juce::CriticalSection& getEngineLock() noexcept { return engineLock; }
    TessaronNoteInput& getNoteInput() noexcept { return noteInput; }
    ParameterModulationMatrix& getMatrix (int layer) noexcept { return matrices[(size_t) layer]; }
    VelocityCurves& getVelocityCurves (int layer) noexcept { return velocityCurves[(size_t) layer]; }
    ParameterPadlockRange& getArpePadlock (int layer) noexcept { return arpePadlocks[(size_t) layer]; }
    ParameterPadlockRange& getLayerPadlock (int layer) noexcept { return layerPadlocks[(size_t) layer]; }

    // The preset kinds' collections, files and flags (TessaronPresetKinds.cpp).
    TessaronPresetKinds presetKinds;
    bool keyboardVisible = true;

private:
    friend class TessaronNoteInput;
    // Where each change goes: the processor's rows reach its parts.
    friend class ParameterRouter;

    void createLayerParameters();
    // The parameter whose host slot hears a gesture on p: for a template
    // parameter, the edited layer's copy.
    Parameter* gestureTarget (Parameter* p);
    // The copy each template parameter's open gesture began on, so that its
    // end reaches the same slot though the edited layer changed meanwhile.
    // Gestures come from the editor, on the message thread only.
    std::array<Parameter*, (size_t) LayerParameterLayout::templateIndices.size()> openGestureCopies {};
    // Whether a locked layer or arpeggiator padlock holds the index.
    bool isInLockedPadlock (int index) const;
    // A timbre (or its arpeggiator part) loaded into a layer changes the
    // global preset, unless a locked padlock keeps that part out of it.
    void markGlobalPresetChangedByLayer (int layer, bool arpeggiatorPart);
    void createPresetCollections();
    // The name parameter of a collection's kind (by its name), -1 for none.
    int presetNameIndex (PresetCollection* collection) const;

    void globalParameterChanged (Parameter* parameter, int index);
    // After a sound was loaded on a thread that does not render: faults in
    // what the enabled layers will write, before the audio thread plays them.
    void prefaultEnabledLayers();

    // Changes of the sound from threads other than the rendering one wait in
    // `deferredChanges` until the audio thread applies them at the start of
    // its next block. A thread changes the sound at once while no block
    // renders (before the first, after releaseResources) and on the audio
    // thread itself, so hosts and tests that stay on one thread hear every
    // change where they made it. True when the change was kept for later;
    // otherwise the caller makes it now.
    bool deferSoundChange (const DeferredChanges::Change& change);
    // Keeps the change for the rendering thread, or makes it now (router).
    void changeSound (const DeferredChanges::Change& change);
    // True when this thread must leave its change to the rendering thread.
    bool leavesSoundToAudioThread();
    bool deferSoundClear (std::uint32_t clear);
    // True on the audio thread inside processBlock, where the matrices are
    // read through their pinned routing, without their locks.
    bool isRendering() const noexcept;
    // Applies what other threads left, at most limit parameter changes (the
    // rest waits for the next call).
    void applyDeferredChanges (int limit = std::numeric_limits<int>::max());

    // Resets that a sounding engine would play as a click (TessaronReset.cpp),
    // as fadedReset decides them. On the audio thread while what the reset
    // clears sounds: starts the fade and true, the reset waiting for its end
    // (and this thread's changes with it). Otherwise false: the caller resets.
    bool resetWaitsForFade (const FadedReset::Reset& reset);
    // A load's reset: true when it comes later (at a fade's end, or in the
    // block that takes up a load from another thread); the caller makes it
    // with resetAtOnce after the load's values otherwise.
    bool resetsLater (const FadedReset::Reset& reset);
    // The one way a reset is made at once: the engine's calls, then its
    // layers' bookkeeping, the pedal handed back to those whose notes no
    // longer wait (valuesFollow: the load's values are still to come).
    void resetAtOnce (const FadedReset::Reset& reset, bool valuesFollow);
    // A preset kind's load (TessaronPresets.cpp): the reset asked for before
    // any value, the values, and the reset made at once unless it comes later.
    template <typename Apply>
    void loadWithReset (const FadedReset::Reset& reset, Apply&& applyValues);
    // A cause that stops layers' notes (All Notes Off, an arpeggiator's
    // restart): faded while they sound, at once otherwise.
    void stopNotes (std::uint32_t layers);
    // The engine's calls of a reset, the one mapping for a reset that follows
    // its fade (faded: its notes faded out, and stop) and one made at once.
    void makeReset (const FadedReset::Reset& reset, bool faded);
    // The layers a fade's loads found silent take their new sound before its
    // end: their reset, as that end would make it (settleLayers), and their
    // values, a share at each of the fade's blocks but its last.
    void settleLayers (std::uint32_t layers);
    // At a block's start (n samples) while a fade runs.
    void landSettledValues (int n);
    // samples of the fade were rendered (or will never be heard): at its end,
    // the one place it ends, the reset, then the load's values and the notes
    // that waited for it. Inside a block the values land over the samples
    // that follow (landValues), else all at once.
    void passFade (int samples);
    // After samples more of a landing: their share of the load's values, and
    // the waiting notes once all have landed.
    void landValues (int samples);
    // Plays what waited for the layers that no longer wait, on the pedal the
    // player keeps, once the load's changes have landed.
    void releaseWaitingNotes();
    // A layer setting whose engine handling stops the layer's notes (its
    // polyphony or unisono): while the layer sounds, its notes fade out first
    // and the change, kept again, lands at the fade's end. True when kept.
    bool keepsChangeForLayerFade (const ParameterRouter::Route& route, const DeferredChanges::Change& change);
    // Such a setting taken up at once, its engine handling having reset the
    // notes: the rest of the reset, as every reset made at once has it.
    void madeLayerSettingReset (const ParameterRouter::Route& route);
    static bool stopsLayerNotes (const ParameterRouter::Route& route);
    void refreshVoiceParameter (int layer, int local);
    // The parameter of an index without the manager's lock, which the threads
    // that set values hold most of the time; null for none.
    Parameter* parameterAt (int index) const;
    int getIntValueAt (int index) const;
    void updateVoiceCount (int layer);
    // A layer's plain normalised value of a local: its copy's, 0 for a local
    // the layers have no copy of (Voice Volume, which the matrix moves too).
    float layerBaseValue (int layer, int local) const;
    float getModulatedValue (int layer, int local) const;
    int getEditedLayerChannel() const;

    // The engine's lock-free reads for the editor; nothing without an engine.
    template <typename Read>
    void readDisplay (Read&& read) const;

    template <typename Function>
    void withEngine (Function&& f)
    {
        const juce::ScopedLock sl (engineLock);
        if (engine != nullptr)
            f (*engine);
    }

    // Reads a layer's matrix routing: on the audio thread inside a block the
    // current one pinned without the lock (f must not read the matrix again),
    // else the current one under the matrix's lock.
    template <typename Function>
    auto readMatrix (int layer, Function&& f) const
    {
        const auto& matrix = matrices[(size_t) layer];
        if (isRendering())
        {
            matrix.pinRouting();
            return f (matrix.getPinnedRouting());
        }
        const juce::ScopedLock sl (matrix.getLock());
        return f (matrix.getRouting());
    }

    // Locks. On the audio thread, and everywhere else, they nest in one order:
    //   audioLock
    //   -> the arpeggiator locks (the audio callback takes all eight, layer 0
    //      first; other threads take one at a time)
    //   -> a note filter's lock (its output re-enters its arpeggiator's lock)
    //   -> a matrix's lock, the MIDI learn map's lock, the parameter store's
    //      read lock
    //   -> engineLock (innermost: nothing is taken while it is held, but for
    //      the engine's resize lock while it prepares, which no block takes)
    // So a change that touches an arpeggiator and its note filter takes the
    // arpeggiator first, and regrouping arpeggiators takes audioLock before
    // any arpeggiator lock. While blocks render, parameter changes and preset
    // loads on other threads leave the engine, arpeggiators, note filters and
    // routing to the audio thread (deferredChanges), and the audio thread
    // reads the matrices, parameters and MIDI learn map without their locks;
    // the editor reads an arpeggiator's step and the sync mode without their
    // locks, and the user's release of latched notes waits for the next
    // block's start (noteInput). The regrouping of arpeggiators and the note
    // input's settings take these locks only while no block renders, as do
    // prepare and release, under the wrapper's callback lock. The keyboard
    // state's lock is the editor's: the audio thread trades notes with it
    // through keyboardNotes, without that lock. A change that switches a send
    // effect on faults its lines in on its own thread, under the engine's
    // resize lock only, so the blocks that take it up write resident pages.
    // A parameter the audio thread changes itself finds its host slot and the
    // host's sink without a lock, a name routed there is read as a number
    // without its text's lock, and the notices for the editor (the MIDI learn
    // map's too) wait in audioThreadNotices.
    std::unique_ptr<SynthEngine> engine;
    juce::CriticalSection engineLock;
    DeferredChanges deferredChanges;
    ParameterRouter router { *this };
    // A whole preset's changes (some 3000) land within a dozen blocks, and
    // none of those blocks spends more than a fraction of its time on them:
    // 256 a block, or one a sample in a longer block, whose time grows alike.
    // A faded reset's load, whose notes wait for it, lands faster: evenly
    // over the 1.5 ms after the fade's end (landingSamples), in stretches of
    // at most landingPiece samples, so no one small block takes it all.
    static constexpr int maxDeferredChangesPerBlock = 256;
    int changesPerBlock = maxDeferredChangesPerBlock;
    // Audio thread: those values while they are taken up, empty otherwise;
    // kept here rather than on the block's stack, which is the host's.
    DeferredChanges::Batch settledValues;
    static constexpr int landingPiece = 16;
    int landingSamples = 66;
    // Changes per sample while a faded reset's load lands; 0 when none does.
    int landingPerSample = 0;
    std::array<Parameter*, DeferredChanges::numIndices> parametersByIndex {};
    // The thread inside or last inside processBlock (null while none renders),
    // and whether it is inside now.
    std::atomic<void*> audioThread { nullptr };
    std::atomic<bool> insideBlock { false };
    std::array<ParameterModulationMatrix, numLayers> matrices;
    juce::CriticalSection audioLock;
    // The note filters, arpeggiators and sync groups (TessaronNoteInput.cpp).
    TessaronNoteInput noteInput { *this };
    TessaronOutputRouting outputRouting;
    // The edited layer and the zone learning (TessaronLayerSelection.cpp).
    TessaronLayerSelection layerSelection { parameterManager, [this] (int index) { return parameterAt (index); } };
    int pendingSamples = 0;
    // Audio thread: the reset the running fade ends in, the load landing
    // after it and the notes that wait for both.
    FadedReset fadedReset;
    // Audio thread: whether this block moved something the editor shows.
    bool displayMoved = false;
    std::array<VelocityCurves, numLayers> velocityCurves;
    std::array<ParameterPadlockRange, numLayers> arpePadlocks;
    std::array<ParameterPadlockRange, numLayers> layerPadlocks;
    ListenerArray<Listener> listeners;
    juce::String creditsText;

    JUCE_DECLARE_NON_COPYABLE (Tessaron)
};
