#pragma once

#include "gui/browsers/PresetBrowserWindow.h"

class Tessaron;

// The arpeggiator preset browser: arpeggiator presets load into the edited
// layer, so a row of eight layer buttons at the top right selects it.
class ArpePresetBrowserComponent : public PresetBrowserWindow
{
public:
    ArpePresetBrowserComponent (Tessaron* processor, PresetCollection* collection);
    ~ArpePresetBrowserComponent() override;

    // Lights the button of the edited layer; tells nobody.
    virtual void updateLayerButtons();

    juce::ImageButton& getLayerButton (int layer) noexcept { return *layerButtons[layer]; }
    ComponentRow& getLayerRow() noexcept { return layerRow; }

    void lookAndFeelChanged() override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

protected:
    Tessaron* const tessaron;
    ComponentRow layerRow;

private:
    juce::Label caption { {}, "Selected layer: " };
    juce::OwnedArray<juce::ImageButton> layerButtons;
    juce::OwnedArray<juce::Label> numberLabels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArpePresetBrowserComponent)
};
