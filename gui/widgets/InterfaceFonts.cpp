#include "gui/widgets/InterfaceFonts.h"

namespace
{
juce::Font makeFont (float height, int styleFlags) { return juce::Font (InterfaceFonts::familyInUse(), height, styleFlags); }
} // namespace

namespace InterfaceFonts
{
juce::String familyInUse()
{
    // The framework scans the font folders once; so does this.
    static const juce::String inUse = juce::Font::findAllTypefaceNames().contains (family) ? family : standInFamily;
    return inUse;
}

juce::Font text() { return makeFont (13.0f, juce::Font::plain); }
juce::Font title() { return makeFont (13.0f, juce::Font::bold); }
juce::Font windowTitle() { return makeFont (15.0f, juce::Font::bold); }
} // namespace InterfaceFonts
