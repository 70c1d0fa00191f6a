/*
 * Joins the parameters, MIDI control, presets, settings and editor of a plug-in to its host. Host
 * values enter through setParameter and reach the parameter assigned to the slot; changes from
 * elsewhere leave through parameterChanged to the notification sink, and a mark on the slot keeps
 * the host's own writes from echoing. Saving and restoring state sets a flag, and
 * handleAsyncUpdate tells the listeners later. Many methods are neutral defaults for a derived
 * class to replace, so initialise has to run after construction, on the complete object.
 */
#include "processor/BasePlugin.h"
#include "processor/StateChunk.h"

#include "parameters/Preset.h"
#include "parameters/XmlHelpers.h"
#include "platform/SafePath.h"
#include "presets/SettingsDirectory.h"
#include "processor/AudioProcessorEditorWrapper.h"

#include <thread>

BasePlugin::BasePlugin (const BusesProperties& buses) : juce::AudioProcessor (buses)
{
    midiControl = std::make_unique<MidiControl> (&parameterManager);
    parameterManager.loadFromResource ("parameters.xml");
    eventsMap.loadFromResource ("events.xml");
    eventsMap.addBuiltInCommands();
    pluginFilePath = juce::File::getSpecialLocation (juce::File::currentApplicationFile).getFullPathName();
}

BasePlugin::~BasePlugin()
{
    // Comes first, so that handleAsyncUpdate cannot be delivered once destruction has begun.
    cancelPendingUpdate();
    if (presetCollection != nullptr)
        presetCollection->removeListener (this);
    // Deleted here and not along with the members, so that the parameters and other members the
    // editor may refer to still exist.
    deleteEditor();
}

void BasePlugin::addListener (Listener* listener) { listeners.add (listener); }

void BasePlugin::removeListener (Listener* listener) { listeners.remove (listener); }

//==============================================================================
void BasePlugin::initialise()
{
    // Registered first, so that changes made by the loading steps below already reach
    // parameterChanged.
    parameterManager.addListenerToAll (this);
    // Has to precede the map steps: applying the settings may supply the map files and the
    // load-at-start flags tested below.
    loadUserSettings();
    midiControl->setName (getPluginName());
    if (midiControl->getLoadMapOnStart())
    {
        // Text that yields no usable path gives File(), and the map is then left unloaded.
        const auto mapFile = SafePath::fromText (midiControl->getMapFile());
        if (mapFile != juce::File())
            midiControl->loadFile (mapFile);
    }
    if (loadDefaultHostMap)
        loadHostParametersMap (getHostParametersMapFile());
}

juce::String BasePlugin::getPluginName() const { return "BasePlugin"; }
juce::String BasePlugin::getShortName() const { return "XX"; }

bool BasePlugin::isStateXml (const juce::XmlElement& element) const { return isOwnXml (element, "PluginState"); }
void BasePlugin::restoreStateXml (const juce::XmlElement&) {}
// Uses the same tag and application name that isStateXml tests, so an element made here is
// recognised there. A derived class that changes one must change the other.
std::unique_ptr<juce::XmlElement> BasePlugin::createStateXml() { return createOwnXml ("PluginState"); }
void BasePlugin::restoreCurrentProgramStateXml (const juce::XmlElement&) {}
// Null makes getCurrentProgramStateInformation leave the host's block as it was.
std::unique_ptr<juce::XmlElement> BasePlugin::createCurrentProgramStateXml() { return nullptr; }
bool BasePlugin::isUserSettingsXml (const juce::XmlElement& element) const { return isOwnXml (element, "UserSettings"); }
void BasePlugin::applyUserSettingsXml (const juce::XmlElement&) {}
// Null makes saveUserSettings return false without touching the file, so settings are stored only
// once a derived class supplies an element.
std::unique_ptr<juce::XmlElement> BasePlugin::createUserSettingsXml() { return nullptr; }
int BasePlugin::getNumHostParameters() const { return HostParameterSlots::numSlots; }
juce::String BasePlugin::getParameterDisplayText (int parameterIndex) { return parameterManager.getTextValue (parameterIndex); }
void BasePlugin::handleEvent (int) {}

PresetCollection* BasePlugin::getPresetCollection (PresetKind) { return presetCollection.get(); }
std::unique_ptr<Preset> BasePlugin::createPreset (PresetCollection*) { return nullptr; }
void BasePlugin::applyPreset (PresetCollection*, const Preset&) {}
Preset* BasePlugin::getDefaultPreset (PresetCollection*) { return nullptr; }
juce::String BasePlugin::getPresetName (PresetCollection*) { return {}; }
void BasePlugin::setPresetName (PresetCollection*, const juce::String&) {}

