#pragma once

#include "parameters/LayerParameterLayout.h"
#include "parameters/ParameterIds.h"
#include "parameters/Preset.h"
#include "presets/PresetCollection.h"
#include "presets/PresetKindTable.h"
#include "processor/PresetKind.h"

#include <array>
#include <atomic>
#include <memory>
#include <optional>

// The state of the processor's five preset kinds (global, timbre,
// arpeggiator, reverb, delay): which indices each stores, its collection,
// default preset, current file, and its modified and default-current flags,
// the timbre and arpeggiator ones per layer. The preset code works on it on
// the message thread; the modified flags are atomic because parameter changes
// raise them on any thread.
class TessaronPresetKinds
{
public:
    static constexpr int numLayers = LayerParameterLayout::numLayers;
    static constexpr int numKinds = (int) allPresetKinds.size();

    static_assert (std::size (presetKindTable) == allPresetKinds.size());
    static const PresetKindInfo& infoOf (PresetKind kind) noexcept { return presetKindTable[(size_t) kind]; }

    // Fills the index sets; every flag starts clear and every default current.
    TessaronPresetKinds();

    // Raises the modified flag that a parameter declares, the layer's for the
    // kinds kept per layer.
    void raiseModified (ParameterDestinations::Kind flag, int layer);

    // The kind of a collection by identity, or of a kind name (exact); none for none.
    std::optional<PresetKind> kindOfCollection (const PresetCollection* collection) const noexcept;
    static std::optional<PresetKind> kindOfName (const juce::String& kindName) noexcept;
    std::unique_ptr<PresetCollection>& collectionOfKind (PresetKind kind);
    const juce::SparseSet<int>& indicesOfKind (PresetKind kind) const;

    // Whether a kind's default preset is current, and its file, for the layer
    // where the kind is per layer.
    bool isDefaultCurrent (PresetKind kind, int layer) const;
    void setDefaultCurrent (PresetKind kind, int layer, bool isCurrent);
    juce::String getFile (PresetKind kind, int layer) const;
    void setFile (PresetKind kind, int layer, const juce::String& path);

    juce::SparseSet<int> globalPresetIndices, timbrePresetIndices, arpePresetIndices, reverbPresetIndices, delayPresetIndices;
    // What the host state keeps beside the global preset: the names, each
    // layer's routing and the effects' outputs.
    juce::SparseSet<int> otherParameterIndices;
    std::array<Preset, numKinds> defaultPresets;
    juce::String globalPresetFile;
    std::unique_ptr<PresetCollection> globalPresets;
    std::atomic<bool> globalPresetModified { false };
    bool globalDefaultCurrent = true;
    std::array<std::atomic<bool>, numLayers> layerModified {};
    std::array<juce::String, numLayers> timbrePresetFiles;
    std::unique_ptr<PresetCollection> timbrePresets;
    std::array<std::atomic<bool>, numLayers> timbreModified {};
    std::array<bool, numLayers> timbreDefaultCurrent {};
    std::unique_ptr<PresetCollection> arpePresets;
    std::array<std::atomic<int>, numLayers> arpeModified {};
    std::array<bool, numLayers> arpeDefaultCurrent {};
    std::array<juce::String, numLayers> arpePresetFiles;
    std::unique_ptr<PresetCollection> reverbPresets;
    std::atomic<bool> reverbModified { false };
    bool reverbDefaultCurrent = true;
    juce::String reverbPresetFile;
    std::unique_ptr<PresetCollection> delayPresets;
    std::atomic<bool> delayModified { false };
    bool delayDefaultCurrent = true;
    juce::String delayPresetFile;

    JUCE_DECLARE_NON_COPYABLE (TessaronPresetKinds)
};
