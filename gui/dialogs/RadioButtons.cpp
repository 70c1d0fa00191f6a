/*
 * Shows a titled group of radio buttons, one per label, and tells listeners when the user picks
 * one. The selected index is the single source of truth: presses and outside calls both go through
 * setSelectedIndex(), which sets every button's toggle state from it. Fonts, images and spacings
 * come from DefaultLookAndFeel, and updateLayout() derives all positions and the component's size
 * from them. The buttons are child components, while paint() draws the frame, title and labels.
 */
#include "gui/dialogs/RadioButtons.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "gui/dialogs/TitledFrame.h"
#include <algorithm>

RadioButtons::RadioButtons (const juce::String& t, const juce::StringArray& l) : title (t), labels (l)
{
    for (int i = 0; i < labels.size(); ++i)
    {
        auto* button = buttons.add (new juce::ImageButton ("RadioButton" + juce::String (i)));
        button->addListener (this);
        button->setClickingTogglesState (true);
        // Choices react on the press, as radio buttons do.
        button->setTriggeredOnMouseDown (true);
        addAndMakeVisible (button);
    }
    // Needed although lookAndFeelChanged() also lays out, because that returns early under any
    // other look and feel.
    updateLayout();
    lookAndFeelChanged();
}

RadioButtons::~RadioButtons() = default;

void RadioButtons::setSelectedIndex (int index, bool notify)
{
    // An index outside the range becomes -1, which matches no button and leaves all of them off.
    selected = juce::isPositiveAndBelow (index, buttons.size()) ? index : -1;
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setToggleState (i == selected, juce::dontSendNotification);
    if (notify)
        listeners.call ([this] (Listener& l) { l.radioButtonsChanged (this); });
    selectionChanged();
}

void RadioButtons::addListener (Listener* l) { listeners.add (l); }

void RadioButtons::removeListener (Listener* l) { listeners.remove (l); }

void RadioButtons::buttonClicked (juce::Button* button)
{
    // Pressing the selected button toggles it off first; setSelectedIndex() turns it on again and
    // still notifies.
    setSelectedIndex (buttons.indexOf (static_cast<juce::ImageButton*> (button)), true);
}

void RadioButtons::lookAndFeelChanged()
{
    auto* laf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel());
    if (laf == nullptr)
        return;
    titleFont = laf->getRadioButtonsTitleFont();
    labelFont = laf->getRadioButtonsLabelFont();
    titleX = laf->getRadioButtonsTitleX();
    titleMargin = laf->getRadioButtonsTitleMargin();
    buttonX = laf->getRadioButtonsButtonX();
    verticalMargin = laf->getRadioButtonsVerticalMargin();
    rowHeight = laf->getRadioButtonsRowHeight();
    cornerSize = laf->getRadioButtonsCornerSize();
    labelGap = laf->getRadioButtonsLabelGap();

    const auto off = laf->getRadioButtonImage();
    const auto on = laf->getRadioButtonOnImage();
    const auto none = juce::Colours::transparentBlack;
    for (auto* button : buttons)
    {
        // The down image shows both while pressed and while toggled on.
        button->setImages (false, false, false, off, 1.0f, none, {}, 1.0f, none, on, 1.0f, none, 0.0f);
        // setImages() was told not to resize the button, so its size is set here, before
        // updateLayout() measures it.
        if (off.isValid())
            button->setSize (off.getWidth(), off.getHeight());
        button->repaint();
    }
    updateLayout();
}

void RadioButtons::updateLayout()
{
    const int titleHeight = (int) titleFont.getHeight();
    titleBackground = TitledFrame::titleStrip (titleFont, title, titleX, titleMargin);
    firstRowY = titleHeight + verticalMargin;

    int widestButton = 0, tallestButton = 0;
    for (auto* button : buttons)
    {
        widestButton = juce::jmax (widestButton, button->getWidth());
        tallestButton = juce::jmax (tallestButton, button->getHeight());
    }
    // Centres the tallest button in its row: with rows of 20, a height of 14 and firstRowY 24, the
    // second button is at 20 + 3 + 24 = 47.
    for (int j = 0; j < buttons.size(); ++j)
        buttons[j]->setTopLeftPosition (buttonX + 1, j * rowHeight + (rowHeight - tallestButton) / 2 + firstRowY);

    // With buttonX 8, a 14-wide button and a gap of 4, the button spans 9 to 23 and the label
    // starts at 27.
    labelX = widestButton + buttonX + labelGap + 1;
    widestLabelWidth = 0;
    for (const auto& label : labels)
        widestLabelWidth = juce::jmax (widestLabelWidth, (int) labelFont.getStringWidthFloat (label));

    // An owner may have made the group wider; it never shrinks.
    const int width = std::max ({ getWidth(), (int) titleFont.getStringWidthFloat (title) + 2 * titleX,
                                  widestLabelWidth + 2 * buttonX + labelGap + widestButton + 2 });
    // Unlike the width, the height is computed afresh and ignores the current one.
    const int height = labels.size() * rowHeight + 2 * verticalMargin + titleHeight;
    setSize (width, height);
    layoutFinished();
}

void RadioButtons::resized()
{
    frame = TitledFrame::frameArea (getLocalBounds(), titleFont);
    repaint();
}

void RadioButtons::paint (juce::Graphics& g)
{
    // The title strip is filled even for an empty title.
    TitledFrame::paint (g, frame, cornerSize, true, titleBackground, title, titleFont, titleX, getWidth());
    g.setColour (juce::Colours::black);
    g.setFont (labelFont);
    // Uses the same row positions as the buttons in updateLayout(), so each label stays level with
    // its button.
    for (int i = 0; i < labels.size(); ++i)
        g.drawText (labels[i], labelX, i * rowHeight + firstRowY, widestLabelWidth, rowHeight, juce::Justification::centredLeft,
                    false);
}
