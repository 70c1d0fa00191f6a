#pragma once

#include "gui/editor/ViewController.h"
#include "processor/Tessaron.h"
#include <array>
#include <cstdint>

class NumericDisplay;
class GFXSwitch;
class SkinWidgetIndex;

// The mixer view: each layer's mute and solo buttons, its level meters and
// clip lamps, the effects' clip lamps, and the delay's right channel, which
// the join switch takes out of use.
class MixerViewController : public ViewController
{
public:
    static constexpr int numLayers = Tessaron::numLayers;

    MixerViewController (TessaronEditor& editor, Tessaron* processor, SkinWidgetIndex& widgets);

    bool eventFired (GUIController* c, int uid) override;
    void parameterChanged (Parameter& p) override;
    // Meters and lamps from the engine's atomic copies.
    void refresh() override;

private:
    void muteAllLayersBut (int layer);

    std::array<GFXAnimation*, numLayers> leftMeters {}, rightMeters {}, leftClips {}, rightClips {};
    std::array<GFXAnimation*, 6> effectClips {};
    NumericDisplay* delayRightNominator = nullptr;
    NumericDisplay* delayRightDenominator = nullptr;
    GFXSwitch* delayRightScaleSwitch = nullptr;

    // Refresh buffers, read from the engine's atomic copies.
    std::array<float, 2 * numLayers> layerLevels {};
    std::array<uint8_t, 2 * numLayers> layerClips {};
    std::array<bool, 6> effectClipFlags {};
};
