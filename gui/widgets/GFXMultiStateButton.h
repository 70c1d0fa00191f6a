#pragma once

#include "gui/widgets/BaseGFXController.h"
#include <juce_gui_basics/juce_gui_basics.h>

// Shows one of N states, from its parameter or set by the editor; a click
// only fires GUI events (the editor's handler then changes the state).
class GFXMultiStateButton : public BaseGFXController, public juce::Button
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

    explicit GFXMultiStateButton (const juce::String& name);

    void addAction (const juce::String& type, int uid, const juce::String& displayName) override;
    void loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                      BasePluginEditor* editor) override;
    void updateFromParameter (Parameter* p) override;
    void frameSizeChanged() override;
    void positionChanged() override;
    void blinkStateChanged() override { repaint(); }

    void setState (int s);
    int getState() const noexcept { return state; }
    int getNumStates() const noexcept { return states; }

    void clicked (const juce::ModifierKeys& mods) override;
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    int getFrameToShow (bool isMouseOver, bool isButtonDown) const;

private:
    Style style = style2D;
    int state = 0;
    int states = 2;
    int clickUid = -1;
    int ctrlClickUid = -1;
    int rightClickUid = -1;
};
