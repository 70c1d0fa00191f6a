/*
 * Keeps a text button exactly as wide as its two caps plus its text, and paints it in layers. A
 * change of look brings a new font, after which the text is measured, the size updated and the
 * look asked to set the images for the style. The caps' widths and the height follow from the
 * images given to setImages.
 */
#include "gui/widgets/TextButtonEx.h"
#include "gui/widgets/DefaultLookAndFeel.h"

TextButtonEx::TextButtonEx (const juce::String& buttonText, int buttonStyle) : GFXButton (buttonText), style (buttonStyle)
{
    setButtonText (buttonText);
    measureText();
    updateSize();
    // Called by hand to pick up the look already in force; the size set before it holds if that
    // look is of another type.
    lookAndFeelChanged();
}

TextButtonEx::~TextButtonEx() = default;

void TextButtonEx::setImages (const juce::Image& nl, const juce::Image& nm, const juce::Image& nr, const juce::Image& dl,
                              const juce::Image& dm, const juce::Image& dr, const juce::Image& over)
{
    images[normalLeft] = nl;
    images[normalMiddle] = nm;
    images[normalRight] = nr;
    images[downLeft] = dl;
    images[downMiddle] = dm;
    images[downRight] = dr;
    images[overlay] = over;
    // The normal caps alone set the layout, and the pressed ones are drawn at the same positions.
    leftCapWidth = nl.getWidth();
    rightCapWidth = nr.getWidth();
    height = nl.getHeight();
    updateSize();
}

void TextButtonEx::lookAndFeelChanged()
{
    // Under any other look the button keeps its present font and images.
    auto* laf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel());
    if (laf == nullptr)
        return;
    font = laf->getSecondaryFont();
    const auto before = textWidth;
    measureText();
    if (textWidth != before)
        updateSize();
    laf->setTextButtonImages (*this, style);
}

void TextButtonEx::measureText() { textWidth = font.getStringWidth (getButtonText()); }

void TextButtonEx::updateSize() { setSize (leftCapWidth + textWidth + rightCapWidth, height); }

void TextButtonEx::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    if (! images[normalLeft].isValid())
    {
        GFXButton::paintButton (g, isMouseOver, isButtonDown);
        return;
    }

    const bool faded = ! isEnabled();
    // The layer fades the finished button as a whole, so overlapping parts do not show through
    // each other. It must be ended on every path below.
    if (faded)
        g.beginTransparencyLayer (0.5f);

    // Relies on the enum order left, middle, right: a pressed button uses images 3, 4 and 5, a
    // normal one 0, 1 and 2.
    const int set = isButtonDown ? downLeft : normalLeft;
    const auto& left = images[set];
    const auto& middle = images[set + 1];
    g.drawImageAt (left, 0, 0);
    g.drawImage (middle, leftCapWidth, 0, textWidth, height, 0, 0, middle.getWidth(), middle.getHeight());
    g.drawImageAt (images[set + 2], leftCapWidth + textWidth, 0);

    g.setColour (juce::Colours::black);
    g.setFont (font);
    g.drawText (getButtonText(), leftCapWidth, 0, textWidth, getHeight(), juce::Justification::centred, false);

    const auto& gloss = images[overlay];
    // Drawn after the text so that the gloss lies over it too.
    g.drawImage (gloss, leftCapWidth, 0, textWidth, height, 0, 0, gloss.getWidth(), gloss.getHeight());

    if (faded)
        g.endTransparencyLayer();
}
