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

std::optional<PresetKind> TessaronPresetKinds::kindOfCollection (const PresetCollection* collection) const noexcept
{
    const PresetCollection* collections[numKinds] = { globalPresets.get(), timbrePresets.get(), arpePresets.get(),
                                                      reverbPresets.get(), delayPresets.get() };
    for (auto kind : allPresetKinds)
        if (collection != nullptr && collections[(size_t) kind] == collection)
            return kind;
    return std::nullopt;
}

std::optional<PresetKind> TessaronPresetKinds::kindOfName (const juce::String& kindName) noexcept
{
    for (auto kind : allPresetKinds)
        if (kindName == infoOf (kind).collectionName)
            return kind;
    return std::nullopt;
}

std::unique_ptr<PresetCollection>& TessaronPresetKinds::collectionOfKind (PresetKind kind)
{
    switch (kind)
    {
        case PresetKind::global: return globalPresets;
        case PresetKind::timbre: return timbrePresets;
        case PresetKind::arpeggiator: return arpePresets;
        case PresetKind::reverb: return reverbPresets;
        case PresetKind::delay: break;
    }
    return delayPresets;
}

const juce::SparseSet<int>& TessaronPresetKinds::indicesOfKind (PresetKind kind) const
{
    switch (kind)
    {
        case PresetKind::global: return globalPresetIndices;
        case PresetKind::timbre: return timbrePresetIndices;
        case PresetKind::arpeggiator: return arpePresetIndices;
        case PresetKind::reverb: return reverbPresetIndices;
        case PresetKind::delay: break;
    }
    return delayPresetIndices;
}

bool TessaronPresetKinds::isDefaultCurrent (PresetKind kind, int layer) const
{
    switch (kind)
    {
        case PresetKind::global: return globalDefaultCurrent;
        case PresetKind::timbre: return timbreDefaultCurrent[(size_t) layer];
        case PresetKind::arpeggiator: return arpeDefaultCurrent[(size_t) layer];
        case PresetKind::reverb: return reverbDefaultCurrent;
        case PresetKind::delay: break;
    }
    return delayDefaultCurrent;
}

void TessaronPresetKinds::setDefaultCurrent (PresetKind kind, int layer, bool isCurrent)
{
    switch (kind)
    {
        case PresetKind::global: globalDefaultCurrent = isCurrent; break;
        case PresetKind::timbre: timbreDefaultCurrent[(size_t) layer] = isCurrent; break;
        case PresetKind::arpeggiator: arpeDefaultCurrent[(size_t) layer] = isCurrent; break;
        case PresetKind::reverb: reverbDefaultCurrent = isCurrent; break;
        case PresetKind::delay: delayDefaultCurrent = isCurrent; break;
    }
}

juce::String TessaronPresetKinds::getFile (PresetKind kind, int layer) const
{
    switch (kind)
    {
        case PresetKind::global: return globalPresetFile;
        case PresetKind::timbre: return timbrePresetFiles[(size_t) layer];
        case PresetKind::arpeggiator: return arpePresetFiles[(size_t) layer];
        case PresetKind::reverb: return reverbPresetFile;
        case PresetKind::delay: break;
    }
    return delayPresetFile;
}

void TessaronPresetKinds::setFile (PresetKind kind, int layer, const juce::String& path)
{
    switch (kind)
    {
        case PresetKind::global: globalPresetFile = path; break;
        case PresetKind::timbre: timbrePresetFiles[(size_t) layer] = path; break;
        case PresetKind::arpeggiator: arpePresetFiles[(size_t) layer] = path; break;
        case PresetKind::reverb: reverbPresetFile = path; break;
        case PresetKind::delay: delayPresetFile = path; break;
    }
}
