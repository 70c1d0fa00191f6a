#pragma once

#include "gui/editor/ViewController.h"
#include "gui/widgets/ToggleButtonDragGroup.h"
#include "parameters/ParameterPadlock.h"
#include <array>

class GFXToggleButton;
class SkinWidgetIndex;

// The arpeggiator section of the synthesis view: the sixteen steps' gate and
// tie buttons with the running step lit, the length rows that the length
// mode shows in their place, and the padlock of the edited layer's pattern.
// The length mode belongs to the editor alone and starts off.
class ArpeggiatorController : public ViewController, public juce::Button::Listener, public ParameterPadlock::Listener
{
public:
    static constexpr int numSteps = 16;

    ArpeggiatorController (TessaronEditor& editor, Tessaron* processor, SkinWidgetIndex& widgets);
    ~ArpeggiatorController() override;

    bool eventFired (GUIController* c, int uid) override;
    void parameterChanged (Parameter& p) override;
    // Lights the step the edited layer's arpeggiator plays.
    void refresh() override { updateStepLamps(); }
    void buttonClicked (juce::Button* b) override;
    void padlockChanged (ParameterPadlock* padlock) override;

    void setLengthMode (bool on);
    bool isLengthMode() const noexcept { return lengthMode; }
    void updatePadlockButton();
    void updateStepLamps();

private:
    bool lengthMode = false;

    GFXMultiStateButton* padlockButton = nullptr;
    GFXMultiStateButton* lengthButton = nullptr;
    std::array<GFXMultiStateButton*, numSteps> lengthRow1 {}, lengthRow2 {};
    std::array<GFXToggleButton*, numSteps> gateSteps {}, tieSteps {};
    ToggleButtonDragGroup gateDragGroup, tieDragGroup;
};
