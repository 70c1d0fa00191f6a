#include "processor/TessaronPresetKinds.h"

namespace
{
using LayerParameterLayout::copiesOf;

// A group as the half-open range the index sets take.
juce::Range<int> indexRange (ParameterGroup group) { return { group.first, group.end() }; }

// A kind's default-current flag and current file, the layer's for the layer kinds.
template <typename Kinds>
auto stateOf (Kinds& kinds, PresetKind kind, int layer)
{
    struct State
    {
        decltype (&kinds.globalDefaultCurrent) defaultCurrent;
        decltype (&kinds.globalPresetFile) file;
    };
    const auto L = (size_t) layer;
    switch (kind)
    {
        case PresetKind::global: return State { &kinds.globalDefaultCurrent, &kinds.globalPresetFile };
        case PresetKind::timbre: return State { &kinds.timbreDefaultCurrent[L], &kinds.timbrePresetFiles[L] };
        case PresetKind::arpeggiator: return State { &kinds.arpeDefaultCurrent[L], &kinds.arpePresetFiles[L] };
        case PresetKind::reverb: return State { &kinds.reverbDefaultCurrent, &kinds.reverbPresetFile };
        case PresetKind::delay: break;
    }
    return State { &kinds.delayDefaultCurrent, &kinds.delayPresetFile };
}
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
        if (kindName == infoOf (kind).name)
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
    return *stateOf (*this, kind, layer).defaultCurrent;
}

void TessaronPresetKinds::setDefaultCurrent (PresetKind kind, int layer, bool isCurrent)
{
    *stateOf (*this, kind, layer).defaultCurrent = isCurrent;
}

juce::String TessaronPresetKinds::getFile (PresetKind kind, int layer) const { return *stateOf (*this, kind, layer).file; }

void TessaronPresetKinds::setFile (PresetKind kind, int layer, const juce::String& path)
{
    *stateOf (*this, kind, layer).file = path;
}
