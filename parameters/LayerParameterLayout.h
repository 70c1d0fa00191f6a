#pragma once

#include "parameters/ParameterIds.h"

#include <juce_core/juce_core.h>

class ParameterManager;

// Every layer has its own copy of the template parameters (3..191): layer
// 0..7's copy of template index j has the index 1000 * (layer + 1) + j and the
// template's name behind "Layer <layer + 1> ". Layers count from 0 here as in
// all code; only names and the user count them from 1.
namespace LayerParameterLayout
{
constexpr int numLayers = 8;
constexpr ParameterGroup templateIndices = ParameterGroups::layerTemplate;
constexpr int32_t copyStride = 1000;

constexpr int32_t indexOfCopy (int layer, int32_t local) noexcept { return copyStride * (layer + 1) + local; }

// A group of template indices as the same run of one layer's copies.
constexpr ParameterGroup copiesOf (int layer, ParameterGroup locals) noexcept
{
    return { indexOfCopy (layer, locals.first), indexOfCopy (layer, locals.last) };
}

// Every copy lies in 1003..8191, which holds nothing else.
constexpr ParameterGroup allCopies = { indexOfCopy (0, templateIndices.first),
                                       indexOfCopy (numLayers - 1, templateIndices.last) };

// The layer 0..7 of a copy; -1 for any index that is not one.
constexpr int layerOfCopy (int32_t index) noexcept
{
    const int32_t layer = index / copyStride - 1;
    return index >= 0 && layer < numLayers && layer >= 0 && templateIndices.contains (index % copyStride) ? (int) layer : -1;
}

// The template index of a copy.
constexpr int32_t localIndexOf (int32_t copyIndex) noexcept { return copyIndex % copyStride; }

juce::String nameOfCopy (int layer, const juce::String& templateName);

// Adds every layer's copies, layer by layer in index order, to a store that
// holds the template, each a clone of its template under the copy's name.
void addCopies (ParameterManager& parameters);

static_assert (ParameterGroups::defaultLayerMidiChannels.size() == numLayers);
static_assert (ParameterGroups::defaultLayerOutputs.size() == numLayers);
static_assert (templateIndices.last < copyStride);
} // namespace LayerParameterLayout
