// The five preset kinds (global, timbre, arpeggiator, reverb, delay): capture,
// apply with the padlocks, names, files and modified flags, the author
// rewrite, the host state document and the display texts.
#include "effects/DecimatorEffect.h"
#include "effects/ModulatedDelayEffect.h"
#include "effects/ReverbEffect.h"
#include "effects/StereoDelayEffect.h"
#include "engine/SynthEngine.h"
#include "engine/SynthLayer.h"
#include "parameters/ParameterDisplayText.h"
#include "parameters/ParameterIds.h"
#include "parameters/XmlHelpers.h"
#include "platform/SafePath.h"
#include "platform/XdgFolders.h"
#include "presets/FactoryPresetArchive.h"
#include "presets/FilePreset.h"
#include "processor/Tessaron.h"

using LayerParameterLayout::indexOfCopy;

namespace
{
constexpr ParameterGroup pushedAfterLoad = ParameterGroups::namedTimbre; // a layer's values sent to the engine after a load

// The global, reverb and delay names are real parameter indices. The two local ones belong to the
// layer template and must go through indexOfCopy first.
constexpr int globalNameIndex = ParameterId::presetName;
constexpr int timbreNameLocal = ParameterId::timbrePresetName;
constexpr int arpeNameLocal = ParameterId::arpePresetName;
constexpr int reverbNameIndex = ParameterId::fx1PresetName;
constexpr int delayNameIndex = ParameterId::fx2PresetName;

std::unique_ptr<Preset> newPreset()
{
    auto preset = std::make_unique<Preset>();
    preset->setVersion ("1.0");
    return preset;
}

// Sets the preset's values whose indices lie in the group and skips the rest.
void applyValuesInRange (ParameterManager& parameters, const Preset& preset, ParameterGroup group)
{
    // Values are taken in the preset's own order; if an index occurs twice, the later text is set
    // last.
    for (int v = 0; v < preset.getNumValues(); ++v)
    {
        const int i = preset.getValueIndex (v);
        if (group.contains (i))
            parameters.setTextValue (i, preset.getValueText (v));
    }
}
} // namespace

//==============================================================================
template <typename Apply>
void Tessaron::loadWithReset (const FadedReset::Reset& reset, Apply&& applyValues)
{
    // The reset is asked for before any value: a sounding engine fades out
    // first and the values wait for the fade's end, and a load from another
    // thread leaves the reset to the next block, where it comes before them.
    const bool resetLater = resetsLater (reset);
    // The values are set from here in both cases; only the moment of the reset differs.
    applyValues();
    // Making the reset here as well when it is due later would cut off the sound that is still
    // fading out.
    if (! resetLater)
        resetAtOnce (reset, false);
}

// Puts the values of the layer copies before the rest and orders each part by index. A layer copy
// at 700 thus comes before a non-layer value at 3, and applyGlobalPreset sets them in that stored
// order.
int Tessaron::GlobalPresetComparator::compareElements (const Preset::Value* a, const Preset::Value* b) const
{
    const bool aIsLayer = LayerParameterLayout::allCopies.contains (a->index);
    const bool bIsLayer = LayerParameterLayout::allCopies.contains (b->index);
    if (aIsLayer != bIsLayer)
        return aIsLayer ? -1 : 1;
    return a->index - b->index;
}

// Asks the padlocks of every layer, because the index is a real one and the caller does not know
// which layer it belongs to. An unlocked padlock protects nothing, even if it contains the index.
bool Tessaron::isInLockedPadlock (int index) const
{
    for (int L = 0; L < numLayers; ++L)
    {
        const auto& layerLock = layerPadlocks[(size_t) L];
        const auto& arpeLock = arpePadlocks[(size_t) L];
        if ((layerLock.isLocked() && layerLock.contains (index)) || (arpeLock.isLocked() && arpeLock.contains (index)))
            return true;
    }
    return false;
}

//==============================================================================
std::unique_ptr<Preset> Tessaron::createGlobalPreset()
{
    auto preset = newPreset();
    parameterManager.captureValues (preset.get(), presetKinds.globalPresetIndices);
    preset->sortValues (GlobalPresetComparator());

    auto all = std::make_unique<juce::XmlElement> ("ModulationMatrixes");
    for (int L = 0; L < numLayers; ++L)
    {
        auto matrix = matrices[(size_t) L].createXml (parameterManager);
        // applyGlobalPreset finds a matrix's layer by this attribute and skips a matrix without
        // it.
        matrix->setAttribute ("layer", L);
        all->addChildElement (matrix.release());
    }
    // The preset takes ownership of the matrices, as the parent element took each child through
    // release().
    preset->setExtraData (std::move (all));
    return preset;
}

