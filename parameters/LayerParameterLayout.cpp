/*
 * Builds the layers' parameters by cloning the template into each layer's index run.
 */
#include "parameters/LayerParameterLayout.h"
#include "parameters/ParameterManager.h"

juce::String LayerParameterLayout::nameOfCopy (int layer, const juce::String& templateName)
{
    return "Layer " + juce::String (layer + 1) + " " + templateName;
}

void LayerParameterLayout::addCopies (ParameterManager& parameters)
{
    // The copies' indices lie outside the template run, so adding while looping never clones a
    // copy.
    for (int layer = 0; layer < numLayers; ++layer)
        for (int j = templateIndices.first; j <= templateIndices.last; ++j)
            if (auto* templ = parameters.getParameter (j))
                parameters.addParameter (templ->clone (indexOfCopy (layer, j), nameOfCopy (layer, templ->getName())));
}
