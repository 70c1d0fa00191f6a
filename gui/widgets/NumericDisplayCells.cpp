/*
 * Paints the sign and digit cells, each from a frame of its image strip or, when the strip is not
 * usable, as a flat box with text. State comes in through setShown and setDigit, which ask for a
 * repaint only when something changed. Painting then combines that state with isOff, so a disabled
 * or blinking cell goes dark without losing its digit or sign.
 */
#include "gui/widgets/NumericDisplayCells.h"
#include "gui/widgets/FallbackLook.h"
#include "gui/widgets/ImageStrip.h"

namespace
{
void drawCellText (juce::Graphics& g, const juce::Component& cell, const juce::String& text)
{
    g.setColour (juce::Colours::black);
    // The lower limit keeps the font height above zero for a cell that has no height yet.
    g.setFont (juce::Font (juce::jlimit (0.1f, 10000.0f, (float) cell.getHeight())));
    g.drawFittedText (text, cell.getLocalBounds(), juce::Justification::centred, 1, 0.7f);
}
} // namespace

NumericDisplaySign::NumericDisplaySign (const juce::Image& strip, int width, int height) : image (strip)
{
    // Mouse events pass through to the component behind, so a drag that starts on a cell reaches
    // the display.
    setInterceptsMouseClicks (false, false);
    setSize (width, height);
}

void NumericDisplaySign::setShown (bool shouldShow)
{
    if (shouldShow == shown)
        return;
    shown = shouldShow;
    repaint();
}

bool NumericDisplaySign::isOff() const { return ! isEnabled() || isBlinkPhaseOn(); }

void NumericDisplaySign::paint (juce::Graphics& g)
{
    const int frameHeight = ImageStrip::frameHeight (image, 2);
    if (ImageStrip::isUsable (image, image.getWidth(), frameHeight))
    {
        // An off cell uses frame 0, the same one as a lit cell without a minus.
        ImageStrip::drawFrame (g, image, shown && ! isOff() ? 1 : 0, image.getWidth(), frameHeight);
        return;
    }
    if (isOff())
    {
        g.fillAll (juce::Colours::black);
        return;
    }
    g.fillAll (juce::Colours::white);
    if (shown)
        drawCellText (g, *this, "-");
}

NumericDisplayDigit::NumericDisplayDigit (const juce::Image& strip, int width, int height, bool isIntegerPart)
    : image (strip), integerPart (isIntegerPart)
{
    setInterceptsMouseClicks (false, false);
    setSize (width, height);
}

void NumericDisplayDigit::setDigit (int newDigit, bool shouldBeBlank)
{
    if (newDigit == digit && shouldBeBlank == blank)
        return;
    digit = newDigit;
    blank = shouldBeBlank;
    repaint();
}

bool NumericDisplayDigit::isOff() const { return ! isEnabled() || isBlinkPhaseOn(); }

// Blank and off share frame 0, which shifts the digits by one: digit 7 is frame 8.
int NumericDisplayDigit::getFrameToShow() const { return isOff() || blank ? 0 : digit + 1; }

void NumericDisplayDigit::paint (juce::Graphics& g)
{
    const int frameHeight = ImageStrip::frameHeight (image, 11);
    if (ImageStrip::isUsable (image, image.getWidth(), frameHeight))
    {
        ImageStrip::drawFrame (g, image, getFrameToShow(), image.getWidth(), frameHeight);
        return;
    }
    if (isOff())
    {
        g.fillAll (juce::Colours::black);
        return;
    }
    // The background shade tells integer digits from fractional ones, as no decimal point is drawn
    // here.
    g.fillAll (integerPart ? juce::Colours::white : FallbackLook::grey (0.8f));
    if (! blank)
        drawCellText (g, *this, juce::String (digit));
}
