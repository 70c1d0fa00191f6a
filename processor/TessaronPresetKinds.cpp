#include "processor/TessaronPresetKinds.h"

const TessaronPresetKinds::KindInfo TessaronPresetKinds::kinds[numKinds] = {
    { "Presets", ".vkprst", "presetDirectory", "Presets" }, { "Timbres", ".vktmbr", "timbreDirectory", "Timbres" },
    { "Arpe", ".vkarpe", "arpeDirectory", "Arpe" },         { "Reverb", ".vkfx1", "reverbDirectory", "Reverb" },
    { "Delay", ".vkfx2", "delayDirectory", "Delay" },
};

namespace
{
using LayerParameterLayout::copiesOf;

// A group as the half-open range the index sets take.
juce::Range<int> indexRange (ParameterGroup group) { return { group.first, group.end() }; }
} // namespace

TessaronPresetKinds::TessaronPresetKinds()
{
    for (auto& flag : layerModified)
        flag = false;
    for (auto& flag : timbreModified)
        flag = false;
    for (auto& flag : arpeModified)
        flag = 0;
    timbreDefaultCurrent.fill (true);
    arpeDefaultCurrent.fill (true);

    using namespace ParameterGroups;
    globalPresetIndices.addRange (indexRange ({ ParameterId::masterVolume, ParameterId::arpeggioSyncMode }));
    globalPresetIndices.addRange (indexRange (sendEffects));
    for (int L = 0; L < numLayers; ++L)
        globalPresetIndices.addRange (indexRange (copiesOf (L, layerSettings)));
    timbrePresetIndices.addRange (indexRange (namedTimbre));
    arpePresetIndices.addRange (indexRange (namedArpeggiator));
    reverbPresetIndices.addRange (indexRange (reverb));
    delayPresetIndices.addRange (indexRange (delay));

    otherParameterIndices.addRange (indexRange ({ ParameterId::presetName, ParameterId::presetName }));
    for (int L = 0; L < numLayers; ++L)
        otherParameterIndices.addRange (indexRange (copiesOf (L, layerRouting)));
    otherParameterIndices.addRange (indexRange ({ effectOutputs.first, ParameterId::retriggerMode }));
}

int TessaronPresetKinds::kindOfCollection (const PresetCollection* collection) const noexcept
{
    if (collection == nullptr)
        return -1;
    const PresetCollection* collections[numKinds] = { globalPresets.get(), timbrePresets.get(), arpePresets.get(),
                                                      reverbPresets.get(), delayPresets.get() };
    for (int k = 0; k < numKinds; ++k)
        if (collections[k] == collection)
            return k;
    return -1;
}

int TessaronPresetKinds::kindOfName (const juce::String& kindName) noexcept
{
    for (int k = 0; k < numKinds; ++k)
        if (kindName == kinds[k].collectionName)
            return k;
    return -1;
}

std::unique_ptr<PresetCollection>& TessaronPresetKinds::collectionOfKind (int kind)
{
    switch (kind)
    {
        case globalKind: return globalPresets;
        case timbreKind: return timbrePresets;
        case arpeKind: return arpePresets;
        case reverbKind: return reverbPresets;
        default: return delayPresets;
    }
}

const juce::SparseSet<int>& TessaronPresetKinds::indicesOfKind (int kind) const
{
    switch (kind)
    {
        case globalKind: return globalPresetIndices;
        case timbreKind: return timbrePresetIndices;
        case arpeKind: return arpePresetIndices;
        case reverbKind: return reverbPresetIndices;
        default: return delayPresetIndices;
    }
}

bool TessaronPresetKinds::isDefaultCurrent (int kind, int layer) const
{
    switch (kind)
    {
        case globalKind: return globalDefaultCurrent;
        case timbreKind: return timbreDefaultCurrent[(size_t) layer];
        case arpeKind: return arpeDefaultCurrent[(size_t) layer];
        case reverbKind: return reverbDefaultCurrent;
        case delayKind: return delayDefaultCurrent;
        default: return false;
    }
}

void TessaronPresetKinds::setDefaultCurrent (int kind, int layer, bool isCurrent)
{
    switch (kind)
    {
        case globalKind: globalDefaultCurrent = isCurrent; break;
        case timbreKind: timbreDefaultCurrent[(size_t) layer] = isCurrent; break;
        case arpeKind: arpeDefaultCurrent[(size_t) layer] = isCurrent; break;
        case reverbKind: reverbDefaultCurrent = isCurrent; break;
        case delayKind: delayDefaultCurrent = isCurrent; break;
        default: break;
    }
}

juce::String TessaronPresetKinds::getFile (int kind, int layer) const
{
    switch (kind)
    {
        case globalKind: return globalPresetFile;
        case timbreKind: return timbrePresetFiles[(size_t) layer];
        case arpeKind: return arpePresetFiles[(size_t) layer];
        case reverbKind: return reverbPresetFile;
        case delayKind: return delayPresetFile;
        default: return {};
    }
}

void TessaronPresetKinds::setFile (int kind, int layer, const juce::String& path)
{
    switch (kind)
    {
        case globalKind: globalPresetFile = path; break;
        case timbreKind: timbrePresetFiles[(size_t) layer] = path; break;
        case arpeKind: arpePresetFiles[(size_t) layer] = path; break;
        case reverbKind: reverbPresetFile = path; break;
        case delayKind: delayPresetFile = path; break;
        default: break;
    }
}
