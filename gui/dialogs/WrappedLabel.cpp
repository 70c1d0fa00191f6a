#include "gui/dialogs/WrappedLabel.h"

namespace
{
int lineHeightOf (const juce::Font& font) { return (int) std::ceil (font.getHeight()); }

// How many characters from the start of the text fit in the width: at least
// one, so that every line takes something and the wrapping ends.
int fittingLength (const juce::String& text, const juce::Font& font, float width)
{
    int low = 1, high = text.length();
    while (low < high)
    {
        const int middle = (low + high + 1) / 2;
        if (font.getStringWidthFloat (text.substring (0, middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// Where a line of that many fitting characters ends: at the last blank it
// holds, or after its last "/" inside a word (a path breaks between folders,
// never after its leading "/") when that comes later; a word with neither is
// broken where the line ends.
int breakingPoint (const juce::String& text, int fits)
{
    const int blank = text.substring (0, fits + 1).lastIndexOfChar (' ');
    const int slash = text.substring (0, fits).lastIndexOfChar ('/');
    const bool leading = slash <= 0 || juce::String (" '\"").containsChar (text[slash - 1]);
    if (! leading && slash + 1 > blank)
        return slash + 1;
    return blank > 0 ? blank : fits;
}
} // namespace

juce::StringArray WrappedLabel::wrap (const juce::String& text, const juce::Font& font, int width)
{
    juce::StringArray result;
    for (auto rest : juce::StringArray::fromLines (text))
    {
        for (;;)
        {
            if (font.getStringWidthFloat (rest) <= (float) width)
            {
                result.add (rest);
                break;
            }
            const int fits = fittingLength (rest, font, (float) width);
            const int end = breakingPoint (rest, fits);
            result.add (rest.substring (0, end));
            rest = rest.substring (rest[end] == ' ' ? end + 1 : end);
            if (rest.isEmpty())
                break;
        }
    }
    return result;
}

const juce::StringArray& WrappedLabel::linesFor (int textWidth) const
{
    if (textWidth != linesWidth || getText() != linesText || getFont() != linesFont)
    {
        linesWidth = textWidth;
        linesText = getText();
        linesFont = getFont();
        lines = wrap (linesText, linesFont, textWidth);
    }
    return lines;
}

int WrappedLabel::getHeightFor (int width) const
{
    const auto borders = getBorderSize();
    return linesFor (width - borders.getLeftAndRight()).size() * lineHeightOf (getFont()) + borders.getTopAndBottom();
}

int WrappedLabel::getOneLineWidth() const
{
    float widest = 0.0f;
    for (const auto& paragraph : juce::StringArray::fromLines (getText()))
        widest = juce::jmax (widest, getFont().getStringWidthFloat (paragraph));
    return (int) std::ceil (widest) + getBorderSize().getLeftAndRight();
}

void WrappedLabel::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));
    const auto area = getBorderSize().subtractedFrom (getLocalBounds());
    const auto& all = linesFor (area.getWidth());
    const int lineHeight = lineHeightOf (getFont());
    const int shown = juce::jmin (all.size(), juce::jmax (1, area.getHeight() / lineHeight));
    const auto placing = getJustificationType();
    int y = area.getY();
    if (placing.testFlags (juce::Justification::verticallyCentred))
        y += (area.getHeight() - shown * lineHeight) / 2;
    else if (placing.testFlags (juce::Justification::bottom))
        y = area.getBottom() - shown * lineHeight;

    g.setColour (findColour (textColourId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    g.setFont (getFont());
    const auto across = juce::Justification (placing.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred);
    for (int i = 0; i < shown; ++i)
    {
        // The last line shown says that more follows.
        const bool more = i == shown - 1 && shown < all.size();
        const auto line = more ? all[i].trimEnd() + "..." : all[i];
        g.drawText (line, area.getX(), y + i * lineHeight, area.getWidth(), lineHeight, across, more);
    }
    g.setColour (findColour (outlineColourId));
    g.drawRect (getLocalBounds());
}