void Tessaron::applyGlobalPreset (const Preset& preset)
{
    // The whole engine is reset, since a global preset replaces the sound of the layers and the
    // effects together.
    loadWithReset ({ .clears = DeferredChanges::engineReset }, [&] {
        for (int i = 0; i < preset.getNumValues(); ++i)
        {
            const int index = preset.getValueIndex (i);
            // Values outside the global set are skipped, so a preset cannot change what belongs to
            // the host state. Padlocked values keep their current setting.
            if (presetKinds.globalPresetIndices.contains (index) && ! isInLockedPadlock (index))
                parameterManager.setTextValue (index, preset.getValueText (i));
        }

        // The matrices are part of the sound even for a locked layer.
        for (auto& matrix : matrices)
            matrix.clear();
        // The matrices were cleared before this test, so a preset without extra data leaves them
        // empty and does not keep the old modulation.
        if (const auto* extra = preset.getExtraData())
        {
            for (auto* child : extra->getChildIterator())
            {
                if (! XmlHelpers::hasTagName (*child, "ModulationMatrix") || ! XmlHelpers::hasAttribute (*child, "layer"))
                    continue;
                // An unreadable layer gives -1, which the range test drops together with numbers
                // of numLayers and above; the matrix array is therefore never indexed out of
                // bounds.
                const int layer = XmlHelpers::getIntAttribute (*child, "layer", -1);
                if (layer >= 0 && layer < numLayers)
                    matrices[(size_t) layer].readXml (child, parameterManager);
            }
        }
    });
    // Goes through the locked layers as well; their parameters were left alone, so the values
    // pushed are the ones they kept.
    for (int L = 0; L < numLayers; ++L)
        for (int j = pushedAfterLoad.first; j <= pushedAfterLoad.last; ++j)
            updateEngineParameter (L, j);
    prefaultEnabledLayers();

    // A layer held by its padlock keeps its sound, which now differs from
    // the preset: its timbre shows as modified.
    for (auto& flag : presetKinds.timbreModified)
        flag = true;
    // Cleared after the load, because parameter changes raise these flags. isGlobalPresetModified
    // checks these three first, so one left raised would show the fresh preset as changed.
    presetKinds.globalPresetModified = false;
    presetKinds.reverbModified = false;
    presetKinds.delayModified = false;
    clearPresetModifiedFlags();
}

std::unique_ptr<Preset> Tessaron::createTimbrePreset (int layer)
{
    // The layer indexes the matrix array below, so an invalid one must end here; callers get a
    // null preset for it.
    if (layer < 0 || layer >= numLayers)
        return nullptr;

    auto preset = newPreset();
    // Reads the layer's own copy but stores the template index i. The timbre group is walked
    // directly, and an index without a parameter is left out.
    for (int i = ParameterGroups::timbre.first; i <= ParameterGroups::timbre.last; ++i)
        if (const auto* p = parameterManager.getParameter (indexOfCopy (layer, i)))
            preset->addValue (std::make_unique<Preset::Value> (i, p->getTextValue()));
    // Unlike in the global preset, the matrix carries no layer attribute: the layer is chosen when
    // the timbre is applied.
    preset->setExtraData (matrices[(size_t) layer].createXml (parameterManager));
    return preset;
}

