#pragma once

#include <juce_core/juce_core.h>

// How every layer gets its own copy of the template parameters 3..191: the
// copy of template j for layer L (1..8) has index 1000 * L + j and the
// template's name behind "Layer L ". Kept apart so build tools can follow it.
namespace LayerParameterLayout
{
constexpr int numLayers = 8;
constexpr int firstTemplateIndex = 3;
constexpr int lastTemplateIndex = 191;

inline int copyIndex (int layer, int templateIndex) { return 1000 * layer + templateIndex; }
inline juce::String copyName (int layer, const juce::String& templateName)
{
    return "Layer " + juce::String (layer) + " " + templateName;
}
} // namespace LayerParameterLayout
