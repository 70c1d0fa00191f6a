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
    for (int v = 0; v < preset.getNumValues(); ++v)
    {
        const int i = preset.getValueIndex (v);
        if (group.contains (i))
            parameters.setTextValue (i, preset.getValueText (v));
    }
}
} // namespace

//==============================================================================
int Tessaron::GlobalPresetComparator::compareElements (const Preset::Value* a, const Preset::Value* b) const
{
    const bool aIsLayer = LayerParameterLayout::allCopies.contains (a->index);
    const bool bIsLayer = LayerParameterLayout::allCopies.contains (b->index);
    if (aIsLayer != bIsLayer)
        return aIsLayer ? -1 : 1;
    return a->index - b->index;
}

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
        matrix->setAttribute ("layer", L);
        all->addChildElement (matrix.release());
    }
    preset->setExtraData (std::move (all));
    return preset;
}

void Tessaron::applyGlobalPreset (const Preset& preset)
{
    for (int i = 0; i < preset.getNumValues(); ++i)
    {
        const int index = preset.getValueIndex (i);
        if (presetKinds.globalPresetIndices.contains (index) && ! isInLockedPadlock (index))
            parameterManager.setTextValue (index, preset.getValueText (i));
    }

    // The matrices are part of the sound even for a locked layer.
    for (auto& matrix : matrices)
        matrix.clear();
    if (const auto* extra = preset.getExtraData())
    {
        for (auto* child : extra->getChildIterator())
        {
            if (! XmlHelpers::hasTagName (*child, "ModulationMatrix") || ! XmlHelpers::hasAttribute (*child, "layer"))
                continue;
            const int layer = XmlHelpers::getIntAttribute (*child, "layer", -1);
            if (layer >= 0 && layer < numLayers)
                matrices[(size_t) layer].readXml (child, parameterManager);
        }
    }

    if (! deferSoundClear (DeferredChanges::engineReset))
        withEngine ([] (SynthEngine& e) { e.reset(); });
    for (int L = 0; L < numLayers; ++L)
        for (int j = pushedAfterLoad.first; j <= pushedAfterLoad.last; ++j)
            updateEngineParameter (L, j);

    // A layer held by its padlock keeps its sound, which now differs from
    // the preset: its timbre shows as modified.
    for (auto& flag : presetKinds.timbreModified)
        flag = true;
    presetKinds.globalPresetModified = false;
    presetKinds.reverbModified = false;
    presetKinds.delayModified = false;
    clearPresetModifiedFlags();
}

std::unique_ptr<Preset> Tessaron::createTimbrePreset (int layer)
{
    if (layer < 0 || layer >= numLayers)
        return nullptr;

    auto preset = newPreset();
    for (int i = ParameterGroups::timbre.first; i <= ParameterGroups::timbre.last; ++i)
        if (const auto* p = parameterManager.getParameter (indexOfCopy (layer, i)))
            preset->addValue (std::make_unique<Preset::Value> (i, p->getTextValue()));
    preset->setExtraData (matrices[(size_t) layer].createXml (parameterManager));
    return preset;
}

void Tessaron::applyTimbrePreset (int layer, const Preset& preset)
{
    if (layer < 0 || layer >= numLayers)
        return;

    const auto& arpeLock = arpePadlocks[(size_t) layer];
    for (int v = 0; v < preset.getNumValues(); ++v)
    {
        const int i = preset.getValueIndex (v);
        if (! ParameterGroups::timbre.contains (i))
            continue;
        const int index = indexOfCopy (layer, i);
        if (arpeLock.isLocked() && arpeLock.contains (index))
            continue;
        parameterManager.setTextValue (index, preset.getValueText (v));
    }

    matrices[(size_t) layer].readXml (preset.getExtraData(), parameterManager);

    if (! deferSoundClear (DeferredChanges::firstLayerReset << layer))
        withEngine ([layer] (SynthEngine& e) {
            auto& synthLayer = e.getLayer (layer);
            synthLayer.resetVoices();
            synthLayer.inserts.getModulatedDelay().clear();
        });
    for (int j = pushedAfterLoad.first; j <= pushedAfterLoad.last; ++j)
        updateEngineParameter (layer, j);

    presetKinds.timbreModified[(size_t) layer] = false;
    if (! arpeLock.isLocked())
        presetKinds.arpeModified[(size_t) layer].exchange (0);
    markGlobalPresetChangedByLayer (layer, false);
}

std::unique_ptr<Preset> Tessaron::createArpePreset (int layer)
{
    if (layer < 0 || layer >= numLayers)
        return nullptr;

    auto preset = newPreset();
    for (int i = ParameterGroups::arpeggiator.first; i <= ParameterGroups::arpeggiator.last; ++i)
        if (const auto* p = parameterManager.getParameter (indexOfCopy (layer, i)))
            preset->addValue (std::make_unique<Preset::Value> (i, p->getTextValue()));
    return preset;
}