void Tessaron::applyTimbrePreset (int layer, const Preset& preset)
{
    if (layer < 0 || layer >= numLayers)
        return;

    // Only the arpeggiator's padlock is consulted. The layer's padlock holds against global
    // presets, not against a timbre loaded straight into the layer.
    const auto& arpeLock = arpePadlocks[(size_t) layer];
    // Each layer has its own reset bit, so the shift picks just this one: layer 0 uses
    // firstLayerReset itself, layer 2 the bit two places higher. The other layers are not asked to
    // reset.
    loadWithReset ({ .clears = DeferredChanges::firstLayerReset << layer }, [&] {
        for (int v = 0; v < preset.getNumValues(); ++v)
        {
            const int i = preset.getValueIndex (v);
            if (! ParameterGroups::timbre.contains (i))
                continue;
            // The preset's index is a template one, while the padlock and the parameter manager
            // work with real indices, so the mapping must come before both uses.
            const int index = indexOfCopy (layer, i);
            if (arpeLock.isLocked() && arpeLock.contains (index))
                continue;
            parameterManager.setTextValue (index, preset.getValueText (v));
        }
        matrices[(size_t) layer].readXml (preset.getExtraData(), parameterManager);
    });
    for (int j = pushedAfterLoad.first; j <= pushedAfterLoad.last; ++j)
        updateEngineParameter (layer, j);
    prefaultEnabledLayers();

    presetKinds.timbreModified[(size_t) layer] = false;
    // With the padlock locked, the arpeggiator did not take the preset's values, so its earlier
    // modified state still holds.
    if (! arpeLock.isLocked())
        presetKinds.arpeModified[(size_t) layer].exchange (0);
    // The layer now matches its timbre preset but no longer the global one. False stands for the
    // whole timbre, so a locked arpeggiator alone does not keep the change out.
    markGlobalPresetChangedByLayer (layer, false);
}

std::unique_ptr<Preset> Tessaron::createArpePreset (int layer)
{
    if (layer < 0 || layer >= numLayers)
        return nullptr;

    auto preset = newPreset();
    // Stored under template indices, as in a timbre preset, so the result fits whichever layer it
    // is applied to.
    for (int i = ParameterGroups::arpeggiator.first; i <= ParameterGroups::arpeggiator.last; ++i)
        if (const auto* p = parameterManager.getParameter (indexOfCopy (layer, i)))
            preset->addValue (std::make_unique<Preset::Value> (i, p->getTextValue()));
    return preset;
}

void Tessaron::applyArpePreset (int layer, const Preset& preset)
{
    if (layer < 0 || layer >= numLayers)
        return;

    // Applied without loadWithReset: no reset is asked for, so neither the layer's notes nor its
    // effects are cleared. The arpeggiator's padlock is not consulted either, as this load is
    // aimed at the arpeggiator itself.
    for (int v = 0; v < preset.getNumValues(); ++v)
    {
        const int i = preset.getValueIndex (v);
        if (ParameterGroups::arpeggiator.contains (i))
            parameterManager.setTextValue (indexOfCopy (layer, i), preset.getValueText (v));
    }
    presetKinds.arpeModified[(size_t) layer].exchange (0);
    markGlobalPresetChangedByLayer (layer, true);
}

std::unique_ptr<Preset> Tessaron::createReverbPreset()
{
    auto preset = newPreset();
    parameterManager.captureValues (preset.get(), presetKinds.reverbPresetIndices);
    return preset;
}

void Tessaron::applyReverbPreset (const Preset& preset)
{
    // Asks for the reverb's clear alone, so the layers and the delay are not reset by this load.
    loadWithReset ({ .clears = DeferredChanges::reverbClear },
                   [&] { applyValuesInRange (parameterManager, preset, ParameterGroups::reverb); });
    presetKinds.reverbModified = false;
    presetKinds.globalPresetModified = true; // the global preset holds the reverb's settings
}

std::unique_ptr<Preset> Tessaron::createDelayPreset()
{
    auto preset = newPreset();
    parameterManager.captureValues (preset.get(), presetKinds.delayPresetIndices);
    return preset;
}

void Tessaron::applyDelayPreset (const Preset& preset)
{
    // Works like the reverb's load, with the delay's clear bit and parameter group.
    loadWithReset ({ .clears = DeferredChanges::delayClear },
                   [&] { applyValuesInRange (parameterManager, preset, ParameterGroups::delay); });
    presetKinds.delayModified = false;
    presetKinds.globalPresetModified = true; // the global preset holds the delay's settings
}

std::unique_ptr<Preset> Tessaron::createOtherParametersPreset()
{
    auto preset = std::make_unique<Preset>();
    parameterManager.captureValues (preset.get(), presetKinds.otherParameterIndices);
    // restoreStateXml recognises this section by its name; the two texts must stay the same.
    preset->setName ("OtherParameters");
    return preset;
}

void Tessaron::applyOtherParametersPreset (const Preset& preset)
{
    for (int v = 0; v < preset.getNumValues(); ++v)
    {
        // The same set that chose the values at capture filters them here, so this section cannot
        // change what the global preset holds.
        const int index = preset.getValueIndex (v);
        if (presetKinds.otherParameterIndices.contains (index))
            parameterManager.setTextValue (index, preset.getValueText (v));
    }
}

