#pragma once

#include "gui/browsers/ArpePresetBrowserComponent.h"
#include "parameters/ParameterPadlock.h"

// The timbre preset browser: the layer buttons plus the edited layer's
// arpeggiator padlock, which keeps that layer's arpeggiator settings when a
// timbre preset is loaded.
class TimbrePresetBrowserComponent : public ArpePresetBrowserComponent, public ParameterPadlock::Listener
{
public:
    TimbrePresetBrowserComponent (Tessaron* processor, PresetCollection* collection);
    ~TimbrePresetBrowserComponent() override;

    void updateLayerButtons() override;
    juce::ImageButton& getPadlockButton() noexcept { return padlockButton; }

    void lookAndFeelChanged() override;
    void buttonClicked (juce::Button* button) override;
    void padlockChanged (ParameterPadlock* padlock) override;

private:
    void showPadlockState();

    juce::Label padlockLabel { {}, "Arpe lock" };
    juce::ImageButton padlockButton { "Arpe lock" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimbrePresetBrowserComponent)
};
