#pragma once

#include "gui/dialogs/RadioButtons.h"
#include "parameters/Parameter.h"

class Tessaron;

// The "Synthesis" page of the options: sound quality and envelope retrigger
// mode, each as the running instance's current value and as the default a
// new instance starts with.
class TessaronSynthesisSettingsComponent : public juce::Component, public RadioButtons::Listener, public Parameter::Listener
{
public:
    explicit TessaronSynthesisSettingsComponent (Tessaron& processor);
    ~TessaronSynthesisSettingsComponent() override;

    RadioButtons& getDefaultQuality() noexcept { return defaultQuality; }
    RadioButtons& getCurrentQuality() noexcept { return currentQuality; }
    RadioButtons& getDefaultRetrigger() noexcept { return defaultRetrigger; }
    RadioButtons& getCurrentRetrigger() noexcept { return currentRetrigger; }

    void radioButtonsChanged (RadioButtons* group) override;
    void parameterChanged (Parameter* parameter) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

private:
    // The parameter a group edits; -1 for none of the four.
    int parameterOf (const RadioButtons* group) const noexcept;
    RadioButtons* groupOf (int parameterIndex) noexcept;

    Tessaron& processor;
    RadioButtons defaultQuality { "Default quality", { "Normal", "High" } };
    RadioButtons currentQuality { "Current quality", { "Normal", "High" } };
    RadioButtons defaultRetrigger { "Default envelope retrigger mode", { "Normal", "SH-101" } };
    RadioButtons currentRetrigger { "Current envelope retrigger mode", { "Normal", "SH-101" } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessaronSynthesisSettingsComponent)
};