void Tessaron::markGlobalPresetChangedByLayer (int layer, bool arpeggiatorPart)
{
    // Clearing the kind's own flag must not hide the change from the global
    // preset; a part a padlock keeps out of the global preset does not count,
    // as with a single knob edit.
    const bool keptOut = layerPadlocks[(size_t) layer].isLocked() || (arpeggiatorPart && arpePadlocks[(size_t) layer].isLocked());
    if (! keptOut)
        presetKinds.globalPresetModified = true;
}

// Gathers the answer from the flags on each call. The effects' flags count whatever the padlocks
// say; a layer's count only while its padlock is open.
bool Tessaron::isGlobalPresetModified() const
{
    if (presetKinds.globalPresetModified || presetKinds.reverbModified || presetKinds.delayModified)
        return true;

    for (int L = 0; L < numLayers; ++L)
    {
        if (layerPadlocks[(size_t) L].isLocked())
            continue;
        // A changed arpeggiator behind its own padlock is left out, but the timbre and layer flags
        // of that layer still count.
        const bool arpe = presetKinds.arpeModified[(size_t) L].load() != 0 && ! arpePadlocks[(size_t) L].isLocked();
        if (presetKinds.timbreModified[(size_t) L] || arpe || presetKinds.layerModified[(size_t) L])
            return true;
    }
    return false;
}

// Returns true only if the file was rewritten. A missing file, another owner's file and one that
// already bears the current author are left untouched.
bool Tessaron::updatePresetAuthor (const juce::String& path)
{
    const auto file = SafePath::fromText (path);
    if (! file.existsAsFile())
        return false;

    FilePreset header;
    header.load (file, &parameterManager, true);

    // A file without an id belongs to no one yet and becomes ours; a file of
    // another owner (the factory's "0" included) keeps its author.
    const auto ownerId = getPresetOwnerId();
    // Three cases follow: an empty id is claimed whatever author it names, our own id goes on only
    // if the author differs, and a foreign id stops here.
    const bool unclaimed = header.getId().isEmpty();
    if (! unclaimed && (header.getId() != ownerId || header.getAuthor() == presetAuthor))
        return false;

    header.setAuthor (presetAuthor);
    header.setId (ownerId);
    return header.rewriteAuthorAndId (file);
}

//==============================================================================
bool Tessaron::hasPresetFiles()
{
    for (const auto& kind : presetKindTable)
    {
        const juce::File folder (getDirectory (kind.folderKey));
        // An iterator that differs from the end iterator has found an entry, so the search stops
        // at the first one. Subfolders count as entries too, even empty ones; the folder itself
        // must exist.
        if (folder.isDirectory()
            && juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories)
                   != juce::RangedDirectoryIterator())
            return true;
    }
    return false;
}

juce::File Tessaron::getFactoryPresetArchive()
{
    // An install without root leaves the archive in the user's own data
    // folder; when it is nowhere, the common folder's path is the one told.
    const auto inDataFolder = [this] (const juce::File& folder) {
        return SafePath::child (SafePath::child (SafePath::child (folder, getVendorName()), getPluginName()),
                                FactoryPresetArchive::fileName);
    };
    const auto common = inDataFolder (juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory));
    const auto user = inDataFolder (XdgFolders::getDataHome());
    // The user's archive is chosen only when it exists and the common one does not; if both exist,
    // the common one wins.
    return ! common.existsAsFile() && user.existsAsFile() ? user : common;
}

