/*
 * Keeps a check box exactly as large as its image, gap and text, and toggles it when the mouse is
 * released. Images, font and gap come from the look and feel, so a change of those or of the text
 * ends in updateSize(). setTicked() only repaints, while mouseUp() also calls the listeners.
 */
#include "gui/dialogs/CheckBox.h"
#include "gui/widgets/DefaultLookAndFeel.h"

CheckBox::CheckBox()
{
    // Gives the box a size even if the look and feel is of another type and lookAndFeelChanged()
    // returns early.
    updateSize();
    lookAndFeelChanged();
}

CheckBox::~CheckBox() = default;

void CheckBox::setText (const juce::String& t)
{
    if (t == text)
        return;
    text = t;
    updateSize();
}

void CheckBox::setTicked (bool t)
{
    if (t == ticked)
        return;
    ticked = t;
    repaint();
}

void CheckBox::addListener (Listener* l) { listeners.add (l); }

void CheckBox::removeListener (Listener* l) { listeners.remove (l); }

void CheckBox::mouseUp (const juce::MouseEvent&)
{
    ticked = ! ticked;
    listeners.call ([this] (Listener& l) { l.checkBoxChanged (this); });
    repaint();
}

void CheckBox::lookAndFeelChanged()
{
    auto* laf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel());
    if (laf == nullptr)
        return;
    uncheckedImage = laf->getCheckBoxImage();
    checkedImage = laf->getCheckBoxTickedImage();
    font = laf->getCheckBoxFont();
    gap = laf->getCheckBoxTextGap();
    // Must come last, as it measures with the image, font and gap just fetched.
    updateSize();
}

void CheckBox::updateSize()
{
    // A 16-pixel image, a gap of 5 and a text of 40.6 pixels make 16 + 5 + 41 = 62.
    setSize (uncheckedImage.getWidth() + gap + juce::roundToInt (font.getStringWidthFloat (text)),
             juce::jmax (uncheckedImage.getHeight(), (int) font.getHeight()));
}

void CheckBox::paint (juce::Graphics& g)
{
    const int imageWidth = uncheckedImage.getWidth();
    // Both states are placed by the unticked image's size, so the text doesn't move on a toggle.
    // In a box 20 high a 16-pixel image starts at y = 2.
    g.drawImageAt (ticked ? checkedImage : uncheckedImage, 0, (getHeight() - uncheckedImage.getHeight()) / 2);
    g.setColour (juce::Colours::black);
    g.setFont (font);
    g.drawText (text, imageWidth + gap, 0, getWidth() - gap - imageWidth, getHeight(), juce::Justification::centredLeft, false);
}
