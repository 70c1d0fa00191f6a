#pragma once

#include "notes/IncomingNoteFilter.h"
#include "gui/browsers/PresetBrowserWindow.h"
#include "gui/dialogs/PanelComponent.h"
#include "gui/widgets/GFXToggleButton.h"
#include "gui/widgets/ToggleButtonDragGroup.h"
#include "parameters/ParameterIds.h"
#include "parameters/ParameterPadlock.h"

class Tessaron;

// The global preset browser: below the browser a keyboard that shows every
// layer's key zone in the layer's colour, with a legend of layer names, and
// the sixteen padlocks that keep parts of the sound when a global preset is
// loaded (one per layer, one per layer's arpeggiator).
class GlobalPresetBrowserComponent : public PresetBrowserWindow,
                                     public ParameterPadlock::Listener,
                                     public Parameter::Listener,
                                     public IncomingNoteFilter::Listener,
                                     private juce::AsyncUpdater
{
public:
    class LayersLayoutMidiKeyboard;

    static constexpr int keyboardHeight = 102;
    // Between the browser and the keyboard with the padlocks.
    static constexpr int stripMargin = 6;

    GlobalPresetBrowserComponent (Tessaron* processor, PresetCollection* collection);
    ~GlobalPresetBrowserComponent() override;

    LayersLayoutMidiKeyboard& getLayersKeyboard() noexcept { return *layersKeyboard; }
    GFXToggleButton& getLayerPadlockButton (int layer) noexcept { return *layerPadlocks[layer]; }
    GFXToggleButton& getArpePadlockButton (int layer) noexcept { return *arpePadlocks[layer]; }
    ComponentRow& getBottomRow() noexcept { return bottomRow; }

    void lookAndFeelChanged() override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void padlockChanged (ParameterPadlock* padlock) override;
    void parameterChanged (Parameter* parameter) override;
    // Audio thread: only posts the update that reads the held-note counts.
    void noteOn (IncomingNoteFilter*, int, int, float) override { triggerAsyncUpdate(); }
    void noteOff (IncomingNoteFilter*, int, int, float) override { triggerAsyncUpdate(); }

    // The layer parameters the panel follows in every layer's copy.
    static constexpr int followedParameters[] = { ParameterId::enabled, ParameterId::zoneBeginning, ParameterId::zoneEnd,
                                                  ParameterId::timbrePresetName };

private:
    void handleAsyncUpdate() override;

    Tessaron* const tessaron;
    std::unique_ptr<LayersLayoutMidiKeyboard> layersKeyboard;
    ComponentRow bottomRow, padlockColumn, numberRow, layerPadlockRow, arpePadlockRow;
    PanelComponent padlockPanel;
    juce::Label layerLabel { {}, "Layer" }, arpeLabel { {}, "Arpe" };
    juce::OwnedArray<juce::Label> numberLabels;
    juce::OwnedArray<GFXToggleButton> layerPadlocks, arpePadlocks;
    ToggleButtonDragGroup layerDragGroup, arpeDragGroup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalPresetBrowserComponent)
};
