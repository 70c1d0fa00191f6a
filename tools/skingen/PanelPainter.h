#pragma once

#include "LayoutTable.h"

// Draws a panel's picture: the graphite surface, the section boxes with their
// title strips, and every caption, all in the panel's own coordinates.
class PanelPainter
{
public:
    static juce::Image paint (const LayoutTable& table, const LayoutWidget& panel);

private:
    static bool isTitle (const LayoutTable& table, const LayoutCaption& caption);
};

// Draws the on-screen keyboard's key strips: every combination of the key's
// own state and its neighbours' states, as the keyboard picks its frames.
class KeyPainter
{
public:
    static juce::Image paint (const LayoutTable& table, const juce::String& image);
};
