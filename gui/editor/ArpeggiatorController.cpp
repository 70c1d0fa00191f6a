/*
 * Runs the arpeggiator's part of the editor: a row pair for choosing the length, the gate and tie
 * steps, and the padlock. The length rows and the step rows take turns, switched by setLengthMode.
 * Button events arrive in eventFired and set parameters; parameterChanged then brings the buttons
 * into line. The padlock button and step lamps show the layer being edited, so they are refreshed
 * when the selected layer changes. Both the processor and the widgets may be null, and the code
 * checks for that.
 */
#include "gui/editor/ArpeggiatorController.h"
#include "gui/editor/SkinWidgetIndex.h"
#include "gui/editor/TessaronEditor.h"
#include "gui/widgets/GFXToggleButton.h"
#include "parameters/EventIds.h"
#include "parameters/ParameterIds.h"

namespace
{
// GUI event ids of the arpeggiator's buttons.
namespace ArpeggiatorEvent
{
constexpr int toggleLengthMode = EventId::toggleArpeLengthMode;
// The ids must run without gaps from first to last, since eventFired tests the range and computes
// the length from the distance.
constexpr int firstLength = EventId::setArpeLengthTo1, lastLength = EventId::setArpeLengthTo16;
} // namespace ArpeggiatorEvent
} // namespace

ArpeggiatorController::ArpeggiatorController (TessaronEditor& owner, Tessaron* synthesizer, SkinWidgetIndex& widgets)
    : ViewController (owner, synthesizer, TessaronEditor::synthesisView)
{
    padlockButton = widgets.find<GFXMultiStateButton> ("ArpePadlockButton");
    lengthButton = widgets.find<GFXMultiStateButton> ("ArpeLengthButton");
    widgets.findNumbered (lengthRow1, "ArpeLengthRow1Step", "Button");
    widgets.findNumbered (lengthRow2, "ArpeLengthRow2Step", "Button");
    widgets.findNumbered (gateSteps, "ArpeGateStep", "Button");
    widgets.findNumbered (tieSteps, "ArpeTieStep", "Button");

    for (size_t i = 0; i < numSteps; ++i)
    {
        if (gateSteps[i] != nullptr)
            gateSteps[i]->setDragGroup (&gateDragGroup);
        if (tieSteps[i] != nullptr)
            tieSteps[i]->setDragGroup (&tieDragGroup);
    }
    if (padlockButton != nullptr)
        padlockButton->juce::Button::addListener (this);
    // Listens to the padlocks of all layers, so that changing the edited layer needs no
    // re-registering.
    if (processor != nullptr)
        for (int layer = 0; layer < Tessaron::numLayers; ++layer)
            processor->getArpePadlock (layer).addListener (this);
    for (size_t i = 0; i < numSteps; ++i)
        for (auto* b : { lengthRow1[i], lengthRow2[i] })
            if (b != nullptr)
                b->setBlinking (true, 0);
    // Starts with the gate and tie steps visible. It needs the widgets found above.
    setLengthMode (false);
}

// The padlocks belong to the processor and would otherwise keep a pointer to this controller.
ArpeggiatorController::~ArpeggiatorController()
{
    if (padlockButton != nullptr)
        padlockButton->removeListener (this);
    if (processor != nullptr)
        for (int layer = 0; layer < Tessaron::numLayers; ++layer)
            processor->getArpePadlock (layer).removeListener (this);
}

// Returns true for the events it handles and false for the rest. For example, firstLength + 3 sets
// a length of 4. The qualified call at the end goes to the base editor's version directly, past
// any override in TessaronEditor.
bool ArpeggiatorController::eventFired (GUIController* c, int uid)
{
    using namespace ArpeggiatorEvent;
    if (uid == toggleLengthMode)
        setLengthMode (! lengthMode);
    else if (uid >= firstLength && uid <= lastLength)
        editor.setParameter (ParameterId::arpeLength, uid - firstLength + 1);
    else
        return false;
    // The base editor hands these events to the processor as well.
    editor.BasePluginEditor::eventFired (c, uid);
    return true;
}

void ArpeggiatorController::parameterChanged (Parameter& p)
{
    if (p.getIndex() == ParameterId::selectedLayer)
    {
        updatePadlockButton();
        updateStepLamps();
    }
    else if (p.getIndex() == ParameterId::arpeLength)
        for (int i = 0; i < numSteps; ++i)
        {
            // i counts from 0: a length of 4 lights buttons 0 to 3 in both length rows and
            // disables the gate and tie steps from index 4 on.
            const bool on = i + 1 <= p.getIntValue();
            setButtonState (lengthRow1[(size_t) i], on ? 1 : 0);
            setButtonState (lengthRow2[(size_t) i], on ? 1 : 0);
            for (auto* b : { gateSteps[(size_t) i], tieSteps[(size_t) i] })
                if (b != nullptr)
                    b->setEnabled (on);
        }
}

// Changes what is visible, not the length itself; hidden buttons keep their states.
void ArpeggiatorController::setLengthMode (bool on)
{
    lengthMode = on;
    setButtonState (lengthButton, on ? 1 : 0);
    for (size_t i = 0; i < numSteps; ++i)
    {
        setVisibleIf (lengthRow1[i], on);
        setVisibleIf (lengthRow2[i], on);
        setVisibleIf (gateSteps[i], ! on);
        setVisibleIf (tieSteps[i], ! on);
    }
}

void ArpeggiatorController::updateStepLamps()
{
    if (processor == nullptr)
        return;
    // The audio callback holds the arpeggiator's lock for a whole block; the
    // step is read from what it published instead.
    const int step = processor->getNoteInput().getArpeggiator (processor->getEditedLayer()).getCurrentStep();
    // A lamp is touched only when its state differs, which spares needless updates. A step outside
    // the row matches no i and puts all lamps out.
    for (int i = 0; i < numSteps; ++i)
        for (auto* b : { gateSteps[(size_t) i], tieSteps[(size_t) i] })
            if (b != nullptr && b->isHighlighted() != (i == step))
                b->setHighlighted (i == step);
}

// Leaves the button's picture alone; that is set from the padlock's real state in
// updatePadlockButton.
void ArpeggiatorController::buttonClicked (juce::Button* b)
{
    if (processor != nullptr && b == padlockButton)
        processor->toggleArpePadlock();
}

// Which padlock changed does not matter: the edited layer's state is read afresh, so a change in
// another layer leaves the button as it was.
void ArpeggiatorController::padlockChanged (ParameterPadlock*) { updatePadlockButton(); }

void ArpeggiatorController::updatePadlockButton()
{
    if (processor != nullptr)
        setButtonState (padlockButton, processor->getArpePadlock (processor->getEditedLayer()).isLocked() ? 1 : 0);
}
