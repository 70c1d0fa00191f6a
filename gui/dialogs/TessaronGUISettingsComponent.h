#pragma once

#include "gui/dialogs/CheckBox.h"
#include "gui/dialogs/ComponentRow.h"
#include "gui/dialogs/PanelComponent.h"

class Tessaron;

// The "GUI" page of the options: whether the on-screen keyboard is shown.
// The editor applies the setting when its window opens next, so the page
// only records it in the processor and tells the user to reopen the window.
class TessaronGUISettingsComponent : public juce::Component, public CheckBox::Listener
{
public:
    explicit TessaronGUISettingsComponent (Tessaron& processor);
    ~TessaronGUISettingsComponent() override;

    CheckBox& getKeyboardCheckBox() noexcept { return keyboardVisible; }
    const PanelComponent& getPanel() const noexcept { return panel; }

    void resized() override;
    void checkBoxChanged (CheckBox* box) override;

private:
    Tessaron& processor;
    PanelComponent panel { "Default Settings" };
    CheckBox keyboardVisible;
    juce::Label note;
    ComponentRow row;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessaronGUISettingsComponent)
};
