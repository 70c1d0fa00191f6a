#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// Paints its component exactly as it paints without it, and calls back on
// every repaint asked anywhere inside it: the framework's one hook on the way
// from a widget's repaint to the window, which lets a sleeping refresh wake.
class RepaintWatch : public juce::CachedComponentImage
{
public:
    RepaintWatch (juce::Component& c, std::function<void()> asked) : owner (c), onRepaintAsked (std::move (asked)) {}
    void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }
    bool invalidateAll() override
    {
        onRepaintAsked();
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        onRepaintAsked();
        return true;
    }
    void releaseResources() override {}

private:
    juce::Component& owner;
    std::function<void()> onRepaintAsked;
};
