/*
 * Shows two settings, each as a pair of radio groups, one for the default and one for the current
 * value. A click travels through radioButtonsChanged into the parameter, and a parameter change
 * travels through parameterChanged into the group. The position of a button in its group is the
 * parameter's integer value, so the order of the labels must match the values.
 */
#include "gui/dialogs/TessaronSynthesisSettingsComponent.h"
#include "parameters/ParameterIds.h"
#include "processor/Tessaron.h"

namespace
{
constexpr int currentQualityIndex = ParameterId::soundQuality, currentRetriggerIndex = ParameterId::retriggerMode;
constexpr int defaultQualityIndex = ParameterId::defaultSoundQuality, defaultRetriggerIndex = ParameterId::defaultRetriggerMode;
} // namespace

TessaronSynthesisSettingsComponent::TessaronSynthesisSettingsComponent (Tessaron& p) : processor (p)
{
    for (auto* group : { &defaultQuality, &currentQuality, &defaultRetrigger, &currentRetrigger })
    {
        addAndMakeVisible (group);
        group->addListener (this);
    }
    // The defaults change only through this page; the current values also
    // through the host and MIDI.
    processor.parameterManager.addAsyncListener (currentQualityIndex, this);
    processor.parameterManager.addAsyncListener (currentRetriggerIndex, this);

    // The first fill takes the same path as later changes, which also covers a null parameter.
    for (const int index : { currentQualityIndex, defaultQualityIndex, currentRetriggerIndex, defaultRetriggerIndex })
        parameterChanged (processor.parameterManager.getParameter (index));
}

TessaronSynthesisSettingsComponent::~TessaronSynthesisSettingsComponent()
{
    processor.parameterManager.removeAsyncListener (currentQualityIndex, this);
    processor.parameterManager.removeAsyncListener (currentRetriggerIndex, this);
}

int TessaronSynthesisSettingsComponent::parameterOf (const RadioButtons* group) const noexcept
{
    if (group == &defaultQuality)
        return defaultQualityIndex;
    if (group == &currentQuality)
        return currentQualityIndex;
    if (group == &defaultRetrigger)
        return defaultRetriggerIndex;
    if (group == &currentRetrigger)
        return currentRetriggerIndex;
    return -1;
}

// Searches with parameterOf instead of keeping a second table, so the pairing of groups and
// parameters is written down in one place.
RadioButtons* TessaronSynthesisSettingsComponent::groupOf (int index) noexcept
{
    for (auto* group : { &defaultQuality, &currentQuality, &defaultRetrigger, &currentRetrigger })
        if (parameterOf (group) == index)
            return group;
    return nullptr;
}

void TessaronSynthesisSettingsComponent::radioButtonsChanged (RadioButtons* group)
{
    if (const int index = parameterOf (group); index >= 0)
        processor.parameterManager.setIntValue (index, group->getSelectedIndex());
}

void TessaronSynthesisSettingsComponent::parameterChanged (Parameter* parameter)
{
    if (parameter == nullptr)
        return;
    // Passing false keeps the group from notifying, otherwise radioButtonsChanged would write the
    // value just read back into the parameter.
    if (auto* group = groupOf (parameter->getIndex()))
        group->setSelectedIndex (processor.parameterManager.getIntValue (parameter->getIndex()), false);
}

void TessaronSynthesisSettingsComponent::resized()
{
    // Two equal columns with a gap of 6: at width 400 each is 197 wide, starting at 0 and at 203.
    // An odd width leaves one pixel over on the right.
    const int half = getWidth() / 2;
    defaultQuality.setBounds (0, 0, half - 3, defaultQuality.getHeight());
    currentQuality.setBounds (half + 3, 0, half - 3, currentQuality.getHeight());
    const int y = defaultQuality.getBottom() + 6;
    defaultRetrigger.setBounds (0, y, half - 3, defaultRetrigger.getHeight());
    currentRetrigger.setBounds (half + 3, y, half - 3, currentRetrigger.getHeight());
}

void TessaronSynthesisSettingsComponent::childBoundsChanged (juce::Component* child)
{
    // The lower row starts under the default quality group, so a new height there must move it.
    // Nothing is placed below the retrigger groups, so their changes need no new layout.
    if (child == &defaultQuality || child == &currentQuality)
        resized();
}
