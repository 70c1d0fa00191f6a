#pragma once

#include "parameters/EventsMap.h"
#include "parameters/ListenerArray.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterManager.h"
#include "platform/PluginHostInterface.h"
#include "presets/PresetCollection.h"
#include "processor/DisplayActivity.h"
#include "processor/HostParameterSlots.h"
#include "processor/KeyboardNoteExchange.h"
#include "processor/MidiControl.h"
#include "processor/PresetKind.h"
#include "processor/SoftwareDesignation.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class Preset;
class SettingsDirectory;

// The generic processor between the host and an instrument: the parameter
// store, the host parameter slots and state, the GUI event table, the MIDI
// learn map, the editor that is made once and shown by every host window,
// the settings folder and the hooks through which the editor works on preset
// collections. A concrete processor overrides the virtual operations; what
// is written here is the behaviour of those it leaves alone.
class BasePlugin : public juce::AudioProcessor,
                   public juce::AsyncUpdater,
                   public Parameter::Listener,
                   public SoftwareDesignation,
                   public PresetCollection::Listener,
                   public PluginHostInterface
{
public:
    // Told about host state calls (on the message thread) and presets.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void stateRestored (BasePlugin*) {}
        virtual void stateSaved (BasePlugin*) {}
        virtual void presetLoaded (PresetCollection*) {}
    };

    explicit BasePlugin (const BusesProperties& buses);
    ~BasePlugin() override;

    // Appends unless null or present; message thread only. A listener that
    // goes before the processor (an editor's window) removes itself.
    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    using juce::AudioProcessor::addListener;
    using juce::AudioProcessor::removeListener;

    //==============================================================================
    // Operations a concrete processor overrides.
    virtual void initialise();
    virtual juce::String getPluginName() const;
    virtual juce::String getShortName() const;
    virtual bool isStateXml (const juce::XmlElement& element) const;
    virtual void restoreStateXml (const juce::XmlElement& element);
    virtual std::unique_ptr<juce::XmlElement> createStateXml();
    virtual void restoreCurrentProgramStateXml (const juce::XmlElement& element);
    virtual std::unique_ptr<juce::XmlElement> createCurrentProgramStateXml();
    virtual bool isUserSettingsXml (const juce::XmlElement& element) const;
    virtual void applyUserSettingsXml (const juce::XmlElement& element);
    virtual std::unique_ptr<juce::XmlElement> createUserSettingsXml();
    virtual int getNumHostParameters() const;
    virtual juce::String getParameterDisplayText (int parameterIndex);
    virtual void handleEvent (int id);

    // Preset hooks: the base knows one collection, presetCollection.
    virtual PresetCollection* getPresetCollection (PresetKind kind);
    virtual std::unique_ptr<Preset> createPreset (PresetCollection* collection);
    virtual void applyPreset (PresetCollection* collection, const Preset& preset);
    virtual Preset* getDefaultPreset (PresetCollection* collection);
    virtual juce::String getPresetName (PresetCollection* collection);
    virtual void setPresetName (PresetCollection* collection, const juce::String& name);
    virtual bool isDefaultPresetCurrent (PresetCollection* collection);
    virtual void setDefaultPresetCurrent (PresetCollection* collection, bool isCurrent);
    virtual void setPresetModified (PresetCollection* collection, bool modified);
    virtual bool isPresetModified (PresetCollection* collection);
    virtual juce::String getPresetFile (PresetCollection* collection);
    virtual void setPresetFile (PresetCollection* collection, const juce::String& path);
    virtual bool hasCredits() const;
    // The id written into saved presets; an existing file keeps its author
    // when it carries this id. Never "0" or empty, which default files carry.
    virtual juce::String getPresetOwnerId() const;

    //==============================================================================
    // Current preset of a collection (message thread). Each answers through
    // the preset hooks above and tells the listeners after a change.
    void selectPresetFile (PresetCollection* collection, const juce::String& path);
    void selectPreviousPreset (PresetCollection* collection);
    void selectNextPreset (PresetCollection* collection);
    void loadDefaultPreset (PresetCollection* collection);
    // False, with name, flags, current file and collection unchanged, when
    // the file could not be written.
    bool savePresetFile (PresetCollection* collection, const juce::String& path);
    juce::String getPresetFolder (PresetCollection* collection);
    virtual juce::String getCreditsText() const;

    // Fixed host answers beyond juce::AudioProcessor.
    virtual int getMaxNumInputChannels() const;
    virtual int getMaxNumOutputChannels() const;
    virtual juce::String getMidiKeyName (int key) const;

    //==============================================================================
    // The editor, made once when first asked for and kept for the processor's
    // whole life. Its widgets measure text through the framework's desktop,
    // which starts a child process (the theme probe) when it is made, so a
    // host that never shows the editor never pays for it.
    // The factory makes it, ready to be shown: the plug-in's entry hands the
    // processor the editor's own, so the processor never names the editor's
    // code. A processor without a factory has no editor.
    using EditorFactory = std::function<std::unique_ptr<juce::Component> (BasePlugin&)>;
    void setEditorFactory (EditorFactory factory);
    void createEditorEarly();
    juce::Component* getEditorComponent();

    static bool isOwnXml (const juce::XmlElement& element, const juce::String& tag, const juce::String& application);
    bool isOwnXml (const juce::XmlElement& element, const juce::String& tag) const;
    std::unique_ptr<juce::XmlElement> createOwnXml (const juce::String& tag) const;
    static juce::String getFileWildcard (const juce::String& extension);

    //==============================================================================
    // Settings folder, named folders and the user settings file.
    juce::File getSettingsDirectory();
    bool registerDirectory (const juce::String& key, const juce::File& folder);
    juce::String getDirectory (const juce::String& key);
    void loadUserSettings();
    // False when the file could not be written (the old one then stays).
    bool saveUserSettings();

    //==============================================================================
    // Host parameter slots: assignment (the options page, state and map files).
    void assignHostParameter (int slot, Parameter* parameter);
    void clearHostParameter (int slot);
    void clearHostParameters();
    HostParameterSlots& getHostSlots() noexcept { return hostSlots; }
    void setHostParametersMapFile (const juce::String& path);
    juce::String getHostParametersMapFile() const;
    // Reads a map file into the slots; missing or foreign files change nothing.
    virtual void loadHostParametersMap (const juce::String& path);
    // Writes the map file in one step: false, and any old file kept, on failure.
    bool saveHostParametersMap (const juce::String& path) const;
    // A "HostParametersMap" element naming this plug-in (case ignored).
    bool isHostParametersMapXml (const juce::XmlElement* element) const;
    // Replaces the assignment by the map's; anything else changes nothing.
    void readHostParametersMap (const juce::XmlElement* element);
    std::unique_ptr<juce::XmlElement> createHostParametersMapXml() const;

    // Tells the host to re-read slot names, values and texts.
    void notifyHostDisplay();

    //==============================================================================
    // juce::AudioProcessor
    const juce::String getName() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return editorFactory != nullptr; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void reset() override {}
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destination) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    // The host's view of the slots.
    // The framework's forms with a length limit stay reachable.
    using juce::AudioProcessor::getParameterName;
    using juce::AudioProcessor::getParameterText;
    int getNumParameters() override;
    const juce::String getParameterName (int slot) override;
    float getParameter (int slot) override;
    const juce::String getParameterText (int slot) override;
    void setParameter (int slot, float value) override;
    bool isParameterAutomatable (int slot) const override;
    bool isMetaParameter (int) const override { return false; }

    // Parameter::Listener: the echo of parameter changes to the host.
    void parameterChanged (Parameter* parameter) override;
    void parameterChangeGestureBegin (Parameter* parameter) override;
    void parameterChangeGestureEnd (Parameter* parameter) override;

    // juce::AsyncUpdater: the state notifications.
    void handleAsyncUpdate() override;

    // PresetCollection::Listener
    void presetCollectionChanged (PresetCollection*) override {}

    // SoftwareDesignation (the concrete processor answers the rest).
    juce::String getFilePath() const override { return pluginFilePath; }

    //==============================================================================
    // PluginHostInterface
    int getUniqueId() const override { return 0; }
    int getPluginVersion() const override { return 0; }
    juce::String getVendorName() const override { return {}; }
    juce::String getProductName() const override { return getPluginName(); }
    int getNumHostInputChannels() const override { return getMaxNumInputChannels(); }
    int getNumHostOutputChannels() const override { return getMaxNumOutputChannels(); }
    juce::String getOutputPinLabel (int channel) const override;
    bool isOutputPinStereo (int channel) const override;
    juce::String getMidiKeyName (int channel, int key) const override;
    int getNumHostSlots() const override { return getNumHostParameters(); }
    juce::String getHostSlotName (int slot) const override;
    float getHostSlotValue (int slot) const override;
    juce::Rectangle<int> getEditorBounds() override;
    void setHostSlotValue (int slot, float normalisedValue) override;
    juce::String getHostSlotDisplayText (int slot) const override;
    juce::String getHostSlotLabel (int) const override { return {}; }
    bool canHostSlotBeAutomated (int slot) const override;
    bool setHostNotificationSink (HostNotificationSink* sink) override;

    // Output channel names and pairs, as the wrapper asks for its pins.
    const juce::String getOutputChannelName (int channel) const override;
    bool isOutputChannelStereoPair (int channel) const override;
    const juce::String getInputChannelName (int) const override { return {}; }
    bool isInputChannelStereoPair (int) const override { return false; }

    //==============================================================================
    // Members other parts of the program work on.
    ParameterManager parameterManager;
    std::unique_ptr<MidiControl> midiControl;
    EventsMap eventsMap;
    // 1 when MIDI arrived since the editor's lamp last looked (atomic exchange).
    std::atomic<int> midiActivity { 0 };
    // Raised by the audio thread for each block that moved something the
    // editor shows; wakes the editor's refresh from its sleep.
    DisplayActivity displayActivity;
    juce::MidiKeyboardState keyboardState;
    // The keyboard state's notes to and from the audio thread.
    KeyboardNoteExchange keyboardNotes { keyboardState };
    // The asynchronous notices of the values the audio thread changed, for
    // the editor's refresh to deliver (the audio callback opens its scope).
    DeferredNotices audioThreadNotices;
    juce::String presetAuthor;
    std::atomic<bool> loadDefaultHostMap { false };