juce::StringPairArray Tessaron::getPresetKindExtensions()
{
    // False makes the keys case-sensitive, in line with the exact comparison of kindOfName.
    juce::StringPairArray extensions (false);
    for (const auto& kind : presetKindTable)
        extensions.set (kind.name, kind.extension);
    return extensions;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> Tessaron::createStateXml()
{
    auto state = createOwnXml ("PluginState");

    // The name is set on a freshly captured preset and serves as the section's label, so the name
    // parameters the user sees do not change.
    auto sound = createGlobalPreset();
    sound->setName ("ParametersState");
    // A section that yields no XML is left out. release() hands the element to its parent, which
    // then owns it.
    if (auto xml = sound->createXml (&parameterManager))
        state->addChildElement (xml.release());

    auto other = createOtherParametersPreset();
    if (auto xml = other->createXml (&parameterManager))
        state->addChildElement (xml.release());

    if (auto map = createHostParametersMapXml())
        state->addChildElement (map.release());
    if (auto map = midiControl->createXml())
        state->addChildElement (map.release());

    return state;
}

// Takes the sections in document order and skips unknown ones. The sound goes through
// applyGlobalPreset, so a restored state gets the same reset, padlock checks and flag handling as
// a loaded global preset.
void Tessaron::restoreStateXml (const juce::XmlElement& element)
{
    // Values are matched by parameter name; the names, like every text of
    // the chunk, are only ever data.
    for (auto* child : element.getChildIterator())
    {
        if (! XmlHelpers::hasTagName (*child, "Preset"))
            continue;
        const auto name = XmlHelpers::getAttribute (*child, "name");
        if (name != "ParametersState" && name != "OtherParameters")
            continue;

        // Lives only for this pass of the loop: its values have been handed to the parameters when
        // the apply call returns.
        Preset preset;
        preset.readXml (child, &parameterManager, false);
        if (name == "ParametersState")
            applyGlobalPreset (preset);
        else
            applyOtherParametersPreset (preset);
    }

    // Called even when the element is missing, whereas the MIDI map below is read only if it is
    // present and otherwise stays as it is.
    readHostParametersMap (XmlHelpers::getChildByName (element, "HostParametersMap"));

    if (auto* map = XmlHelpers::getChildByName (element, "MidiControlMap"))
        midiControl->readXml (map);
}

juce::String Tessaron::getParameterDisplayText (int index)
{
    // Without an engine, the base class supplies the text.
    if (engine == nullptr)
        return BasePlugin::getParameterDisplayText (index);
    return ParameterDisplayText (parameterManager, &DecimatorEffect::mapFrequency).getText (index);
}

//==============================================================================
PresetCollection* Tessaron::getPresetCollection (PresetKind kind) { return presetKinds.collectionOfKind (kind).get(); }

// The kind of the operations that go by the collection's name.
std::unique_ptr<Preset> Tessaron::createPreset (PresetCollection* collection)
{
    // Matching by name lets another collection with the same kind name work here too. The flag and
    // file functions further down match by identity and accept only the processor's own
    // collections. The null test must come before getName().
    const auto kind = collection != nullptr ? TessaronPresetKinds::kindOfName (collection->getName()) : std::nullopt;
    if (! kind)
        return nullptr;
    switch (*kind)
    {
        case PresetKind::global: return createGlobalPreset();
        case PresetKind::timbre: return createTimbrePreset (getEditedLayer());
        case PresetKind::arpeggiator: return createArpePreset (getEditedLayer());
        case PresetKind::reverb: return createReverbPreset();
        case PresetKind::delay: break;
    }
    return createDelayPreset();
}

void Tessaron::applyPreset (PresetCollection* collection, const Preset& preset)
{
    // An unknown or null collection changes nothing. The timbre and arpeggiator go to the layer
    // being edited at the time of the call.
    const auto kind = collection != nullptr ? TessaronPresetKinds::kindOfName (collection->getName()) : std::nullopt;
    if (! kind)
        return;
    switch (*kind)
    {
        case PresetKind::global: applyGlobalPreset (preset); break;
        case PresetKind::timbre: applyTimbrePreset (getEditedLayer(), preset); break;
        case PresetKind::arpeggiator: applyArpePreset (getEditedLayer(), preset); break;
        case PresetKind::reverb: applyReverbPreset (preset); break;
        case PresetKind::delay: applyDelayPreset (preset); break;
    }
}

Preset* Tessaron::getDefaultPreset (PresetCollection* collection)
{
    const auto kind = presetKinds.kindOfCollection (collection);
    // Points into the array that presetKinds owns, so the caller must not delete it; null means
    // the collection is not one of the five.
    return kind ? &presetKinds.defaultPresets[(size_t) *kind] : nullptr;
}

// The name parameter of a kind's preset: the edited layer's for the layer kinds.
int Tessaron::presetNameIndex (PresetCollection* collection) const
{
    const auto kind = collection != nullptr ? TessaronPresetKinds::kindOfName (collection->getName()) : std::nullopt;
    // Minus one marks an unknown collection. Zero counts as a real index, which is why the callers
    // test for >= 0.
    if (! kind)
        return -1;
    switch (*kind)
    {
        case PresetKind::global: return globalNameIndex;
        case PresetKind::timbre: return indexOfCopy (getEditedLayer(), timbreNameLocal);
        case PresetKind::arpeggiator: return indexOfCopy (getEditedLayer(), arpeNameLocal);
        case PresetKind::reverb: return reverbNameIndex;
        case PresetKind::delay: break;
    }
    return delayNameIndex;
}

juce::String Tessaron::getPresetName (PresetCollection* collection)
{
    const int index = presetNameIndex (collection);
    // An unknown collection gives an empty name; setPresetName ignores one in the same way.
    return index >= 0 ? parameterManager.getTextValue (index) : juce::String();
}

void Tessaron::setPresetName (PresetCollection* collection, const juce::String& name)
{
    if (const int index = presetNameIndex (collection); index >= 0)
        parameterManager.setTextValue (index, name);
}

bool Tessaron::isDefaultPresetCurrent (PresetCollection* collection)
{
    const auto kind = presetKinds.kindOfCollection (collection);
    // The optional is tested first, so an unknown collection gives false and the kind is not read
    // from an empty value.
    return kind && presetKinds.isDefaultCurrent (*kind, getEditedLayer());
}

void Tessaron::setDefaultPresetCurrent (PresetCollection* collection, bool isCurrent)
{
    if (const auto kind = presetKinds.kindOfCollection (collection))
        presetKinds.setDefaultCurrent (*kind, getEditedLayer(), isCurrent);
}

void Tessaron::setPresetModified (PresetCollection* collection, bool modified)
{
    const auto kind = presetKinds.kindOfCollection (collection);
    if (! kind)
    {
        BasePlugin::setPresetModified (collection, modified);
        return;
    }
    // The flags follow the layer being edited; the global, reverb and delay cases do not use it.
    const auto L = (size_t) getEditedLayer();
    switch (*kind)
    {
        case PresetKind::global:
            presetKinds.globalPresetModified = modified;
            // The global state is gathered from several flags, so clearing its own flag alone
            // could still leave the preset shown as modified.
            if (! modified)
                clearPresetModifiedFlags();
            break;
        case PresetKind::timbre:
            presetKinds.timbreModified[L] = modified;
            // A timbre includes its arpeggiator, so clearing one clears both unless the padlock
            // holds the arpeggiator apart. Raising the timbre's flag leaves the arpeggiator's as
            // it is.
            if (! modified && ! arpePadlocks[L].isLocked())
                presetKinds.arpeModified[L].exchange (0);
            break;
        case PresetKind::arpeggiator: presetKinds.arpeModified[L].exchange (modified ? 1 : 0); break;
        case PresetKind::reverb: presetKinds.reverbModified = modified; break;
        case PresetKind::delay: presetKinds.delayModified = modified; break;
    }
}

bool Tessaron::isPresetModified (PresetCollection* collection)
{
    const auto kind = presetKinds.kindOfCollection (collection);
    if (! kind)
        return false;
    const auto L = (size_t) getEditedLayer();
    switch (*kind)
    {
        case PresetKind::global: return isGlobalPresetModified();
        case PresetKind::timbre:
            // Mirrors the rule for clearing: a changed arpeggiator makes the timbre modified only
            // while its padlock is open. With the padlock locked, the change shows on the
            // arpeggiator's own preset alone.
            return presetKinds.timbreModified[L] || (presetKinds.arpeModified[L].load() != 0 && ! arpePadlocks[L].isLocked());
        case PresetKind::arpeggiator: return presetKinds.arpeModified[L].load() != 0;
        case PresetKind::reverb: return presetKinds.reverbModified;
        case PresetKind::delay: break;
    }
    return presetKinds.delayModified;
}

juce::String Tessaron::getPresetFile (PresetCollection* collection)
{
    const auto kind = presetKinds.kindOfCollection (collection);
    // For the timbre and arpeggiator the answer depends on the edited layer, so the same
    // collection can give another path after the layer is switched.
    return kind ? presetKinds.getFile (*kind, getEditedLayer()) : BasePlugin::getPresetFile (collection);
}

void Tessaron::setPresetFile (PresetCollection* collection, const juce::String& path)
{
    // Uses the same split as getPresetFile, so a path is read back from the place it was written
    // to.
    if (const auto kind = presetKinds.kindOfCollection (collection))
        presetKinds.setFile (*kind, getEditedLayer(), path);
    else
        BasePlugin::setPresetFile (collection, path);
}
