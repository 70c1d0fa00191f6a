#pragma once

#include "gui/dialogs/RadioButtons.h"
#include "gui/widgets/GFXAnimation.h"

// Radio buttons with a picture beside them that shows one frame of an image
// strip per choice, following the selection.
class ImageRadioButtons : public RadioButtons
{
public:
    // strip: one frame per label, stacked from top to bottom.
    ImageRadioButtons (const juce::String& title, const juce::StringArray& labels, const juce::Image& strip);
    ~ImageRadioButtons() override;

    const GFXAnimation& getPicture() const noexcept { return picture; }

    void selectionChanged() override;
    void layoutFinished() override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    static constexpr int pictureGap = 10;
    GFXAnimation picture { {} };

    int getPictureX() const noexcept;
    void showSelectedFrame();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageRadioButtons)
};