// The modified flag, file path and default flag kept here belong to presetCollection alone. For
// another collection the getters answer false or empty and the setters do nothing. Null is tested
// separately because presetCollection may itself be null and would then compare equal.
bool BasePlugin::isDefaultPresetCurrent (PresetCollection* collection)
{
    return collection != nullptr && collection == presetCollection.get() && defaultPresetCurrent;
}

void BasePlugin::setDefaultPresetCurrent (PresetCollection* collection, bool isCurrent)
{
    if (collection != nullptr && collection == presetCollection.get())
        defaultPresetCurrent = isCurrent;
}

void BasePlugin::setPresetModified (PresetCollection* collection, bool modified)
{
    if (collection != nullptr && collection == presetCollection.get())
        presetModified = modified;
}

bool BasePlugin::isPresetModified (PresetCollection* collection)
{
    return collection != nullptr && collection == presetCollection.get() && presetModified;
}

juce::String BasePlugin::getPresetFile (PresetCollection* collection)
{
    return collection != nullptr && collection == presetCollection.get() ? presetFile : juce::String();
}

void BasePlugin::setPresetFile (PresetCollection* collection, const juce::String& path)
{
    if (collection != nullptr && collection == presetCollection.get())
        presetFile = path;
}

bool BasePlugin::hasCredits() const { return false; }
juce::String BasePlugin::getCreditsText() const { return {}; }

int BasePlugin::getMaxNumInputChannels() const { return 0; }
int BasePlugin::getMaxNumOutputChannels() const { return 0; }
juce::String BasePlugin::getMidiKeyName (int) const { return {}; }

void BasePlugin::callPresetLoaded (PresetCollection* collection)
{
    listeners.call ([collection] (Listener& l) { l.presetLoaded (collection); });
}

//==============================================================================
void BasePlugin::setEditorFactory (EditorFactory factory) { editorFactory = std::move (factory); }

// Creates the editor at most once, so getEditorComponent and createEditor can both call it freely.
// Without a factory, or when the factory gives null, editor stays null and a later call tries
// again.
void BasePlugin::createEditorEarly()
{
    if (editor != nullptr || editorFactory == nullptr)
        return;
    editor = editorFactory (*this);
    if (editor == nullptr)
        return;

    // The widgets take values from the asynchronous notifications, which for
    // the values set before the editor existed have long been delivered.
    for (int i = 0; i < parameterManager.getNumParameters(); ++i)
        if (auto* parameter = parameterManager.getParameter (i))
            parameter->triggerAsyncUpdate();
}

juce::Component* BasePlugin::getEditorComponent()
{
    createEditorEarly();
    return editor.get();
}

// Creates the editor when there is none yet. An empty rectangle is the answer when no editor could
// be made.
juce::Rectangle<int> BasePlugin::getEditorBounds()
{
    // The kept editor knows its size while hidden, with its refresh stopped.
    auto* e = getEditorComponent();
    return e != nullptr ? e->getLocalBounds() : juce::Rectangle<int>();
}

void BasePlugin::deleteEditor() { editor.reset(); }

// The host owns and deletes the returned wrapper, while the editor inside stays with this object.
// Reopening the window therefore shows the same component again, with the state it had.
juce::AudioProcessorEditor* BasePlugin::createEditor()
{
    createEditorEarly();
    if (editor == nullptr)
        return nullptr;
    return new AudioProcessorEditorWrapper (*this, *editor);
}

bool BasePlugin::isOwnXml (const juce::XmlElement& element, const juce::String& tag, const juce::String& application)
{
    // The application name is compared without regard to letter case. A missing attribute reads as
    // empty text, so such an element is not accepted for a plug-in that has a name.
    return XmlHelpers::hasTagName (element, tag) && element.getStringAttribute ("application").equalsIgnoreCase (application);
}

bool BasePlugin::isOwnXml (const juce::XmlElement& element, const juce::String& tag) const
{
    return isOwnXml (element, tag, getName());
}

std::unique_ptr<juce::XmlElement> BasePlugin::createOwnXml (const juce::String& tag) const
{
    auto xml = std::make_unique<juce::XmlElement> (tag);
    xml->setAttribute ("application", getName());
    return xml;
}

juce::String BasePlugin::getFileWildcard (const juce::String& extension) { return "*" + extension; }

//==============================================================================
juce::File BasePlugin::getSettingsDirectory()
{
    // Made on first use and not in the constructor, where getPluginName could not yet reach a
    // derived class's version. The name is fixed from then on, since SettingsDirectory keeps its
    // own copy.
    if (settingsDirectory == nullptr)
        settingsDirectory = std::make_unique<SettingsDirectory> (getPluginName());
    return settingsDirectory->getFolder();
}

