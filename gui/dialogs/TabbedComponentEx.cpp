#include "gui/dialogs/TabbedComponentEx.h"
#include "gui/widgets/DefaultLookAndFeel.h"

TabbedComponentEx::TabbedComponentEx() : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop)
{
    setOutline (outlineThickness);
    lookAndFeelChanged();
}

TabbedComponentEx::~TabbedComponentEx() = default;

void TabbedComponentEx::addListener (Listener* l) { listeners.add (l); }

void TabbedComponentEx::removeListener (Listener* l) { listeners.remove (l); }

void TabbedComponentEx::lookAndFeelChanged()
{
    juce::TabbedComponent::lookAndFeelChanged();
    if (auto* laf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
    {
        setTabBarDepth (laf->getTabBarDepth());
        edgeIndent = laf->getTabEdgeIndent();
        setIndent (edgeIndent);
        resized();
        repaint();
    }
}

juce::Rectangle<int> TabbedComponentEx::getPageArea() const
{
    // By the look in effect: a parent laying out hears of a new look before
    // this component takes its depth and indent.
    auto* laf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel());
    return getLocalBounds()
        .withTrimmedTop (laf != nullptr ? laf->getTabBarDepth() : getTabBarDepth())
        .withTrimmedLeft (outlineThickness)
        .withTrimmedRight (outlineThickness)
        .withTrimmedBottom (outlineThickness)
        .reduced (laf != nullptr ? laf->getTabEdgeIndent() : edgeIndent);
}

void TabbedComponentEx::resized()
{
    const auto d = (float) getTabBarDepth();
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    juce::Path p;
    p.startNewSubPath (0.5f, d - 0.5f);
    p.lineTo (w - 0.5f, d - 0.5f);
    p.lineTo (w - 0.5f, h - 0.5f);
    p.lineTo (0.5f, h - 0.5f);
    p.closeSubPath();
    outline = p.createPathWithRoundedCorners (4.0f);
    juce::TabbedComponent::resized();
}

void TabbedComponentEx::paint (juce::Graphics& g)
{
    g.setColour (findColour (DefaultLookAndFeel::tabPageColourId));
    g.fillPath (outline);
    g.setColour (findColour (DefaultLookAndFeel::tabOutlineColourId));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

void TabbedComponentEx::currentTabChanged (int, const juce::String&)
{
    // Pages made without a parent take this component's look: the framework
    // sends each page a look-and-feel change as it is shown.
    listeners.call ([this] (Listener& l) { l.currentTabChanged (this); });
}
