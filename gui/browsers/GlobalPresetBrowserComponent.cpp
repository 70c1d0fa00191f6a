/*
 * Puts a strip below the preset browser with a keyboard of layer zones and two rows of padlock
 * buttons, and keeps both in step with the processor. State flows both ways: clicks set the
 * processor's padlocks, while padlock and parameter callbacks update the buttons and the keyboard.
 * Notes take a third path, in which a posted update reads the sounding counts on the message
 * thread. The constructor registers with each layer's padlocks, note filter and followed
 * parameters, and the destructor must undo exactly the same set.
 */
#include "gui/browsers/GlobalPresetBrowserComponent.h"
#include "gui/browsers/LayersLayoutMidiKeyboard.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "gui/widgets/InterfaceImages.h"
#include "parameters/LayerParameterLayout.h"
#include "processor/Tessaron.h"

namespace
{
// Open padlock above (unlocked, frame 0), closed below (locked, frame 1).
juce::Image padlockStrip()
{
    const auto open = InterfaceImages::load ("PadlockOpen.png");
    const auto closed = InterfaceImages::load ("PadlockClosed.png");
    // The strip starts out transparent, so an image that fails to load leaves its frame blank and
    // the other one intact.
    juce::Image strip (juce::Image::ARGB, 16, 32, true);
    juce::Graphics g (strip);
    if (open.isValid())
        g.drawImageAt (open, 0, 0);
    if (closed.isValid())
        g.drawImageAt (closed, 0, 16);
    return strip;
}
} // namespace

GlobalPresetBrowserComponent::GlobalPresetBrowserComponent (Tessaron* owner, PresetCollection* presets)
    : PresetBrowserWindow (owner, presets),
      tessaron (owner),
      layersKeyboard (std::make_unique<LayersLayoutMidiKeyboard> (owner->keyboardState, keyboardHeight))
{
    numberRow.setSpacing (3);
    layerPadlockRow.setSpacing (5);
    arpePadlockRow.setSpacing (5);
    padlockColumn.setVertical (true);
    padlockColumn.setAlignment (ComponentRow::alignCentre);
    bottomRow.setAlignment (ComponentRow::alignEnd);
    bottomRow.setSpacing (6);

    const auto strip = padlockStrip();
    for (int i = 0; i < Tessaron::numLayers; ++i)
    {
        auto* number = numberLabels.add (new juce::Label ({}, juce::String (i + 1)));
        number->setSize (18, 18);
        number->setJustificationType (juce::Justification::centredTop);
        numberRow.addAndMakeVisible (number);

        // Pointers in the tuples let one body fill both rows, each with its own buttons and drag
        // group.
        for (auto [buttons, row, group] : { std::tuple (&layerPadlocks, &layerPadlockRow, &layerDragGroup),
                                            std::tuple (&arpePadlocks, &arpePadlockRow, &arpeDragGroup) })
        {
            auto* button = buttons->add (new GFXToggleButton ("Padlock " + juce::String (i + 1)));
            button->setImage (strip, 2);
            button->setSize (16, 16);
            // Naming juce::Button selects the click listener, whatever addListener the toggle
            // button class may declare itself.
            button->juce::Button::addListener (this);
            group->members.add (button);
            button->setDragGroup (group);
            row->addAndMakeVisible (button);
        }
    }

    padlockColumn.addAndMakeVisible (numberRow);
    for (auto* label : { &layerLabel, &arpeLabel })
    {
        label->setJustificationType (juce::Justification::centredBottom);
        // The width is read only now that the loop has filled the row, so both captions span their
        // padlocks.
        label->setSize (layerPadlockRow.getWidth(), 16);
    }
    padlockColumn.addAndMakeVisible (layerLabel);
    padlockColumn.addAndMakeVisible (layerPadlockRow);
    padlockColumn.addAndMakeVisible (arpeLabel);
    padlockColumn.addAndMakeVisible (arpePadlockRow);
    padlockPanel.setContent (&padlockColumn);

    bottomRow.addAndMakeVisible (*layersKeyboard);
    bottomRow.addAndMakeVisible (padlockPanel);
    addAndMakeVisible (bottomRow);

    for (int i = 0; i < Tessaron::numLayers; ++i)
    {
        tessaron->getLayerPadlock (i).addListener (this);
        tessaron->getArpePadlock (i).addListener (this);
        tessaron->getNoteInput().getNoteFilter (i).addListener (this);
        // Each layer has its own copy of these parameters; parameterChanged turns the index back
        // into a layer and a local index.
        for (int index : followedParameters)
            tessaron->parameterManager.addAsyncListener (LayerParameterLayout::indexOfCopy (i, index), this);
        // Listeners hear only of changes, so the present lock states are copied once by hand,
        // without a click notification.
        layerPadlocks[i]->setToggleState (tessaron->getLayerPadlock (i).isLocked(), juce::dontSendNotification);
        arpePadlocks[i]->setToggleState (tessaron->getArpePadlock (i).isLocked(), juce::dontSendNotification);
    }

    // Runs after the rows are filled, since it sets the fonts of the labels already there and then
    // lays the window out.
    GlobalPresetBrowserComponent::lookAndFeelChanged();
}

