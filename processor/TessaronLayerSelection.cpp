/*
 * Tracks which layer is being edited and lets two played keys set a layer's key zone. Learning
 * runs through modes 2 (first key), 1 (second key) and 0 (off); leaving it before the second key
 * puts the old zone back. The state is atomic, as notes arrive on the audio thread.
 */
#include "processor/TessaronLayerSelection.h"

#include "parameters/ParameterIds.h"
#include "parameters/ParameterManager.h"

#include <utility>

using LayerParameterLayout::indexOfCopy;

TessaronLayerSelection::TessaronLayerSelection (ParameterManager& parameters, std::function<Parameter*(int)> lookup)
    : parameterManager (parameters), parameterAt (std::move (lookup))
{}

void TessaronLayerSelection::selectLayer (int layer)
{
    if (layer < 0 || layer >= numLayers || layer == editedLayer.load())
        return;
    editedLayer = layer;
    parameterManager.setIntValue (ParameterId::zoneLearn, 0);
    for (int j = LayerParameterLayout::templateIndices.first; j <= LayerParameterLayout::templateIndices.last; ++j)
        parameterManager.copyValue (j, indexOfCopy (layer, j));
}

void TessaronLayerSelection::setZoneLearnMode (int mode)
{
    // Repeating mode 2 must not save again, or a half-learned low key would replace the saved
    // zone.
    if (zoneLearnMode.exchange (mode) == mode)
        return;

    if (mode == 2)
    {
        const int layer = editedLayer.load();
        zoneLearnLastNoteMode = 0;
        // Kept apart from editedLayer, so selecting another layer midway still restores the zone
        // of the layer that was learning.
        zoneLearnLayer = layer;
        zoneLearnSavedLow = parameterManager.getIntValue (indexOfCopy (layer, ParameterId::zoneBeginning));
        zoneLearnSavedHigh = parameterManager.getIntValue (indexOfCopy (layer, ParameterId::zoneEnd));
    }
    else if (mode == 0 && zoneLearnLastNoteMode.load() != 1)
    {
        const int layer = zoneLearnLayer.load();
        parameterManager.setIntValue (indexOfCopy (layer, ParameterId::zoneBeginning), zoneLearnSavedLow.load());
        parameterManager.setIntValue (indexOfCopy (layer, ParameterId::zoneEnd), zoneLearnSavedHigh.load());
    }
}

void TessaronLayerSelection::learnZoneNote (int key)
{
    const int mode = zoneLearnMode.load();
    // Stored before zoneLearn is set to 0 below, since setZoneLearnMode (0) keeps the new zone
    // only when it finds 1 here.
    zoneLearnLastNoteMode = mode;
    const int layer = zoneLearnLayer.load();
    const int low = indexOfCopy (layer, ParameterId::zoneBeginning);
    const int high = indexOfCopy (layer, ParameterId::zoneEnd);

    // On the audio thread: the parameters by the lookup, not the store's lock.
    const auto set = [this] (int index, int value) {
        if (auto* p = parameterAt (index))
            p->setIntValue (value, true);
    };
    if (mode == 2)
    {
        set (low, key);
        set (ParameterId::zoneLearn, 1);
    }
    else if (mode == 1)
    {
        const auto* first = parameterAt (low);
        // Read before low is overwritten, as both ends need it: 60 then 48 gives the zone 48..60.
        const int firstKey = first != nullptr ? first->getIntValue() : 0;
        set (low, juce::jmin (key, firstKey));
        set (high, juce::jmax (key, firstKey));
        set (ParameterId::zoneLearn, 0);
    }
}
