/*
 * Builds the processor's shared state, takes it down, and answers the editor's and the host's
 * questions about it. Construction runs in a fixed order: parameters and their index table,
 * padlock ranges, default presets, preset collections, then initialisation and a notification of
 * all parameters. Later calls work on that state, often for the layer being edited at that moment.
 * The engine may be absent for the object's whole life, so code that reaches it directly tests for
 * null first.
 */
#include "processor/Tessaron.h"
#include "parameters/EventIds.h"
#include "parameters/ParameterIds.h"

#include "engine/SynthEngine.h"
#include "platform/SafePath.h"
#include "presets/UserSettingsXml.h"

#include <new>

namespace
{
using LayerParameterLayout::copiesOf;

// Three sections (the team, the sound designers, legal notices) of CR LF
// lines, as the About window scrolls them.
const char* const credits = "The Morvanta team:\r\n"
                            "\r\n"
                            "Ilse Varrow - synthesis engine and effects\r\n"
                            "Tomas Brekke - editor and presets\r\n"
                            "Nadia Quell - product and testing\r\n"
                            "\r\n"
                            "***\r\n"
                            "\r\n"
                            "Sound designers:\r\n"
                            "\r\n"
                            "Aron Velt\r\n"
                            "Berit Haldane\r\n"
                            "Casimir Oduya\r\n"
                            "Dalia Renwick\r\n"
                            "Emeric Salo\r\n"
                            "Fenna Marquet\r\n"
                            "Gideon Strale\r\n"
                            "Hana Ivaskov\r\n"
                            "Jules Amberley\r\n"
                            "Kasia Trone\r\n"
                            "Lorcan Pell\r\n"
                            "Mireille Osk\r\n"
                            "Niko Farrant\r\n"
                            "Ottilie Vance\r\n"
                            "Pavel Sorrel\r\n"
                            "Rosa Lindqvist\r\n"
                            "Sven Carrow\r\n"
                            "\r\n"
                            "***\r\n"
                            "\r\n"
                            "Legal:\r\n"
                            "\r\n"
                            "Morvanta is (c) Trelvik. All rights reserved.\r\n"
                            "VST is a trademark of Steinberg Media Technologies GmbH.\r\n";
} // namespace

// The single output bus has two channels for each source, which getOutputChannelName and
// getOutputPair rely on when they check their ranges.
Tessaron::Tessaron()
    : BasePlugin (BusesProperties().withOutput ("Output", juce::AudioChannelSet::discreteChannels (2 * numSources), true))
{
    creditsText = credits;

    // Without an engine the plug-in stays silent but otherwise works.
    engine.reset (new (std::nothrow) SynthEngine());

    for (auto& matrix : matrices)
        matrix.addListener (this);

    // The copies must exist before the loop below, which stores the pointers the manager returns
    // at this moment; a parameter added afterwards would be missing from the table.
    createLayerParameters();
    for (int i = 0; i < DeferredChanges::numIndices; ++i)
        parametersByIndex[(size_t) i] = parameterManager.getParameter (i);

    // Each padlock covers its own layer's copies of a run of template indices, so the ranges of
    // two layers' padlocks name different parameters.
    for (int L = 0; L < numLayers; ++L)
    {
        const auto arpeggiator = copiesOf (L, ParameterGroups::namedArpeggiator);
        const auto layer = copiesOf (L, ParameterGroups::layerSettings);
        arpePadlocks[(size_t) L].setRange (arpeggiator.first, arpeggiator.last);
        layerPadlocks[(size_t) L].setRange (layer.first, layer.last);
    }

    // Only the first layer starts enabled. This comes before the capture below, so a default
    // preset that covers the parameter holds this state.
    for (int L = 0; L < numLayers; ++L)
        parameterManager.setBoolValue (LayerParameterLayout::indexOfCopy (L, ParameterId::enabled), L == 0);

    for (auto kind : allPresetKinds)
    {
        // Whatever the parameters hold here becomes the default of each kind. A step that changes
        // values, such as loading settings, belongs after this loop unless its result should be
        // part of the defaults.
        parameterManager.captureValues (&presetKinds.defaultPresets[(size_t) kind], presetKinds.indicesOfKind (kind));
        presetKinds.defaultPresets[(size_t) kind].setName ("Default");
    }

    createPresetCollections();

    initialise();
    parameterManager.notifyAll();

    // Cleared last, so that flags raised by the start-up steps above do not leave a fresh instance
    // marked as edited. The global flag needs its own line because clearPresetModifiedFlags does
    // not touch it.
    presetKinds.globalPresetModified = false;
    clearPresetModifiedFlags();
}

