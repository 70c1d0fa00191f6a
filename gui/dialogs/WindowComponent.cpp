/*
 * Draws a dialog's frame and title bar and converts between the window's size and that of its
 * content. The constants frameSize and titleBarSpace tie getContentBounds and setContentSize
 * together, so both must change alike. The layout areas are stored by resized and used by paint,
 * and closing goes through the button's click to hide.
 */
#include "gui/dialogs/WindowComponent.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "gui/widgets/InterfaceImages.h"
#include "gui/widgets/RoundedDrawing.h"

WindowComponent::WindowComponent()
{
    closeButton.addListener (this);
    addChildComponent (closeButton);
    icon = InterfaceImages::load ("WindowIcon.png");
    closeButton.setVisible (true);
    repaint();
    // The icon has to be loaded by now: this call ends in resized, which places the title by the
    // icon's width.
    WindowComponent::lookAndFeelChanged();
}

WindowComponent::~WindowComponent() { closeButton.removeListener (this); }

void WindowComponent::setTitle (const juce::String& newTitle)
{
    if (newTitle == title)
        return;
    title = newTitle;
    if (titleBarVisible)
        repaint();
}

void WindowComponent::setTitleBarVisible (bool shouldBeVisible)
{
    if (shouldBeVisible == titleBarVisible)
        return;
    titleBarVisible = shouldBeVisible;
    closeButton.setVisible (shouldBeVisible);
    repaint();
}

// A window of 931 by 345 with a title bar gives 915 by 296 at (8, 41). A window smaller than its
// frame gives a size of 0, not a negative one.
void WindowComponent::getContentBounds (juce::Rectangle<int>& result) const
{
    auto area = getLocalBounds().reduced (frameSize);
    if (titleBarVisible)
        area.removeFromTop (titleBarSpace);
    result = area.withWidth (juce::jmax (0, area.getWidth())).withHeight (juce::jmax (0, area.getHeight()));
}

// The reverse of getContentBounds, except that the minimum size can leave more room than was asked
// for.
void WindowComponent::setContentSize (int width, int height)
{
    const int w = width + 2 * frameSize;
    const int h = height + 2 * frameSize + (titleBarVisible ? titleBarSpace : 0);
    setSize (juce::jmax (minimumWidth, w), juce::jmax (minimumHeight, h));
}

void WindowComponent::buttonClicked (juce::Button* button)
{
    if (button == &closeButton)
        hide();
}

void WindowComponent::lookAndFeelChanged()
{
    if (auto* lf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
        lf->setImageButtonImages (closeButton, DefaultLookAndFeel::iconClose, DefaultLookAndFeel::smallImageButtons);
    // Runs under any look and feel, because new images may change the button's width.
    resized();
}

void WindowComponent::resized()
{
    const int w = getWidth();
    closeButton.setTopLeftPosition (w - closeButton.getWidth() - 10, 8);
    titleBarArea = { 8, 8, w - 16, 28 };
    // The text stops 4 pixels short of the close button: its right edge is at w - button width -
    // 14, and the button starts at w - button width - 10.
    titleTextArea = { icon.getWidth() + 14, 8, w - closeButton.getWidth() - icon.getWidth() - 28, 28 };
    updatePosition();
}

void WindowComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    g.setColour (findColour (backgroundColourId, false));
    fillRoundedRectangleArea (g, bounds.reduced (1), 8.0f);
    g.setColour (findColour (borderColourId, false));
    drawInsetRoundedRectangle (g, bounds, 8.0f, 3.0f);

    if (! titleBarVisible)
        return;

    const auto text = findColour (titleTextColourId, false);
    drawFilledRoundedBox (g, titleBarArea, findColour (titleBarColourId, false), text, 5.0f, 1.0f);
    if (icon.isValid())
        g.drawImageAt (icon, titleBarArea.getX() + 3, titleBarArea.getY() + 2);
    g.setColour (text);
    g.setFont (titleFont);
    g.drawText (title, titleTextArea, juce::Justification::centredLeft, false);
}
