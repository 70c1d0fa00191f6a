#pragma once

#include <juce_graphics/juce_graphics.h>
#include <array>

// The small images compiled into the program for the own controls: icons of
// the image buttons, text-button faces, check box and radio images. Each is
// decoded once and shared while in use; a missing image gives a
// plainly drawn stand-in of the same size (icons, boxes) or nothing (faces).
namespace InterfaceImages
{
inline constexpr int boxWidth = 15;
inline constexpr int boxHeight = 14;

// The embedded image of that name, decoded once and shared; invalid
// when there is none.
juce::Image load (const juce::String& fileName);

// The icon's resource name in the 27 or 43 pixel set, normal or pressed.
juce::String iconName (int icon, bool large, bool down);
juce::Image icon (int icon, bool large, bool down);

// The seven text-button faces of the small or large set: left, middle, right
// of the normal face, the same of the pressed face, the gloss overlay. All
// invalid unless every one of them exists.
std::array<juce::String, 7> textButtonFaceNames (bool large);
std::array<juce::Image, 7> textButtonFaces (bool large);

juce::Image checkBox (bool ticked);
juce::Image radioButton (bool on);
} // namespace InterfaceImages
