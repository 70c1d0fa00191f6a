#pragma once

#include "gui/widgets/BaseGFXController.h"
#include <juce_gui_basics/juce_gui_basics.h>

class ToggleButtonDragGroup;

// An on/off switch bound to a parameter: 2 frames (2D) or 4 with pressed
// looks (3D). Rows of toggles in a drag group are painted by dragging.
class GFXToggleButton : public BaseGFXController, public juce::Button
{
public:
    // Editor listeners here; the framework's own listeners stay reachable.
    using GUIController::addListener;
    using juce::Button::addListener;
    using juce::Button::clicked;

    enum Style
    {
        style2D = 0,
        style3D = 1
    };

    explicit GFXToggleButton (const juce::String& name);
    ~GFXToggleButton() override;

    void loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                      BasePluginEditor* editor) override;
    void updateFromParameter (Parameter* p) override;
    void frameSizeChanged() override;
    void positionChanged() override;
    void blinkStateChanged() override { repaint(); }

    void clicked() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

    void setDragGroup (ToggleButtonDragGroup* group);
    void setHighlighted (bool h);
    bool isHighlighted() const noexcept { return highlighted; }
    Style getStyle() const noexcept { return style; }
    int getFrameToShow (bool isMouseOver, bool isButtonDown) const;

private:
    Style style = style2D;
    bool highlighted = false;
    ToggleButtonDragGroup* dragGroup = nullptr;
};
