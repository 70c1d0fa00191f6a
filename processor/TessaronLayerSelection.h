#pragma once

#include "parameters/LayerParameterLayout.h"

#include <atomic>
#include <functional>

class Parameter;
class ParameterManager;

// Which layer the editor shows and edits, and the learning of a layer's key
// zone from the keys played next. Selecting a layer copies its values into
// the template the editor's controls drive and ends a learning under way.
//
// Learning runs in two keys: mode 2 waits for the first key, mode 1 for the
// second, 0 is off. A learning switched off before its second key gives the
// zone back as it was. The keys arrive on the audio thread, so the state is
// atomic and the keys set their parameters through the lock-free lookup.
class TessaronLayerSelection
{
public:
    static constexpr int numLayers = LayerParameterLayout::numLayers;

    // lookup finds a parameter by index without the store's lock.
    TessaronLayerSelection (ParameterManager& parameters, std::function<Parameter*(int)> lookup);

    int getEditedLayer() const noexcept { return editedLayer.load(); }
    int getZoneLearnMode() const noexcept { return zoneLearnMode.load(); }
    bool isLearningZone() const noexcept { return zoneLearnMode.load() != 0; }

    // Shows layer 0..7 in the template; others and the shown layer are ignored.
    void selectLayer (int layer);
    // Follows the Zone Learn parameter's value.
    void setZoneLearnMode (int mode);
    // A key played while learning: the zone's first or second end.
    void learnZoneNote (int key);

private:
    ParameterManager& parameterManager;
    std::function<Parameter*(int)> parameterAt;

    std::atomic<int> zoneLearnMode { 0 };
    std::atomic<int> zoneLearnSavedLow { 0 }, zoneLearnSavedHigh { 0 };
    std::atomic<int> zoneLearnLayer { 0 };
    std::atomic<int> zoneLearnLastNoteMode { 0 };
    std::atomic<int> editedLayer { 0 };
};
