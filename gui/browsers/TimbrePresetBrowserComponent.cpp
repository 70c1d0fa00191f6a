/*
 * Adds a padlock label and button to the layer row of the arpeggiator preset browser. A click only
 * asks the processor to toggle the padlock; the button's picture follows from padlockChanged() or
 * updateLayerButtons(), which both read the state back from the processor.
 */
#include "gui/browsers/TimbrePresetBrowserComponent.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "gui/widgets/InterfaceImages.h"
#include "processor/Tessaron.h"

TimbrePresetBrowserComponent::TimbrePresetBrowserComponent (Tessaron* owner, PresetCollection* presets)
    : ArpePresetBrowserComponent (owner, presets)
{
    padlockLabel.setSize (125, 20);
    padlockLabel.setJustificationType (juce::Justification::centredRight);
    const auto none = juce::Colours::transparentBlack;
    // The button takes the size of the open padlock. The empty second image makes JUCE use the
    // normal one under the mouse, and the third is drawn while the button is pressed or toggled
    // on, so it stands for the locked state.
    padlockButton.setImages (true, false, false, InterfaceImages::load ("PadlockOpen.png"), 1.0f, none, {}, 1.0f, none,
                             InterfaceImages::load ("PadlockClosed.png"), 1.0f, none);
    padlockButton.addListener (this);
    layerRow.addAndMakeVisible (padlockLabel);
    layerRow.addAndMakeVisible (padlockButton);
    tessaron->addArpePadlockListener (this);
    TimbrePresetBrowserComponent::lookAndFeelChanged();
}

TimbrePresetBrowserComponent::~TimbrePresetBrowserComponent() { tessaron->removeArpePadlockListener (this); }

void TimbrePresetBrowserComponent::showPadlockState()
{
    // Shows the padlock of the layer being edited, so this must run again when that layer changes.
    // No notification is sent, as the button is only catching up with the processor's state.
    padlockButton.setToggleState (tessaron->getArpePadlock (tessaron->getEditedLayer()).isLocked(), juce::dontSendNotification);
}

void TimbrePresetBrowserComponent::updateLayerButtons()
{
    ArpePresetBrowserComponent::updateLayerButtons();
    showPadlockState();
}

void TimbrePresetBrowserComponent::buttonClicked (juce::Button* button)
{
    if (button == &padlockButton)
        tessaron->toggleArpePadlock();
    else
        ArpePresetBrowserComponent::buttonClicked (button);
}

void TimbrePresetBrowserComponent::padlockChanged (ParameterPadlock*) { showPadlockState(); }

void TimbrePresetBrowserComponent::lookAndFeelChanged()
{
    ArpePresetBrowserComponent::lookAndFeelChanged();
    if (auto* lf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
        padlockLabel.setFont (lf->getDefaultFont());
}
