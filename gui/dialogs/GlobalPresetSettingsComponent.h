#pragma once

#include "gui/dialogs/RadioButtons.h"
#include "gui/widgets/TextButtonEx.h"
#include "gui/dialogs/WindowComponent.h"
#include "parameters/Parameter.h"

class Tessaron;

// "Global Preset Settings": how the eight arpeggiators share their clocks,
// a setting the global preset stores. The editor makes one, adds it hidden,
// gives it the title and size below and shows it (ModalComponent::show).
class GlobalPresetSettingsComponent : public WindowComponent, public Parameter::Listener, public RadioButtons::Listener
{
public:
    static constexpr const char* windowTitle = "Global Preset Settings";
    static constexpr int windowWidth = 550, windowHeight = 250;

    explicit GlobalPresetSettingsComponent (Tessaron& processor);
    ~GlobalPresetSettingsComponent() override;

    RadioButtons& getSyncModeGroup() noexcept { return syncMode; }
    TextButtonEx& getOkButton() noexcept { return okButton; }

    bool isBackgroundDimmed() override { return true; }
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void radioButtonsChanged (RadioButtons* group) override;
    void parameterChanged (Parameter* parameter) override;

private:
    Tessaron& processor;
    RadioButtons syncMode { "Arpeggio Sync Mode", { "Common midi channel", "All together", "Each independent" } };
    TextButtonEx okButton { "OK", 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalPresetSettingsComponent)
};