void Tessaron::applyArpePreset (int layer, const Preset& preset)
{
    if (layer < 0 || layer >= numLayers)
        return;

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
    applyValuesInRange (parameterManager, preset, ParameterGroups::reverb);
    if (! deferSoundClear (DeferredChanges::reverbClear))
        withEngine ([] (SynthEngine& e) { e.getReverb().clear(); });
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
    applyValuesInRange (parameterManager, preset, ParameterGroups::delay);
    if (! deferSoundClear (DeferredChanges::delayClear))
        withEngine ([] (SynthEngine& e) { e.getDelay().clear(); });
    presetKinds.delayModified = false;
    presetKinds.globalPresetModified = true; // the global preset holds the delay's settings
}

std::unique_ptr<Preset> Tessaron::createOtherParametersPreset()
{
    auto preset = std::make_unique<Preset>();
    parameterManager.captureValues (preset.get(), presetKinds.otherParameterIndices);
    preset->setName ("OtherParameters");
    return preset;
}

void Tessaron::applyOtherParametersPreset (const Preset& preset)
{
    for (int v = 0; v < preset.getNumValues(); ++v)
    {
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

bool Tessaron::isGlobalPresetModified() const
{
    if (presetKinds.globalPresetModified || presetKinds.reverbModified || presetKinds.delayModified)
        return true;

    for (int L = 0; L < numLayers; ++L)
    {
        if (layerPadlocks[(size_t) L].isLocked())
            continue;
        const bool arpe = presetKinds.arpeModified[(size_t) L].load() != 0 && ! arpePadlocks[(size_t) L].isLocked();
        if (presetKinds.timbreModified[(size_t) L] || arpe || presetKinds.layerModified[(size_t) L])
            return true;
    }
    return false;
}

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
    for (const auto& kind : TessaronPresetKinds::kinds)
    {
        const juce::File folder (getDirectory (kind.folderKey));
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
    return ! common.existsAsFile() && user.existsAsFile() ? user : common;
}

juce::StringPairArray Tessaron::getPresetKindExtensions()
{
    juce::StringPairArray extensions (false);
    for (const auto& kind : TessaronPresetKinds::kinds)
        extensions.set (kind.folderName, kind.extension);
    return extensions;
}

juce::StringArray Tessaron::getPresetKindNames()
{
    juce::StringArray names;
    for (const auto& kind : TessaronPresetKinds::kinds)
        names.add (kind.collectionName);
    return names;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> Tessaron::createStateXml()
{
    auto state = createOwnXml ("PluginState");

    auto sound = createGlobalPreset();
    sound->setName ("ParametersState");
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

        Preset preset;
        preset.readXml (child, &parameterManager, false);
        if (name == "ParametersState")
            applyGlobalPreset (preset);
        else
            applyOtherParametersPreset (preset);
    }

    readHostParametersMap (XmlHelpers::getChildByName (element, "HostParametersMap"));

    if (auto* map = XmlHelpers::getChildByName (element, "MidiControlMap"))
        midiControl->readXml (map);
}

juce::String Tessaron::getParameterDisplayText (int index)
{
    if (engine == nullptr)
        return BasePlugin::getParameterDisplayText (index);
    return ParameterDisplayText (parameterManager, &DecimatorEffect::mapFrequency).getText (index);
}

//==============================================================================
PresetCollection* Tessaron::getPresetCollection (const juce::String& kindName)
{
    const int kind = TessaronPresetKinds::kindOfName (kindName);
    return kind >= 0 ? presetKinds.collectionOfKind (kind).get() : nullptr;
}

std::unique_ptr<Preset> Tessaron::createPreset (PresetCollection* collection)
{
    switch (collection != nullptr ? TessaronPresetKinds::kindOfName (collection->getName()) : -1)
    {
        case TessaronPresetKinds::globalKind: return createGlobalPreset();
        case TessaronPresetKinds::timbreKind: return createTimbrePreset (getEditedLayer());
        case TessaronPresetKinds::arpeKind: return createArpePreset (getEditedLayer());
        case TessaronPresetKinds::reverbKind: return createReverbPreset();
        case TessaronPresetKinds::delayKind: return createDelayPreset();
        default: return nullptr;
    }
}

void Tessaron::applyPreset (PresetCollection* collection, const Preset& preset)
{
    switch (collection != nullptr ? TessaronPresetKinds::kindOfName (collection->getName()) : -1)
    {
        case TessaronPresetKinds::globalKind: applyGlobalPreset (preset); break;
        case TessaronPresetKinds::timbreKind: applyTimbrePreset (getEditedLayer(), preset); break;
        case TessaronPresetKinds::arpeKind: applyArpePreset (getEditedLayer(), preset); break;
        case TessaronPresetKinds::reverbKind: applyReverbPreset (preset); break;
        case TessaronPresetKinds::delayKind: applyDelayPreset (preset); break;
        default: break;
    }
}

Preset* Tessaron::getDefaultPreset (PresetCollection* collection)
{
    const int kind = presetKinds.kindOfCollection (collection);
    return kind >= 0 ? &presetKinds.defaultPresets[(size_t) kind] : nullptr;
}

juce::String Tessaron::getPresetName (PresetCollection* collection)
{
    switch (collection != nullptr ? TessaronPresetKinds::kindOfName (collection->getName()) : -1)
    {
        case TessaronPresetKinds::globalKind: return parameterManager.getTextValue (globalNameIndex);
        case TessaronPresetKinds::timbreKind:
            return parameterManager.getTextValue (indexOfCopy (getEditedLayer(), timbreNameLocal));
        case TessaronPresetKinds::arpeKind: return parameterManager.getTextValue (indexOfCopy (getEditedLayer(), arpeNameLocal));
        case TessaronPresetKinds::reverbKind: return parameterManager.getTextValue (reverbNameIndex);
        case TessaronPresetKinds::delayKind: return parameterManager.getTextValue (delayNameIndex);
        default: return {};
    }
}

void Tessaron::setPresetName (PresetCollection* collection, const juce::String& name)
{
    switch (collection != nullptr ? TessaronPresetKinds::kindOfName (collection->getName()) : -1)
    {
        case TessaronPresetKinds::globalKind: parameterManager.setTextValue (globalNameIndex, name); break;
        case TessaronPresetKinds::timbreKind:
            parameterManager.setTextValue (indexOfCopy (getEditedLayer(), timbreNameLocal), name);
            break;
        case TessaronPresetKinds::arpeKind:
            parameterManager.setTextValue (indexOfCopy (getEditedLayer(), arpeNameLocal), name);
            break;
        case TessaronPresetKinds::reverbKind: parameterManager.setTextValue (reverbNameIndex, name); break;
        case TessaronPresetKinds::delayKind: parameterManager.setTextValue (delayNameIndex, name); break;
        default: break;
    }
}

bool Tessaron::isDefaultPresetCurrent (PresetCollection* collection)
{
    return presetKinds.isDefaultCurrent (presetKinds.kindOfCollection (collection), getEditedLayer());
}

void Tessaron::setDefaultPresetCurrent (PresetCollection* collection, bool isCurrent)
{
    presetKinds.setDefaultCurrent (presetKinds.kindOfCollection (collection), getEditedLayer(), isCurrent);
}

void Tessaron::setPresetModified (PresetCollection* collection, bool modified)
{
    const auto L = (size_t) getEditedLayer();
    switch (presetKinds.kindOfCollection (collection))
    {
        case TessaronPresetKinds::globalKind:
            presetKinds.globalPresetModified = modified;
            if (! modified)
                clearPresetModifiedFlags();
            break;
        case TessaronPresetKinds::timbreKind:
            presetKinds.timbreModified[L] = modified;
            if (! modified && ! arpePadlocks[L].isLocked())
                presetKinds.arpeModified[L].exchange (0);
            break;
        case TessaronPresetKinds::arpeKind: presetKinds.arpeModified[L].exchange (modified ? 1 : 0); break;
        case TessaronPresetKinds::reverbKind: presetKinds.reverbModified = modified; break;
        case TessaronPresetKinds::delayKind: presetKinds.delayModified = modified; break;
        default: BasePlugin::setPresetModified (collection, modified); break;
    }
}

bool Tessaron::isPresetModified (PresetCollection* collection)
{
    const auto L = (size_t) getEditedLayer();
    switch (presetKinds.kindOfCollection (collection))
    {
        case TessaronPresetKinds::globalKind: return isGlobalPresetModified();
        case TessaronPresetKinds::timbreKind:
            return presetKinds.timbreModified[L] || (presetKinds.arpeModified[L].load() != 0 && ! arpePadlocks[L].isLocked());
        case TessaronPresetKinds::arpeKind: return presetKinds.arpeModified[L].load() != 0;
        case TessaronPresetKinds::reverbKind: return presetKinds.reverbModified;
        case TessaronPresetKinds::delayKind: return presetKinds.delayModified;
        default: return false;
    }
}

juce::String Tessaron::getPresetFile (PresetCollection* collection)
{
    const int kind = presetKinds.kindOfCollection (collection);
    return kind >= 0 ? presetKinds.getFile (kind, getEditedLayer()) : BasePlugin::getPresetFile (collection);
}

void Tessaron::setPresetFile (PresetCollection* collection, const juce::String& path)
{
    if (const int kind = presetKinds.kindOfCollection (collection); kind >= 0)
        presetKinds.setFile (kind, getEditedLayer(), path);
    else
        BasePlugin::setPresetFile (collection, path);
}