bool BasePlugin::registerDirectory (const juce::String& key, const juce::File& folder)
{
    // Called for its side effect: settingsDirectory is null until the first such call, and the
    // next line dereferences it. The other settings methods do the same.
    getSettingsDirectory();
    return settingsDirectory->registerDirectory (key, folder);
}

juce::String BasePlugin::getDirectory (const juce::String& key)
{
    getSettingsDirectory();
    // A key never registered gives File(), whose path is empty text.
    return settingsDirectory->getDirectory (key).getFullPathName();
}

void BasePlugin::loadUserSettings()
{
    getSettingsDirectory();
    // A missing or unparsable file skips this step, so the values already in place remain. The
    // root's tag and application are not tested before the call.
    if (auto xml = settingsDirectory->readUserSettings())
        applyUserSettingsXml (*xml);
}

bool BasePlugin::saveUserSettings()
{
    getSettingsDirectory();
    auto xml = createUserSettingsXml();
    return xml != nullptr && settingsDirectory->writeUserSettings (*xml);
}

//==============================================================================
void BasePlugin::assignHostParameter (int slot, Parameter* parameter)
{
    if (hostSlots.assign (slot, parameter))
        notifyHostDisplay();
}

// Emptied slots show "Parameter N" from now on; the host must re-read them
// like a newly filled slot.
void BasePlugin::clearHostParameter (int slot)
{
    if (hostSlots.clear (slot))
        notifyHostDisplay();
}

void BasePlugin::clearHostParameters()
{
    // One update covers all the slots, instead of one for each emptied slot.
    if (hostSlots.clearAll())
        notifyHostDisplay();
}

void BasePlugin::setHostParametersMapFile (const juce::String& path)
{
    const juce::ScopedLock sl (hostMapFileLock);
    defaultHostMapFile = path;
}

juce::String BasePlugin::getHostParametersMapFile() const
{
    // The returned copy is made before the lock is released, so a concurrent
    // setHostParametersMapFile cannot change the text while it is being copied.
    const juce::ScopedLock sl (hostMapFileLock);
    return defaultHostMapFile;
}

void BasePlugin::notifyHostDisplay()
{
    withSink ([] (HostNotificationSink& s) { s.updateDisplay(); });
}

// Replaces the sink, then polls sinkCalls every 100 microseconds until it is zero or sinkCallsWait
// has passed. True means the calls under way have ended, so the previous sink is no longer needed.
// False means the time ran out and a call may still be using it, so the caller must keep it alive.
bool BasePlugin::setHostNotificationSink (HostNotificationSink* newSink)
{
    // Every call that starts from now on reads the new sink (the two orders
    // are sequentially consistent); the ones under way end soon, unless the
    // host holds one until the thread withdrawing the sink returns.
    sink.store (newSink);
    // A steady clock, so that setting the system time can neither stretch nor cut the wait.
    const auto limit = std::chrono::steady_clock::now() + sinkCallsWait;
    while (sinkCalls.load() != 0)
    {
        if (std::chrono::steady_clock::now() >= limit)
            return false;
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
    return true;
}

//==============================================================================
const juce::String BasePlugin::getName() const { return getPluginName(); }

void BasePlugin::getStateInformation (juce::MemoryBlock& destination)
{
    // When no element is made, destination is left as it was.
    if (auto xml = createStateXml())
        StateChunk::write (*xml, destination);
    // The flag is set before the update is triggered, so the handler is sure to find it. Several
    // saves before the handler runs are reported as one stateSaved.
    stateSavedPending.exchange (1);
    triggerAsyncUpdate();
}

void BasePlugin::setStateInformation (const void* data, int sizeInBytes)
{
    // Data that gives no element restores nothing, yet the flag below is set all the same, so
    // stateRestored tells listeners that the host made the call, not that values changed.
    if (auto xml = StateChunk::read (data, sizeInBytes))
        restoreStateXml (*xml);
    stateRestoredPending.exchange (1);
    triggerAsyncUpdate();
}

// Unlike the full state, the program state sets no flag, so listeners are not told of it.
void BasePlugin::getCurrentProgramStateInformation (juce::MemoryBlock& destination)
{
    if (auto xml = createCurrentProgramStateXml())
        StateChunk::write (*xml, destination);
}

void BasePlugin::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = StateChunk::read (data, sizeInBytes))
        restoreCurrentProgramStateXml (*xml);
}

//==============================================================================
int BasePlugin::getNumParameters() { return getNumHostParameters(); }

const juce::String BasePlugin::getParameterName (int slot) { return getHostSlotName (slot); }

