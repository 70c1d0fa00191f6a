#pragma once

#include "gui/widgets/BaseGFXController.h"
#include <juce_gui_basics/juce_gui_basics.h>

// A two-halved rocker that fires a "less" or a "more" event on mouse down.
class GFXRocker : public BaseGFXController, public juce::Component
{
public:
    enum Type
    {
        vertical = 0,
        horizontal = 1
    };
    enum Half
    {
        lessPressed = 0,
        nonePressed = 1,
        morePressed = 2
    };

    explicit GFXRocker (const juce::String& name);

    void addAction (const juce::String& type, int uid, const juce::String& displayName) override;
    void loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                      BasePluginEditor* editor) override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    Type getType() const noexcept { return type; }
    int getPressedHalf() const noexcept { return pressedHalf; }
    int getFrameToShow() const noexcept { return dragOutside ? 1 : pressedHalf; }

private:
    Type type = vertical;
    int lessUid = -1, moreUid = -1, lessCtrlUid = -1, moreCtrlUid = -1;
    int pressedHalf = nonePressed;
    // Set while the pressed pointer is outside the rocker: the normal frame shows.
    bool dragOutside = false;
};