protected:
    // Destroys the kept editor; the concrete processor's destructor calls it
    // before tearing down what the editor uses.
    void deleteEditor();

    void callPresetLoaded (PresetCollection* collection);

    std::unique_ptr<PresetCollection> presetCollection;
    juce::String presetFile;
    bool presetModified = false;
    bool defaultPresetCurrent = false;

private:
    // Selects the file after (+1) or before (-1) the current one, wrapping.
    void selectNeighbourPreset (PresetCollection* collection, int direction);

    // Calls f with the host's sink unless there is none, without a lock: the
    // audio thread tells the host what it changed itself. A sink withdrawn
    // meanwhile is not given up until the calls that read it have returned.
    template <typename Function>
    void withSink (Function&& f) const
    {
        sinkCalls.fetch_add (1);
        if (auto* s = sink.load())
            f (*s);
        sinkCalls.fetch_sub (1);
    }

    EditorFactory editorFactory;
    std::unique_ptr<juce::Component> editor;
    juce::String pluginFilePath;
    std::unique_ptr<SettingsDirectory> settingsDirectory;
    HostParameterSlots hostSlots;
    juce::CriticalSection hostMapFileLock;
    juce::String defaultHostMapFile;
    std::atomic<int> stateRestoredPending { 0 };
    std::atomic<int> stateSavedPending { 0 };
    ListenerArray<Listener> listeners;

    std::atomic<HostNotificationSink*> sink { nullptr };
    mutable std::atomic<int> sinkCalls { 0 };
    // A call to the host takes moments; one under way longer than this waits
    // for something, perhaps for the thread that withdraws the sink.
    static constexpr std::chrono::milliseconds sinkCallsWait { 2000 };

    JUCE_DECLARE_NON_COPYABLE (BasePlugin)
};
