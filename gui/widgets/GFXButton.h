#pragma once

#include "gui/widgets/BaseGFXController.h"
#include <juce_gui_basics/juce_gui_basics.h>

// A push button that fires GUI events: one for a click, one for a Ctrl-click
// and one for a right click; its tooltip names the event a click would fire.
class GFXButton : public BaseGFXController, public juce::Button
{
public:
    // Editor listeners here; the framework's own listeners stay reachable.
    using GUIController::addListener;
    using juce::Button::addListener;
    using juce::Button::clicked;

    explicit GFXButton (const juce::String& name);

    void addAction (const juce::String& type, int uid, const juce::String& displayName) override;
    void loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                      BasePluginEditor* editor) override;

    void clicked (const juce::ModifierKeys& mods) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void modifierKeysChanged (const juce::ModifierKeys& mods) override;
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

    int getClickUid() const noexcept { return clickUid; }
    int getCtrlClickUid() const noexcept { return ctrlClickUid; }
    int getRightClickUid() const noexcept { return rightClickUid; }

private:
    void updateTooltip (const juce::ModifierKeys& mods);

    int clickUid = -1;
    int ctrlClickUid = -1;
    int rightClickUid = -1;
    juce::String clickName;
    juce::String ctrlClickName;
};
