/*
 * Keeps a group of three radio buttons and the arpeggio sync mode parameter in step, in both
 * directions. Choosing a button writes its index to the parameter manager; a change made elsewhere
 * arrives in parameterChanged and moves the selection. The index is the parameter's value, so the
 * order of the choices in the header must match it.
 */
#include "gui/dialogs/GlobalPresetSettingsComponent.h"
#include "parameters/ParameterIds.h"
#include "processor/Tessaron.h"

GlobalPresetSettingsComponent::GlobalPresetSettingsComponent (Tessaron& p) : processor (p)
{
    addAndMakeVisible (okButton);
    okButton.addListener (this);
    syncMode.addListener (this);
    addAndMakeVisible (syncMode);
    processor.parameterManager.addAsyncListener (ParameterId::arpeggioSyncMode, this);
    // Shows the stored mode from the start, without waiting for a change to be reported.
    syncMode.setSelectedIndex (processor.parameterManager.getIntValue (ParameterId::arpeggioSyncMode), false);
}

GlobalPresetSettingsComponent::~GlobalPresetSettingsComponent()
{
    okButton.removeListener (this);
    processor.parameterManager.removeAsyncListener (ParameterId::arpeggioSyncMode, this);
}

void GlobalPresetSettingsComponent::resized()
{
    WindowComponent::resized();
    const int w = getWidth(), h = getHeight();
    okButton.setTopLeftPosition (w - okButton.getWidth() - 15, h - okButton.getHeight() - 25);
    // The width is kept from going negative in a window narrower than 20 pixels; at 550 it is 530.
    syncMode.setBounds (10, 40, juce::jmax (0, w - 20), syncMode.getHeight());
}

void GlobalPresetSettingsComponent::buttonClicked (juce::Button* button)
{
    if (button == &okButton)
        hide();
    else
        WindowComponent::buttonClicked (button);
}

void GlobalPresetSettingsComponent::radioButtonsChanged (RadioButtons* group)
{
    if (group == &syncMode)
        processor.parameterManager.setIntValue (ParameterId::arpeggioSyncMode, group->getSelectedIndex());
}

void GlobalPresetSettingsComponent::parameterChanged (Parameter* parameter)
{
    if (parameter != nullptr && parameter->getIndex() == ParameterId::arpeggioSyncMode)
        syncMode.setSelectedIndex (processor.parameterManager.getIntValue (ParameterId::arpeggioSyncMode), false);
}
