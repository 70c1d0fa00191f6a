/*
 * Sizes a panel around its content and title, then draws the frame through TitledFrame. A new
 * content, width or look, or a content that changes its own bounds, leads to updateSize, which
 * places the content inside the border and derives the panel's size from it. A new title leads
 * there only while no width is fixed.
 */
#include "gui/dialogs/PanelComponent.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "gui/dialogs/TitledFrame.h"

PanelComponent::PanelComponent() : PanelComponent (juce::String()) {}

PanelComponent::PanelComponent (const juce::String& t) : title (t) { lookAndFeelChanged(); }

PanelComponent::~PanelComponent() = default;

void PanelComponent::setTitle (const juce::String& t)
{
    if (t == title)
        return;
    title = t;
    updateTitleBackground();
    if (fixedWidth <= 0)
        updateSize();
}

void PanelComponent::setContent (juce::Component* c)
{
    if (c == content)
        return;
    content = c;
    if (content != nullptr)
    {
        // addChildComponent leaves the visibility as it is, so the content is made visible here.
        content->setVisible (true);
        addChildComponent (content);
    }
    updateSize();
}

void PanelComponent::setFixedWidth (int width)
{
    if (width < 0 || width == fixedWidth)
        return;
    fixedWidth = width;
    updateSize();
}

void PanelComponent::updateSize()
{
    // Moving the content reports back through childBoundsChanged.
    const juce::ScopedValueSetter<bool> guard (updating, true);
    int contentWidth = 0, contentHeight = 0;
    if (content != nullptr)
    {
        content->setTopLeftPosition (border.getLeft(), border.getTop());
        contentWidth = content->getWidth();
        contentHeight = content->getHeight();
    }
    const int height = border.getTop() + contentHeight + border.getBottom();
    // With a border of 8 at either side, content 100 wide asks for 116; a title strip ending at
    // 130 asks for 138 and wins. A fixed width overrules both.
    const int width = fixedWidth > 0 ? fixedWidth
                                     : juce::jmax (border.getLeft() + contentWidth + border.getRight(),
                                                   titleBackground.getRight() + border.getRight());
    setSize (width, height);
    // Taken after setSize, because the frame is measured from the new local bounds.
    frame = TitledFrame::frameArea (getLocalBounds(), titleFont);
    repaint();
}

void PanelComponent::childBoundsChanged (juce::Component* child)
{
    if (child == content && ! updating)
        updateSize();
}

void PanelComponent::lookAndFeelChanged()
{
    auto* laf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel());
    if (laf == nullptr)
        return;
    titleFont = laf->getPanelFont();
    titleX = laf->getPanelTitleX();
    titleMargin = laf->getPanelTitleMargin();
    border = laf->getPanelBorder();
    // The strip comes before the size: updateSize reads its right edge.
    updateTitleBackground();
    updateSize();
}

void PanelComponent::updateTitleBackground()
{
    titleBackground = TitledFrame::titleStrip (titleFont, title, titleX, titleMargin);
}

void PanelComponent::paint (juce::Graphics& g)
{
    TitledFrame::paint (g, frame, 4.0f, title.isNotEmpty(), titleBackground, title, titleFont, titleX, getWidth());
}
