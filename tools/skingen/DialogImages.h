#pragma once

#include "ImageSet.h"

// The small pictures the look-and-feel, the dialogs and the browsers draw
// with: image-button icons, text-button faces, check box and radio images,
// list icons, padlocks, stars, the watermark, the velocity curves, the
// pitch-tracking grid and the window icon.
class DialogImages
{
public:
    static constexpr int numIcons = 17;
    static constexpr int smallIconSize = 27;
    static constexpr int largeIconSize = 43;

    static void addAll (ImageSet& out);

    // "Icon27_05.png", "Icon43_12_Down.png"...
    static juce::String iconName (int icon, int size, bool down);

    static juce::Image iconImage (int icon, int size, bool down);
    static juce::Path iconGlyph (int icon); // in a unit square

private:
    static void addTextButtonFaces (ImageSet& out, int height, int leftWidth, int middleWidth, int rightWidth);
    static void addBoxesAndRadios (ImageSet& out);
    static void addListIcons (ImageSet& out);
    static void addPadlocks (ImageSet& out);
    static void addStars (ImageSet& out);
    static juce::Image watermark();
    static juce::Image velocityCurves();
    static juce::Image pitchTrackingGrid();
    static juce::Image windowIcon();
};
