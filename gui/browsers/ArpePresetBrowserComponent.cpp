/*
 * Adds a centred row of numbered layer buttons to the preset browser window. A click writes the
 * selected-layer parameter; the lit button is set separately by updateLayerButtons, which reads
 * the edited layer back from the processor. Clicks on other buttons go on to the base window.
 * lookAndFeelChanged supplies the images and fonts and ends in resized, which pins the row to the
 * top right of the content area.
 */
#include "gui/browsers/ArpePresetBrowserComponent.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "processor/Tessaron.h"
#include "parameters/ParameterIds.h"

ArpePresetBrowserComponent::ArpePresetBrowserComponent (Tessaron* owner, PresetCollection* presets)
    : PresetBrowserWindow (owner, presets), tessaron (owner)
{
    layerRow.setAlignment (ComponentRow::alignCentre);
    caption.setSize (85, 20);
    layerRow.addAndMakeVisible (caption);

    for (int i = 0; i < Tessaron::numLayers; ++i)
    {
        auto* button = layerButtons.add (new juce::ImageButton ("Layer " + juce::String (i + 1)));
        button->addListener (this);
        layerRow.addAndMakeVisible (button);

        auto* label = numberLabels.add (new juce::Label ({}, juce::String (i + 1)));
        label->setSize (25, 20);
        layerRow.addAndMakeVisible (label);
    }

    addAndMakeVisible (layerRow);
    // Called once the buttons and labels exist, since it only dresses those already in the arrays.
    ArpePresetBrowserComponent::lookAndFeelChanged();
}

ArpePresetBrowserComponent::~ArpePresetBrowserComponent() = default;

void ArpePresetBrowserComponent::updateLayerButtons()
{
    const int edited = tessaron->getEditedLayer();
    for (int i = 0; i < layerButtons.size(); ++i)
        layerButtons[i]->setToggleState (i == edited, juce::dontSendNotification);
}

void ArpePresetBrowserComponent::buttonClicked (juce::Button* button)
{
    // The cast pointer is only compared by address, so another kind of button simply gives -1 and
    // goes to the base class.
    const int layer = layerButtons.indexOf (static_cast<juce::ImageButton*> (button));
    // The parameter counts layers from 1: the third button has index 2 and writes 3.
    if (layer >= 0)
        tessaron->parameterManager.setIntValue (ParameterId::selectedLayer, layer + 1);
    else
        PresetBrowserWindow::buttonClicked (button);
}

void ArpePresetBrowserComponent::lookAndFeelChanged()
{
    PresetBrowserWindow::lookAndFeelChanged();
    auto* lf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel());
    if (lf == nullptr)
        return;

    const auto none = juce::Colours::transparentBlack;
    for (auto* button : layerButtons)
        button->setImages (true, false, false, lf->getRadioButtonImage(), 1.0f, none, {}, 1.0f, none, lf->getRadioButtonOnImage(),
                           1.0f, none);
    caption.setFont (lf->getDefaultFont());
    for (auto* label : numberLabels)
        label->setFont (lf->getDefaultFont());
    resized();
}

void ArpePresetBrowserComponent::resized()
{
    PresetBrowserWindow::resized();
    juce::Rectangle<int> content;
    getContentBounds (content);
    layerRow.setTopLeftPosition (content.getRight() - layerRow.getWidth(), content.getY());
}