GlobalPresetBrowserComponent::~GlobalPresetBrowserComponent()
{
    for (int i = 0; i < Tessaron::numLayers; ++i)
    {
        tessaron->getLayerPadlock (i).removeListener (this);
        tessaron->getArpePadlock (i).removeListener (this);
        tessaron->getNoteInput().getNoteFilter (i).removeListener (this);
        for (int index : followedParameters)
            tessaron->parameterManager.removeAsyncListener (LayerParameterLayout::indexOfCopy (i, index), this);
    }
    // Comes after the note filters have let go: a note could otherwise post a new update after the
    // cancel.
    cancelPendingUpdate();
}

void GlobalPresetBrowserComponent::lookAndFeelChanged()
{
    PresetBrowserWindow::lookAndFeelChanged();
    if (auto* lf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
    {
        layerLabel.setFont (lf->getDefaultFont());
        arpeLabel.setFont (lf->getDefaultFont());
        for (auto* label : numberLabels)
            label->setFont (lf->getDefaultFont());
    }
    resized();
}

void GlobalPresetBrowserComponent::resized()
{
    PresetBrowserWindow::resized();
    if (layersKeyboard == nullptr)
        return;

    // The strip holds the keyboard with its legend and the padlocks, a margin
    // above them; the browser keeps all the rest, whatever the window's height.
    auto area = getBrowserArea();
    // The taller of the two sets the height: a keyboard of 120 beside a panel of 90 makes a strip
    // of 126 with the margin.
    const int stripHeight = juce::jmax (layersKeyboard->getHeight(), padlockPanel.getHeight()) + stripMargin;
    // Capped at the height there is, so a very low window leaves the browser empty rather than
    // with a negative height.
    const auto strip = area.removeFromBottom (juce::jmin (stripHeight, area.getHeight()));
    getBrowser().setBounds (area);
    // The keyboard takes what the padlocks leave; the 6 matches the spacing of bottomRow. A strip
    // of 800 with a panel of 200 gives it 594.
    layersKeyboard->setSize (juce::jmax (0, strip.getWidth() - padlockPanel.getWidth() - 6), layersKeyboard->getHeight());
    bottomRow.setTopLeftPosition (strip.getX(), strip.getY() + stripMargin);
}

void GlobalPresetBrowserComponent::buttonClicked (juce::Button* button)
{
    for (int i = 0; i < Tessaron::numLayers; ++i)
    {
        if (button == layerPadlocks[i])
        {
            auto& padlock = tessaron->getLayerPadlock (i);
            // The button has already toggled when the click arrives, so the padlock follows it,
            // and is written only if the two differ.
            if (padlock.isLocked() != button->getToggleState())
                padlock.setLocked (button->getToggleState());
            return;
        }
        if (button == arpePadlocks[i])
        {
            // An arpeggiator lock is set through the processor rather than on the padlock itself.
            tessaron->setArpePadlock (i, button->getToggleState());
            return;
        }
    }
    PresetBrowserWindow::buttonClicked (button);
}

// The way back from the processor: the padlock is recognised by its address, and its button is set
// silently so that the change does not return as a click.
void GlobalPresetBrowserComponent::padlockChanged (ParameterPadlock* padlock)
{
    for (int i = 0; i < Tessaron::numLayers; ++i)
    {
        if (padlock == &tessaron->getLayerPadlock (i))
            layerPadlocks[i]->setToggleState (padlock->isLocked(), juce::dontSendNotification);
        if (padlock == &tessaron->getArpePadlock (i))
            arpePadlocks[i]->setToggleState (padlock->isLocked(), juce::dontSendNotification);
    }
}

void GlobalPresetBrowserComponent::parameterChanged (Parameter* parameter)
{
    const int index = parameter->getIndex();
    const int layer = LayerParameterLayout::layerOfCopy (index);
    // A negative layer marks a parameter that is no layer's copy.
    if (layer < 0)
        return;

    // The local index is the same in every layer's copy, so one switch serves them all.
    switch (LayerParameterLayout::localIndexOf (index))
    {
        case ParameterId::enabled: layersKeyboard->setLayerActive (layer, parameter->getBoolValue()); break;
        case ParameterId::zoneBeginning: layersKeyboard->setZoneBeginning (layer, parameter->getIntValue()); break;
        case ParameterId::zoneEnd: layersKeyboard->setZoneEnd (layer, parameter->getIntValue()); break;
        case ParameterId::timbrePresetName: layersKeyboard->setLayerName (layer, parameter->getTextValue()); break;
        default: break;
    }
}

void GlobalPresetBrowserComponent::handleAsyncUpdate()
{
    // Posted updates merge, so one run may stand for many notes. It therefore reads the current
    // count of every layer instead of relying on which note triggered it.
    for (int i = 0; i < Tessaron::numLayers; ++i)
        layersKeyboard->setLayerPlaying (i, tessaron->getNoteInput().getNoteFilter (i).getSoundingCount() > 0);
}
