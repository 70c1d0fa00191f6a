/*
 * Gives the painters one shared set of named colours, written as alpha, red, green, blue and all
 * fully opaque. Painters derive lighter and darker shades from them while drawing, so changing one
 * value here also shifts its gradients.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

// The skin's colours: dark graphite surfaces, amber values, cyan for the
// second accent, and the LED, meter and key colours.
namespace SkinPalette
{
const juce::Colour background (0xff2b2f36);
const juce::Colour sectionFill (0xff32373f), sectionBorder (0xff1c1f24), sectionHighlight (0xff40464f);
// titleText has the same value as amber but is a separate constant; changing one leaves the other
// as it was.
const juce::Colour titleStrip (0xff22262c), titleText (0xffe8a33d);
const juce::Colour caption (0xffaeb6c2);
const juce::Colour amber (0xffe8a33d), cyan (0xff4ac8e8), green (0xff58e06c);
const juce::Colour lcdText (0xffffb347), lcdBackground (0xff1a1206), lcdUnlit (0xff3a2a10);
const juce::Colour ledOn (0xffff5a36), ledOff (0xff4a1e18);
const juce::Colour meterGreen (0xff3ddc84), meterYellow (0xfff4d03f), meterRed (0xffff4d4d);
const juce::Colour track (0xff1c1f24), knobTop (0xff50565f), knobBottom (0xff2e3238), pointer (0xfff0f0f0);
const juce::Colour buttonTop (0xff4a5059), buttonBottom (0xff353a42), buttonBorder (0xff16181c);
// The top and bottom colours are the two ends of a white key's vertical gradient, one pair for
// each state.
const juce::Colour whiteKeyTop (0xfff7f7f2), whiteKeyBottom (0xffe2e2da), whiteKeyDownTop (0xffdcdcd3),
    whiteKeyDownBottom (0xffcbcbc2), keySeparator (0xff9a9a94);
const juce::Colour blackKey (0xff1a1b1f), blackKeyLip (0xff2c2e34), blackKeyDown (0xff24262b);
} // namespace SkinPalette
