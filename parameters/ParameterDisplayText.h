#pragma once

#include <juce_core/juce_core.h>

class ParameterManager;

// The text shown to the user for a parameter's current value: the host's
// text for a host slot and the value in the editor's status line. About a
// hundred continuous parameters get a unit-bearing text (ms, Hz, dB,
// halftones, %); every other parameter shows its own text value.
//
// The rules read only the parameter values, which are atomic, so any thread
// may ask. The unit rules of a layer copy (LayerParameterLayout) apply to all
// eight layers alike; the layer template itself shows its plain text value.
class ParameterDisplayText
{
public:
    // The decimator's frequency map (0..1 to a fraction of 44.1 kHz); the
    // effect owns the law, so the processor hands it in. Without one, the
    // decimator frequency shows its plain text value.
    using FrequencyMap = double (*) (double);

    explicit ParameterDisplayText (const ParameterManager& parameters, FrequencyMap decimatorFrequency = nullptr);

    juce::String getText (int index) const;

private:
    // Empty when the index has no rule of its own.
    juce::String globalText (int index, float v) const;
    juce::String layerText (int layer, int templateIndex, float v) const;

    const ParameterManager& parameters;
    const FrequencyMap decimatorFrequency;

    JUCE_DECLARE_NON_COPYABLE (ParameterDisplayText)
};
