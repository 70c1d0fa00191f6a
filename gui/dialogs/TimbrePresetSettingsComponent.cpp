/*
 * Binds three radio button groups and a pitch-tracking curve to the processor's parameters. A
 * click runs from radioButtonsChanged into the parameter manager, and a change made elsewhere
 * comes back through parameterChanged, which sets the matching group. The curve works on the
 * modulation matrix of the selected layer, so a change of layer re-reads everything. The
 * constructor registers for the listed parameters and the destructor must undo that.
 */
#include "gui/dialogs/TimbrePresetSettingsComponent.h"
#include "gui/widgets/InterfaceImages.h"
#include "parameters/ParameterIds.h"
#include "processor/Tessaron.h"

namespace
{
// The constructor and destructor both walk this list. A parameter added here also needs a case in
// parameterChanged, and a case there is reached only if its parameter is listed.
constexpr int listened[] = { ParameterId::selectedLayer, ParameterId::velocityDynamicsCurve, ParameterId::sustainPedalEnabled,
                             ParameterId::polyphonyMode };
const juce::Colour tabColour (0xFFC5C5C5);
} // namespace

TimbrePresetSettingsComponent::TimbrePresetSettingsComponent (Tessaron& p)
    : processor (p),
      pitchTracking (p.keyboardState),
      velocity ("Velocity dynamics curve",
                { "Convex 3", "Convex 2", "Convex 1", "Linear", "Concave 1", "Concave 2", "Concave 3" },
                InterfaceImages::load ("VelocityCurves.png"))
{
    addAndMakeVisible (tabs);
    row.setSpacing (8);
    for (auto* group : { static_cast<RadioButtons*> (&velocity), &sustain, &polyphony })
        row.addAndMakeVisible (group);
    for (auto* group : { static_cast<RadioButtons*> (&velocity), &sustain, &polyphony })
        group->addListener (this);

    // The false leaves ownership with this class: both pages are members, and the tabs must not
    // delete them.
    tabs.addTab ("Pitch tracking", tabColour, &pitchTracking, false);
    tabs.resized();
    tabs.addTab ("Miscellaneous", tabColour, &row, false);
    tabs.resized();
    tabs.setCurrentTabIndex (0);

    for (const int index : listened)
        processor.parameterManager.addAsyncListener (index, this);
    // Registration comes first, so a change that arrives during this first read is still reported.
    updateFromProcessor();
}

// The matrix belongs to the processor, so the curve lets go of it here, along with the listeners.
TimbrePresetSettingsComponent::~TimbrePresetSettingsComponent()
{
    for (const int index : listened)
        processor.parameterManager.removeAsyncListener (index, this);
    pitchTracking.setModulationMatrix (nullptr);
}

void TimbrePresetSettingsComponent::updateFromProcessor()
{
    auto& parameters = processor.parameterManager;
    // The parameter counts layers from 1 and getMatrix from 0: layer 1 gives matrix 0. A value
    // outside the range, such as 0, is pulled to the nearest layer, so the index stays valid.
    const int layer = juce::jlimit (1, Tessaron::numLayers, parameters.getIntValue (ParameterId::selectedLayer));
    pitchTracking.setModulationMatrix (&processor.getMatrix (layer - 1));
    velocity.setSelectedIndex (parameters.getIntValue (ParameterId::velocityDynamicsCurve), false);
    sustain.setSelectedIndex (parameters.getBoolValue (ParameterId::sustainPedalEnabled) ? 1 : 0, false);
    polyphony.setSelectedIndex (parameters.getIntValue (ParameterId::polyphonyMode), false);
}

void TimbrePresetSettingsComponent::resized()
{
    // This override replaces the base version, which places the close button and title bar, so it
    // has to be called.
    WindowComponent::resized();
    juce::Rectangle<int> content;
    getContentBounds (content);
    tabs.setBounds (content);
    // Three groups and their two gaps fill the page, the last group's frame included.
    const int third = (tabs.getPageArea().getWidth() - 2 * row.getSpacing()) / 3;
    // With a page 900 wide and a spacing of 8, a group gets (900 - 16) / 3 = 294 pixels; the
    // division rounds down and leaves 2 over. Heights are kept.
    for (auto* group : { static_cast<RadioButtons*> (&velocity), &sustain, &polyphony })
        group->setSize (third, group->getHeight());
}

// Ends by itself: JUCE reports no change when a child is given the bounds it already has.
void TimbrePresetSettingsComponent::childBoundsChanged (juce::Component*) { resized(); }

// The velocity and polyphony parameters hold the button's index itself, so reordering the captions
// changes what stored values mean. Sustain is a bool, true for the second button.
void TimbrePresetSettingsComponent::radioButtonsChanged (RadioButtons* group)
{
    auto& parameters = processor.parameterManager;
    if (group == &velocity)
        parameters.setIntValue (ParameterId::velocityDynamicsCurve, group->getSelectedIndex());
    else if (group == &sustain)
        parameters.setBoolValue (ParameterId::sustainPedalEnabled, group->getSelectedIndex() == 1);
    else if (group == &polyphony)
        parameters.setIntValue (ParameterId::polyphonyMode, group->getSelectedIndex());
}

void TimbrePresetSettingsComponent::parameterChanged (Parameter* parameter)
{
    if (parameter == nullptr)
        return;
    auto& parameters = processor.parameterManager;
    switch (parameter->getIndex())
    {
        case ParameterId::velocityDynamicsCurve:
            velocity.setSelectedIndex (parameters.getIntValue (ParameterId::velocityDynamicsCurve), false);
            break;
        case ParameterId::sustainPedalEnabled:
            sustain.setSelectedIndex (parameters.getBoolValue (ParameterId::sustainPedalEnabled) ? 1 : 0, false);
            break;
        case ParameterId::polyphonyMode:
            polyphony.setSelectedIndex (parameters.getIntValue (ParameterId::polyphonyMode), false);
            break;
        // The matrix is chosen by layer, so setting one group would not be enough.
        case ParameterId::selectedLayer: updateFromProcessor(); break;
        default: break;
    }
}
