#pragma once

#include "gui/widgets/GUIController.h"
#include <juce_gui_basics/juce_gui_basics.h>

// A skin widget drawn from a vertical strip of equally tall frames cut from
// one embedded image, placed at its skin position.
class BaseGFXController : public GUIController
{
public:
    // Links and actions, then the strip, the size (only without an image)
    // and the position.
    void loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                      BasePluginEditor* editor) override;

    virtual void frameSizeChanged() {}
    virtual void positionChanged() {}
    // After the strip was loaded or set.
    virtual void imageChanged() {}

    void loadGfx (const juce::XmlElement& element);
    void loadSize (const juce::XmlElement& element);
    void loadPos (const juce::XmlElement& element);

    // For widgets built without the skin.
    void setImage (const juce::Image& newImage, int frames);

    const juce::Image& getImage() const noexcept { return image; }
    int getFramesNum() const noexcept { return framesNum; }
    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }
    int getSkinX() const noexcept { return skinX; }
    int getSkinY() const noexcept { return skinY; }

protected:
    // True when the strip holds at least one whole frame; otherwise the
    // widget draws its fallback.
    bool hasStrip() const noexcept;
    void drawFrame (juce::Graphics& g, int frame) const;
    // Sets the frame size, calling frameSizeChanged when it differs.
    void setFrameSize (int width, int height);
    // Top-left to the skin position, then size to the frame size.
    void applySkinBounds (juce::Component& component) const;

    juce::Image image;
    int framesNum = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    int skinX = 0;
    int skinY = 0;
};
