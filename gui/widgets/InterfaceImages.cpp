/*
 * Fetches named images from the program's resources and draws a replacement when an icon or box
 * cannot be loaded. The public functions build a resource name and pass it to load; icon, checkBox
 * and radioButton do so through loadOr, which falls back to drawnIcon or drawnBox. Text-button
 * faces have no drawn fallback and come as a complete set or not at all.
 */
#include "gui/widgets/InterfaceImages.h"
#include "platform/ResourceLoader.h"
#include <functional>

namespace
{
// An icon's position here is its number in the resource names, so inserting a name in the middle
// renumbers the icons after it. The text itself is used just for the letters on a drawn icon.
constexpr const char* iconNames[] = { "Close", "Copy",  "Cut",       "Paste",  "Clear",   "Down",     "Up",   "Left", "Right",
                                      "Plus",  "Minus", "NewFolder", "Delete", "Refresh", "Settings", "Open", "Save" };
constexpr int numIcons = (int) std::size (iconNames);

const juce::Colour face (0xFFE0E0E0);

// Stand-ins keep the controls at their designed size and legible when an
// image is missing from the build.
juce::Image drawnIcon (int icon, int size, bool down)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    // Three pixels short of the image so that the shadow, shifted by one, still fits: at size 27
    // the square spans 1 to 25 and the shadow 2 to 26.
    const auto square = juce::Rectangle<float> (1.0f, 1.0f, (float) size - 3, (float) size - 3);
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.fillRoundedRectangle (square.translated (1.0f, 1.0f), 4.0f);
    g.setColour (down ? face.darker (0.25f) : face);
    g.fillRoundedRectangle (square, 4.0f);
    g.setColour (juce::Colours::black);
    g.setFont ((float) size * 0.4f);
    // The index is not checked here, because icon() has already rejected numbers outside the
    // table. "Settings" shows as "Se".
    g.drawText (juce::String (iconNames[icon]).substring (0, 2), square, juce::Justification::centred, false);
    return image;
}

juce::Image drawnBox (bool round, bool marked)
{
    using namespace InterfaceImages;
    juce::Image image (juce::Image::ARGB, boxWidth, boxHeight, true);
    juce::Graphics g (image);
    const auto area = juce::Rectangle<float> (1.5f, 1.0f, 12.0f, 12.0f);
    g.setColour (juce::Colour (0xFFF4F4F4));
    round ? g.fillEllipse (area) : g.fillRoundedRectangle (area, 2.0f);
    g.setColour (juce::Colour (0xFF7C7C7C));
    round ? g.drawEllipse (area, 1.0f) : g.drawRoundedRectangle (area, 2.0f, 1.0f);
    if (round)
    {
        if (marked)
        {
            g.setColour (juce::Colours::black);
            // Insetting the 12 pixel circle by 3.5 on each side leaves a 5 pixel dot.
            g.fillEllipse (area.reduced (3.5f));
        }
        return image;
    }
    if (! marked)
        return image;
    juce::Path tick;
    tick.startNewSubPath (4.5f, 7.0f);
    tick.lineTo (6.5f, 9.5f);
    tick.lineTo (11.0f, 3.5f);
    g.setColour (juce::Colours::black);
    g.strokePath (tick, juce::PathStrokeType (2.0f));
    return image;
}

// The fallback is passed as a function so that nothing is drawn when the resource loads.
juce::Image loadOr (const juce::String& name, const std::function<juce::Image()>& standIn)
{
    auto image = InterfaceImages::load (name);
    return image.isValid() ? image : standIn();
}
} // namespace

namespace InterfaceImages
{
juce::Image load (const juce::String& fileName)
{
    // The resource loader keeps the decoded image while it is in use.
    juce::Image image;
    loadResourceImage (fileName, image);
    return image;
}

juce::String iconName (int icon, bool large, bool down)
{
    if (icon < 0 || icon >= numIcons)
        return {};
    // Icon 3, large and pressed, gives "Icon43_03_Down.png".
    return juce::String ("Icon") + (large ? "43_" : "27_") + juce::String (icon).paddedLeft ('0', 2) + (down ? "_Down" : "")
           + ".png";
}

juce::Image icon (int icon, bool large, bool down)
{
    if (icon < 0 || icon >= numIcons)
        return {};
    return loadOr (iconName (icon, large, down), [=] { return drawnIcon (icon, large ? 43 : 27, down); });
}

std::array<juce::String, 7> textButtonFaceNames (bool large)
{
    const juce::String set = juce::String ("TextButton") + (large ? "32_" : "28_");
    // textButtonFaces keeps this order, so a pressed face sits three places after its normal one.
    return { set + "Left.png",       set + "Middle.png",    set + "Right.png", set + "LeftDown.png",
             set + "MiddleDown.png", set + "RightDown.png", set + "Gloss.png" };
}

std::array<juce::Image, 7> textButtonFaces (bool large)
{
    std::array<juce::Image, 7> faces;
    const auto names = textButtonFaceNames (large);
    for (std::size_t i = 0; i < faces.size(); ++i)
    {
        faces[i] = load (names[i]);
        // One missing face discards those already loaded, so a caller never gets a partial set.
        if (! faces[i].isValid())
            return {};
    }
    return faces;
}

juce::Image checkBox (bool ticked)
{
    return loadOr (ticked ? "CheckBoxTicked.png" : "CheckBox.png", [=] { return drawnBox (false, ticked); });
}

juce::Image radioButton (bool on)
{
    return loadOr (on ? "RadioButtonOn.png" : "RadioButton.png", [=] { return drawnBox (true, on); });
}
} // namespace InterfaceImages