Tessaron::~Tessaron()
{
    // Saved first, while the members that the settings are gathered from are all still alive.
    saveUserSettings();
    deleteEditor();

    for (auto& matrix : matrices)
    {
        // The matrix's lock is held during the removal, so a thread that holds it while working
        // with the listeners finishes before this object leaves the list.
        const juce::ScopedLock sl (matrix.getLock());
        matrix.removeListener (this);
    }
    for (auto kind : allPresetKinds)
        if (auto& collection = presetKinds.collectionOfKind (kind))
            collection->removeListener (this);
}

void Tessaron::createLayerParameters()
{
    LayerParameterLayout::addCopies (parameterManager);

    // Only the per-layer copies can sit in host slots.
    for (int j = LayerParameterLayout::templateIndices.first; j <= LayerParameterLayout::templateIndices.last; ++j)
        if (auto* templ = parameterManager.getParameter (j))
            templ->setAutomatable (false);
}

void Tessaron::createPresetCollections()
{
    const auto settings = getSettingsDirectory();
    // All directories are registered before the loop below, which looks each one up by the same
    // folder key.
    for (const auto& kind : presetKindTable)
        registerDirectory (kind.folderKey, SafePath::child (settings, kind.name));

    for (auto kind : allPresetKinds)
    {
        const auto& info = TessaronPresetKinds::infoOf (kind);
        auto& collection = presetKinds.collectionOfKind (kind);
        collection = std::make_unique<PresetCollection> (info.name, info.extension);
        // The listener is attached before the root directory is set, so anything the collection
        // announces during that step reaches this object.
        collection->addListener (this);
        collection->setRootDirectory (juce::File (getDirectory (info.folderKey)));
    }
}

void Tessaron::addListener (Listener* listener) { listeners.add (listener); }

void Tessaron::removeListener (Listener* listener) { listeners.remove (listener); }

const juce::String Tessaron::getOutputChannelName (int channel) const
{
    if (channel < 0 || channel >= 2 * numSources)
        return {};
    // Both channels of a pair get the same number: channels 0 and 1 give 1, channel 5 gives 5 / 2
    // + 1 = 3.
    return getShortName() + juce::String (channel / 2 + 1);
}

juce::String Tessaron::getWebAddress() const
{
    // The product page is a build setting, not part of the code.
    return MORVANTA_WEB_ADDRESS;
}

// Relies on getBuildDate putting the four-digit year first.
juce::String Tessaron::getYear() const { return getBuildDate().substring (0, 4); }

