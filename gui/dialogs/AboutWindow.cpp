/*
 * Lays out and paints a two-part header above the credits, and closes on a click. The constructor
 * takes the credits and web address from the processor, lookAndFeelChanged() gives the link its
 * font and size, and resized() computes the rectangles that paint() draws into. Credits scroll
 * only while the window is visible, and only if the processor has some.
 */
#include "gui/dialogs/AboutWindow.h"

#include "gui/widgets/DefaultLookAndFeel.h"
#include "gui/widgets/InterfaceFonts.h"
#include "processor/BasePlugin.h"

namespace
{
// The file path, the lowest header text, ends 60 pixels below the content's top; the credits start
// at 54 + 12 = 66, so the two don't overlap.
constexpr int headerHeight = 54;
} // namespace

AboutWindow::AboutWindow (BasePlugin* p)
    : processor (p), credits (p->getCreditsText()), link (p->getWebAddress(), juce::URL (p->getWebAddress()))
{
    // JUCE gives a hyperlink button its address as tooltip; this clears it.
    link.setTooltip ({});
    addAndMakeVisible (link);
    setTitleBarVisible (false);
    credits.addListener (this);
    if (processor->hasCredits())
        addAndMakeVisible (credits);
    // Gives the link its font and size at once, since resized() only positions it.
    lookAndFeelChanged();
}

AboutWindow::~AboutWindow() { credits.removeListener (this); }

void AboutWindow::lookAndFeelChanged()
{
    WindowComponent::lookAndFeelChanged();
    if (auto* laf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
    {
        setColour (backgroundColourId, laf->findColour (DefaultLookAndFeel::aboutBackgroundColourId));
        setColour (borderColourId, laf->findColour (DefaultLookAndFeel::aboutOutlineColourId));
        link.setColour (juce::HyperlinkButton::textColourId, laf->findColour (DefaultLookAndFeel::aboutLinkColourId));
        // The underline flag is added to the font's own style flags, so a bold or italic default
        // font stays so.
        const auto font = laf->getDefaultFont().withStyle (laf->getDefaultFont().getStyleFlags() | juce::Font::underlined);
        link.setFont (font, false, juce::Justification::centredLeft);
        // The height is set first because changeWidthToFitText() changes the width alone. Rounding
        // up keeps the text from being cut: a font height of 14.2 gives 15 pixels.
        link.setSize (link.getWidth(), (int) std::ceil (font.getHeight()));
        link.changeWidthToFitText();
    }
    repaint();
}

void AboutWindow::resized()
{
    WindowComponent::resized();
    juce::Rectangle<int> content;
    getContentBounds (content);
    const int x = content.getX(), y = content.getY(), w = content.getWidth();
    const int half = w / 2;
    // The halves leave 8 pixels between them, and the right one takes the odd pixel: for w = 401
    // the left is 196 wide and the right starts at x + 204 with a width of 197.
    leftHeader = { x, y, half - 4, headerHeight };
    rightHeader = { x + half + 4, y, w - half - 4, headerHeight };
    // Inset by 4 pixels on each side; jmax keeps the width from going negative when the content is
    // narrower than 8 pixels.
    creditsArea = juce::Rectangle<int>::leftTopRightBottom (x + 4, y + headerHeight + 12, x + 4 + juce::jmax (0, w - 8),
                                                            content.getBottom());
    credits.setBounds (creditsArea);
    link.setTopLeftPosition (leftHeader.getX(), leftHeader.getY() + 27);
    repaint();
}

void AboutWindow::paint (juce::Graphics& g)
{
    WindowComponent::paint (g);
    g.setColour (findColour (DefaultLookAndFeel::aboutTextColourId));
    const auto base = InterfaceFonts::text();
    const auto font = [&base] (float height, bool bold) {
        return base.withHeight (height).withStyle (bold ? juce::Font::bold : juce::Font::plain);
    };

    g.setFont (font (17.0f, true));
    g.drawText (processor->getName().toUpperCase(), leftHeader.getX(), leftHeader.getY() - 3, leftHeader.getWidth(), 17,
                juce::Justification::topLeft, true);
    g.setFont (font (15.0f, true));
    g.drawText (processor->getDescription(), leftHeader.getX(), leftHeader.getY() + 12, leftHeader.getWidth(), 15,
                juce::Justification::topLeft, true);

    const auto formatFont = font (14.0f, false);
    const auto format = processor->getFormat() + " " + processor->getPlatform();
    g.setFont (formatFont);
    g.drawText (format, rightHeader.getX(), rightHeader.getY() - 3, rightHeader.getWidth(), 14, juce::Justification::topRight,
                true);
    // The version stands left of the format on the same line, so the format is measured in the
    // font it was drawn with. In a 196-pixel header a 90-pixel format leaves 196 - 90 - 8 = 98
    // pixels for the version.
    const int formatWidth = formatFont.getStringWidth (format);

    g.setFont (font (15.0f, true));
    g.drawText ("Version " + processor->getVersion(), rightHeader.getX(), rightHeader.getY() - 3,
                rightHeader.getWidth() - formatWidth - 8, 15, juce::Justification::topRight, true);

    g.setFont (font (12.0f, false));
    g.drawText (processor->getBuildDate(), rightHeader.getX(), rightHeader.getY() + 19, rightHeader.getWidth(), 12,
                juce::Justification::topRight, true);
    // May wrap onto two lines; the scale of 1.0 keeps a long path from being squeezed
    // horizontally.
    g.drawFittedText (processor->getFilePath(), rightHeader.getX(), rightHeader.getY() + 30, rightHeader.getWidth(), 30,
                      juce::Justification::topRight, 2, 1.0f);
}

void AboutWindow::mouseDown (const juce::MouseEvent&) { hide(); }

// A click on the credits text arrives through its listener call instead of this window's
// mouseDown(), so it has to close the window as well.
void AboutWindow::creditsTextClicked (CreditsText*) { hide(); }

void AboutWindow::visibilityChanged()
{
    if (! processor->hasCredits())
        return;
    if (isVisible())
        credits.startScrolling();
    else
        credits.stopScrolling();
}
