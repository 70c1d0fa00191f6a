#pragma once

#include "gui/dialogs/ComponentRow.h"
#include "gui/dialogs/ImageRadioButtons.h"
#include "gui/dialogs/PitchTrackingComponent.h"
#include "gui/dialogs/TabbedComponentEx.h"
#include "gui/dialogs/WindowComponent.h"
#include "parameters/Parameter.h"

class Tessaron;

// "Timbre Preset Settings": the velocity curve, the sustain pedal, the
// release order of held notes and the pitch-tracking curve of the layer
// being edited. It follows the selected layer while open or hidden. The
// editor makes one, adds it hidden, gives it the title and size below and
// shows it (ModalComponent::show); its close button closes it.
class TimbrePresetSettingsComponent : public WindowComponent, public RadioButtons::Listener, public Parameter::Listener
{
public:
    static constexpr const char* windowTitle = "Timbre Preset Settings";
    static constexpr int windowWidth = 931, windowHeight = 345;

    explicit TimbrePresetSettingsComponent (Tessaron& processor);
    ~TimbrePresetSettingsComponent() override;

    // Re-reads the three groups and attaches the selected layer's matrix.
    void updateFromProcessor();

    TabbedComponentEx& getTabs() noexcept { return tabs; }
    RadioButtons& getVelocityGroup() noexcept { return velocity; }
    RadioButtons& getSustainGroup() noexcept { return sustain; }
    RadioButtons& getPolyphonyGroup() noexcept { return polyphony; }
    PitchTrackingComponent& getPitchTracking() noexcept { return pitchTracking; }

    bool isBackgroundDimmed() override { return true; }
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void radioButtonsChanged (RadioButtons* group) override;
    void parameterChanged (Parameter* parameter) override;

private:
    Tessaron& processor;
    TabbedComponentEx tabs;
    ComponentRow row;
    RadioButtons sustain { "Sustain pedal mode", { "Note not sustained", "Note sustained" } };
    RadioButtons polyphony { "Polyphony mode", { "First played first released", "First played last released" } };
    PitchTrackingComponent pitchTracking;
    ImageRadioButtons velocity;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimbrePresetSettingsComponent)
};
