/*
 * Extends a list of radio buttons with a picture to its right and keeps the picture's frame number
 * equal to the selected index. The group is enlarged around the picture once the list has its
 * size, and the picture is placed again whenever the group is resized.
 */
#include "gui/dialogs/ImageRadioButtons.h"

ImageRadioButtons::ImageRadioButtons (const juce::String& groupTitle, const juce::StringArray& choices, const juce::Image& strip)
    : RadioButtons (groupTitle, choices)
{
    addAndMakeVisible (picture);
    picture.setImage (strip, choices.size());
    layoutFinished();
}

ImageRadioButtons::~ImageRadioButtons() = default;

void ImageRadioButtons::selectionChanged() { showSelectedFrame(); }

void ImageRadioButtons::buttonClicked (juce::Button* button)
{
    RadioButtons::buttonClicked (button);
    showSelectedFrame();
}

void ImageRadioButtons::showSelectedFrame()
{
    if (getSelectedIndex() == picture.getFrame())
        return;
    picture.setFrame (getSelectedIndex());
    picture.repaint();
}

void ImageRadioButtons::layoutFinished()
{
    // A picture taller than the list makes the group grow to hold it; the
    // width leaves the gap before the picture again after it, inside the frame.
    const int numLabels = getNumButtons();
    // Measured against the height the group has now: a frame of 120 in a group of 100 gives 20 to
    // add, one of 80 adds nothing.
    const int d = picture.getFrameHeight() - getHeight();
    const int extra = d > 0 ? 2 * getFirstRowY() - getVerticalMargin() : 0;
    const int width = juce::jmax (getWidth(), getPictureX() + picture.getWidth() + pictureGap);
    const int height =
        (int) getTitleFont().getHeight() + extra + getRowHeight() * numLabels + 2 * getVerticalMargin() + juce::jmax (0, d);
    setSize (width, height);
}

void ImageRadioButtons::resized()
{
    RadioButtons::resized();
    const int listHeight = getRowHeight() * getNumButtons();
    // Centres the picture on the rows: 60 pixels of rows and a frame of 40 put it 10 below the
    // first row. A taller frame starts level with that row.
    picture.setTopLeftPosition (getPictureX(), juce::jmax (0, (listHeight - picture.getFrameHeight()) / 2) + getFirstRowY());
}

int ImageRadioButtons::getPictureX() const noexcept { return getLabelX() + getWidestLabelWidth() + pictureGap; }