float BasePlugin::getParameter (int slot) { return getHostSlotValue (slot); }

const juce::String BasePlugin::getParameterText (int slot)
{
    // Goes by the parameter's index, not the slot, because getParameterDisplayText knows nothing
    // of slots.
    if (auto* p = hostSlots.getParameter (slot))
        return getParameterDisplayText (p->getIndex());
    return hostSlots.getEmptySlotText (slot);
}

void BasePlugin::setParameter (int slot, float value)
{
    if (! HostParameterSlots::isSlot (slot))
        return;
    // Stored even for an empty slot, so that getHostSlotValue can give the host back what it
    // wrote.
    hostSlots.setHostValue (slot, value);
    auto* p = hostSlots.getParameter (slot);
    if (p == nullptr)
        return;
    // Without the mark the host would get its own value back as new automation. If it writes 0.5
    // to slot 3, the parameter takes 0.5, parameterChanged finds slot 3 marked and returns before
    // reaching the sink. The mark covers only notifications delivered before it is cleared again
    // below.
    hostSlots.setHostWriting (slot, true);
    p->setNormalisedValue (value, true);
    hostSlots.setHostWriting (slot, false);
}

bool BasePlugin::isParameterAutomatable (int slot) const { return HostParameterSlots::isSlot (slot); }

juce::String BasePlugin::getHostSlotName (int slot) const
{
    if (auto* p = hostSlots.getParameter (slot))
        return p->getName();
    return HostParameterSlots::getEmptySlotName (slot);
}

float BasePlugin::getHostSlotValue (int slot) const
{
    // A filled slot answers from the parameter and not from the last host value, since the editor,
    // MIDI or a preset may have changed it since.
    if (auto* p = hostSlots.getParameter (slot))
        return p->getNormalisedValue();
    return hostSlots.getHostValue (slot);
}

void BasePlugin::setHostSlotValue (int slot, float normalisedValue) { setParameter (slot, normalisedValue); }

juce::String BasePlugin::getHostSlotDisplayText (int slot) const
{
    // The display text is a virtual of the concrete processor, which may
    // cache conversions; the host's view itself changes nothing.
    return const_cast<BasePlugin*> (this)->getParameterText (slot);
}

bool BasePlugin::canHostSlotBeAutomated (int slot) const { return isParameterAutomatable (slot); }

juce::String BasePlugin::getOutputPinLabel (int channel) const { return getOutputChannelName (channel); }

bool BasePlugin::isOutputPinStereo (int channel) const { return isOutputChannelStereoPair (channel); }

juce::String BasePlugin::getMidiKeyName (int channel, int key) const
{
    // The channel is only checked for range; the name itself depends on the key alone.
    if (channel < 0 || channel > 15 || key < 0 || key > 127)
        return {};
    return getMidiKeyName (key);
}

const juce::String BasePlugin::getOutputChannelName (int) const { return {}; }

bool BasePlugin::isOutputChannelStereoPair (int) const { return false; }

//==============================================================================
void BasePlugin::parameterChanged (Parameter* parameter)
{
    const int slot = hostSlots.getSlotOfParameter (parameter->getIndex());
    // A negative slot means the parameter is not assigned to the host, so the change stays inside
    // the plug-in.
    if (slot < 0 || hostSlots.isHostWriting (slot))
        return;
    const float value = parameter->getNormalisedValue();
    withSink ([slot, value] (HostNotificationSink& s) { s.automate (slot, value); });
}

// Opens an edit that parameterChangeGestureEnd closes, so the host can treat the automate calls in
// between as one gesture. Parameters without a slot are passed over.
void BasePlugin::parameterChangeGestureBegin (Parameter* parameter)
{
    const int slot = hostSlots.getSlotOfParameter (parameter->getIndex());
    if (slot >= 0)
        withSink ([slot] (HostNotificationSink& s) { s.beginEdit (slot); });
}

void BasePlugin::parameterChangeGestureEnd (Parameter* parameter)
{
    const int slot = hostSlots.getSlotOfParameter (parameter->getIndex());
    if (slot >= 0)
        withSink ([slot] (HostNotificationSink& s) { s.endEdit (slot); });
}

void BasePlugin::handleAsyncUpdate()
{
    // The exchange clears the flag before the listeners run, so a restore that arrives meanwhile
    // sets it again and is reported by the next update. With both flags set, restored is reported
    // before saved, whichever happened first.
    if (stateRestoredPending.exchange (0) == 1)
        listeners.call ([this] (Listener& l) { l.stateRestored (this); });
    if (stateSavedPending.exchange (0) == 1)
        listeners.call ([this] (Listener& l) { l.stateSaved (this); });
}
