/*
 * Reads a widget's image strip, frame size and position from its skin element and keeps them for
 * drawing. Loading runs through the base class first, then image, size and position; setImage is
 * the way round the XML. Both routes meet in setFrameSize, which clamps the size and reports a
 * change, and subclasses react through the three change hooks.
 */
#include "gui/widgets/BaseGFXController.h"
#include "gui/widgets/ImageStrip.h"
#include "parameters/XmlHelpers.h"
#include "platform/ResourceLoader.h"

void BaseGFXController::loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                                     BasePluginEditor* editor)
{
    GUIController::loadFromXml (element, parameters, events, editor);
    loadGfx (element);
    if (! image.isValid())
        loadSize (element);
    loadPos (element);
}

void BaseGFXController::loadGfx (const juce::XmlElement& element)
{
    using namespace XmlHelpers;
    // Set before the early return, so a widget without a gfx element counts as one frame instead
    // of the initial 0.
    framesNum = 1;
    auto* gfx = getChildByName (element, "gfx");
    if (gfx == nullptr)
        return;

    // A count of 0 or below would divide by zero: such a strip is one frame.
    framesNum = juce::jmax (1, getIntAttribute (*gfx, "framesNum", 1));

    juce::Image loaded;
    if (! loadResourceImage (getAttribute (*gfx, "resource"), loaded) || ! loaded.isValid())
        return;

    image = loaded;
    // The image is already replaced here, so frameSizeChanged sees the new one; imageChanged
    // follows once the frame size fits it too.
    setFrameSize (image.getWidth(), ImageStrip::frameHeight (image, framesNum));
    imageChanged();
}

void BaseGFXController::loadSize (const juce::XmlElement& element)
{
    using namespace XmlHelpers;
    if (auto* size = getChildByName (element, "size"))
        setFrameSize (getIntAttribute (*size, "width"), getIntAttribute (*size, "height"));
}

void BaseGFXController::loadPos (const juce::XmlElement& element)
{
    using namespace XmlHelpers;
    if (auto* pos = getChildByName (element, "pos"))
    {
        const int x = getIntAttribute (*pos, "left");
        const int y = getIntAttribute (*pos, "top");
        // The position starts at 0, 0, so a skin that gives just that fires no positionChanged.
        if (x != skinX || y != skinY)
        {
            skinX = x;
            skinY = y;
            positionChanged();
        }
    }
}

void BaseGFXController::setImage (const juce::Image& newImage, int frames)
{
    image = newImage;
    framesNum = juce::jmax (1, frames);
    if (image.isValid())
        setFrameSize (image.getWidth(), ImageStrip::frameHeight (image, framesNum));
    else
        setFrameSize (0, 0);
    imageChanged();
}

bool BaseGFXController::hasStrip() const noexcept { return ImageStrip::isUsable (image, frameWidth, frameHeight); }

void BaseGFXController::drawFrame (juce::Graphics& g, int frame) const
{
    ImageStrip::drawFrame (g, image, frame, frameWidth, frameHeight);
}

void BaseGFXController::setFrameSize (int width, int height)
{
    // Clamped before the comparison: a width of -5 on a widget 0 wide counts as no change.
    width = juce::jmax (0, width);
    height = juce::jmax (0, height);
    if (width == frameWidth && height == frameHeight)
        return;
    frameWidth = width;
    frameHeight = height;
    frameSizeChanged();
}

void BaseGFXController::applySkinBounds (juce::Component& component) const
{
    component.setTopLeftPosition (skinX, skinY);
    component.setSize (frameWidth, frameHeight);
}