juce::String Tessaron::getBuildDate() const
{
    // __DATE__ is "Mmm dd yyyy".
    const juce::String date (__DATE__);
    const juce::StringArray months { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    const int month = months.indexOf (date.substring (0, 3)) + 1;
    // The compiler pads a one-digit day with a space, hence the trim: "Mar  7" gives month 2 + 1 =
    // 3 and day 7, written as 03-07.
    const int day = date.substring (4, 6).trim().getIntValue();
    return date.substring (7, 11) + "-" + juce::String (month).paddedLeft ('0', 2) + "-" + juce::String (day).paddedLeft ('0', 2);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> Tessaron::createUserSettingsXml()
{
    UserSettingsXml::Values values;
    values.presetAuthor = presetAuthor;
    values.midiMapFile = midiControl->getMapFile();
    values.loadMidiMapAtStart = midiControl->getLoadMapOnStart();
    values.hostMapFile = getHostParametersMapFile();
    values.loadHostMapAtStart = loadDefaultHostMap;
    values.keyboardVisible = keyboardVisible;
    return UserSettingsXml::create (getPluginName(), parameterManager, values);
}

void Tessaron::applyUserSettingsXml (const juce::XmlElement& element)
{
    // Starts from the current settings, so a field that UserSettingsXml::apply leaves alone is
    // written back unchanged. A new setting has to be added here, in the copy back below and in
    // createUserSettingsXml.
    UserSettingsXml::Values values;
    values.presetAuthor = presetAuthor;
    values.midiMapFile = midiControl->getMapFile();
    values.loadMidiMapAtStart = midiControl->getLoadMapOnStart();
    values.hostMapFile = getHostParametersMapFile();
    values.loadHostMapAtStart = loadDefaultHostMap;
    values.keyboardVisible = keyboardVisible;

    UserSettingsXml::apply (element, parameterManager, values);

    presetAuthor = values.presetAuthor;
    midiControl->setMapFile (values.midiMapFile);
    midiControl->setLoadMapOnStart (values.loadMidiMapAtStart);
    setHostParametersMapFile (values.hostMapFile);
    loadDefaultHostMap = values.loadHostMapAtStart;
    keyboardVisible = values.keyboardVisible;
}

//==============================================================================
void Tessaron::handleEvent (int id)
{
    // Both events act on the layer being edited when they arrive: the first releases that layer's
    // latched notes, the second those of its group. Other ids are ignored.
    if (id == EventId::arpeHoldModeClear)
        noteInput.releaseLatchedNotes (layerSelection.getEditedLayer());
    else if (id == EventId::arpeGroupHoldModeClear)
        noteInput.releaseGroupLatchedNotes (layerSelection.getEditedLayer());
}

template <typename Read>
void Tessaron::readDisplay (Read&& read) const
{
    // Without an engine read is not called and the caller's array keeps its old content, so
    // callers should fill it with a resting state first.
    if (engine != nullptr)
        read (*engine);
}

void Tessaron::getLayerLevels (float* out16) const
{
    readDisplay ([=] (auto& e) { e.getLayerLevels (out16); });
}
void Tessaron::getLayerClipFlags (uint8_t* out16) const
{
    readDisplay ([=] (auto& e) { e.getLayerClipFlags (out16); });
}
void Tessaron::getLfoLampFlags (uint8_t* out16) const
{
    readDisplay ([=] (auto& e) { e.getLfoLampFlags (out16); });
}
void Tessaron::getEffectClipFlags (bool* out6) const
{
    readDisplay ([=] (auto& e) { e.getReturnClipFlags (out6); });
}

void Tessaron::toggleArpePadlock()
{
    auto& padlock = arpePadlocks[(size_t) layerSelection.getEditedLayer()];
    padlock.setLocked (! padlock.isLocked());
}

void Tessaron::setArpePadlock (int layer, bool locked)
{
    if (layer < 0 || layer >= numLayers)
        return;
    auto& padlock = arpePadlocks[(size_t) layer];
    // Asking for the state the padlock already has does nothing; setLocked is called only for a
    // real change.
    if (padlock.isLocked() != locked)
        padlock.setLocked (locked);
}

void Tessaron::addArpePadlockListener (ParameterPadlock::Listener* listener)
{
    // One listener joins the padlocks of all layers, so it must leave through the matching remove
    // method, which walks the same array, before it is destroyed.
    for (auto& padlock : arpePadlocks)
        padlock.addListener (listener);
}

void Tessaron::removeArpePadlockListener (ParameterPadlock::Listener* listener)
{
    for (auto& padlock : arpePadlocks)
        padlock.removeListener (listener);
}

void Tessaron::addLayerPadlockListener (ParameterPadlock::Listener* listener)
{
    for (auto& padlock : layerPadlocks)
        padlock.addListener (listener);
}

void Tessaron::removeLayerPadlockListener (ParameterPadlock::Listener* listener)
{
    for (auto& padlock : layerPadlocks)
        padlock.removeListener (listener);
}

void Tessaron::clearPresetModifiedFlags()
{
    presetKinds.reverbModified = false;
    presetKinds.delayModified = false;
    for (int L = 0; L < numLayers; ++L)
    {
        // The two padlocks count separately. With only the arpeggiator padlock locked, a layer's
        // timbre and layer flags are cleared and its arpeggiator flag stays; with only the layer
        // padlock locked it is the other way round.
        if (! layerPadlocks[(size_t) L].isLocked())
        {
            presetKinds.timbreModified[(size_t) L] = false;
            presetKinds.layerModified[(size_t) L] = false;
        }
        if (! arpePadlocks[(size_t) L].isLocked())
            presetKinds.arpeModified[(size_t) L].exchange (0);
    }
}

int Tessaron::getOutputPair (int source) const
{
    // Sources number the layers first and then the effect outputs, as the router does: the first
    // effect output is numLayers. Pairs count from zero, so -1 can stand for a bad source or a
    // missing engine.
    if (source < 0 || source >= numSources)
        return -1;
    // Held across both the null test and the read, so the answer cannot fall in the middle of a
    // change made under the same lock.
    const juce::ScopedLock sl (engineLock);
    return engine != nullptr ? engine->getOutputPair (source) : -1;
}
