/*
 * Sorts the parameter indices into one set per preset kind when built, and afterwards leads from a
 * kind to its set, collection, flags and file. The sets follow the destination that each parameter
 * declares. A caller turns a collection or a name into a kind first, then passes that kind with a
 * layer to the accessors, which share one lookup for the default-current flag and the file. Layers
 * are not range-checked here, so the kinds kept per layer need a valid one.
 */
#include "processor/TessaronPresetKinds.h"

namespace
{
// A kind's default-current flag and current file, the layer's for the layer kinds.
template <typename Kinds>
auto stateOf (Kinds& kinds, PresetKind kind, int layer)
{
    // The pointer types follow the object passed in: a const object gives pointers to const, so
    // one lookup serves both the const getters and the setters.
    struct State
    {
        decltype (&kinds.globalDefaultCurrent) defaultCurrent;
        decltype (&kinds.globalPresetFile) file;
    };
    // Only the timbre and arpeggiator cases index with it; the other kinds ignore the layer.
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
    // The atomics are set one by one because std::array::fill needs copy assignment, which they
    // lack.
    for (auto& flag : layerModified)
        flag = false;
    for (auto& flag : timbreModified)
        flag = false;
    for (auto& flag : arpeModified)
        flag = 0;
    // The empty braces in the header start these arrays at false, while the single default-current
    // flags start at true there.
    timbreDefaultCurrent.fill (true);
    arpeDefaultCurrent.fill (true);

    // Each index where its destination says it is saved: the global preset
    // holds the layers' shares and the send effects' presets too, a timbre
    // its arpeggiator; the layer kinds store the template's indices.
    using Kind = ParameterDestinations::Kind;
    for (int i = 0; i < ParameterDestinations::numIndices; ++i)
    {
        const auto savedIn = ParameterDestinations::of (i).savedIn;
        // An index outside the template stands for itself. A destination of layer, timbre or
        // arpeggiator adds nothing on this branch; such values come in through their template
        // index further down.
        if (! LayerParameterLayout::templateIndices.contains (i))
        {
            // Ranges exclude their end, so { i, i + 1 } is one index. If index 40 were saved in
            // the reverb, it would join the global set here and the reverb set next.
            if (savedIn == Kind::global || savedIn == Kind::reverb || savedIn == Kind::delay)
                globalPresetIndices.addRange ({ i, i + 1 });
            if (savedIn == Kind::reverb)
                reverbPresetIndices.addRange ({ i, i + 1 });
            if (savedIn == Kind::delay)
                delayPresetIndices.addRange ({ i, i + 1 });
            if (savedIn == Kind::hostState)
                otherParameterIndices.addRange ({ i, i + 1 });
            continue;
        }
        // The template index is stored, not a layer's own, so a preset captured from one layer can
        // be applied to another. An arpeggiator index joins this set and the next.
        if (savedIn == Kind::timbre || savedIn == Kind::arpeggiator)
            timbrePresetIndices.addRange ({ i, i + 1 });
        if (savedIn == Kind::arpeggiator)
            arpePresetIndices.addRange ({ i, i + 1 });
        for (int L = 0; L < numLayers; ++L)
        {
            // The global preset and the host state hold the layers side by side, so they need the
            // real index of each copy: one timbre index gives numLayers entries in the global set
            // but a single one in the timbre set.
            const int copy = LayerParameterLayout::indexOfCopy (L, i);
            if (savedIn == Kind::layer || savedIn == Kind::timbre || savedIn == Kind::arpeggiator)
                globalPresetIndices.addRange ({ copy, copy + 1 });
            if (savedIn == Kind::hostState)
                otherParameterIndices.addRange ({ copy, copy + 1 });
        }
    }
}

void TessaronPresetKinds::raiseModified (ParameterDestinations::Kind flag, int layer)
{
    using Kind = ParameterDestinations::Kind;
    const auto L = (size_t) layer;
    switch (flag)
    {
        case Kind::global: globalPresetModified = true; break;
        case Kind::layer: layerModified[L] = true; break;
        case Kind::timbre: timbreModified[L] = true; break;
        // This flag is an atomic int, where non-zero means modified; the old value that exchange
        // returns is not needed.
        case Kind::arpeggiator: arpeModified[L].exchange (1); break;
        case Kind::reverb: reverbModified = true; break;
        case Kind::delay: delayModified = true; break;
        case Kind::none:
        case Kind::hostState:
        case Kind::settings: break;
    }
}

std::optional<PresetKind> TessaronPresetKinds::kindOfCollection (const PresetCollection* collection) const noexcept
{
    // The order must match the values of PresetKind, since the search below indexes this array by
    // kind.
    const PresetCollection* collections[numKinds] = { globalPresets.get(), timbrePresets.get(), arpePresets.get(),
                                                      reverbPresets.get(), delayPresets.get() };
    // A collection not yet created is a null pointer too, so without the null test a null argument
    // would match the first empty slot.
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

// Returns the owning pointer itself by reference, so a caller can fill or replace the collection
// as well as read it.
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

// For the timbre and arpeggiator these are template indices; map them with indexOfCopy before
// using them on a layer's parameters.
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
