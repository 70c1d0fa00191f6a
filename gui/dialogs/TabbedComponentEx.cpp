#include "gui/dialogs/TabbedComponentEx.h"
#include "gui/widgets/DefaultLookAndFeel.h"

TabbedComponentEx::TabbedComponentEx() : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop) { lookAndFeelChanged(); }

TabbedComponentEx::~TabbedComponentEx() = default;

void TabbedComponentEx::addListener (Listener* l) { listeners.add (l); }

void TabbedComponentEx::removeListener (Listener* l) { listeners.remove (l); }

void TabbedComponentEx::lookAndFeelChanged()
{
    juce::TabbedComponent::lookAndFeelChanged();
    if (auto* laf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
    {
        setTabBarDepth (laf->getTabBarDepth());
        setIndent (laf->getTabEdgeIndent());
        resized();
        repaint();
    }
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
