#pragma once

#include "gui/widgets/BaseGFXController.h"
#include <juce_gui_basics/juce_gui_basics.h>

// The container widget of the skin: its reader creates, reads, keeps and
// shows every child widget of its "controls" element, moved by the panel's
// offset, and passes the editor's listener on to all of them.
class GFXPanel : public BaseGFXController, public juce::Component
{
public:
    explicit GFXPanel (const juce::String& name);
    ~GFXPanel() override;

    void loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                      BasePluginEditor* editor) override;
    void addListener (GUIController::Listener* l) override;

    virtual void showWhenParameterTrue (Parameter* p);
    virtual void showWhenParameterFalse (Parameter* p);

    void paint (juce::Graphics& g) override;

    bool isTransparent() const noexcept { return transparent; }
    int getNumControllers() const;
    GUIController* getController (int index) const;

    // The widget for one of the skin's tags (case ignored): the widget
    // library's own, else the editor's registered kinds (WidgetRegistry);
    // null for any other tag.
    static std::unique_ptr<GUIController> createWidget (const juce::String& tag, const juce::String& name,
                                                        BasePluginEditor* editor);

private:
    juce::OwnedArray<GUIController> ownedChildren;
    juce::Array<GUIController*> controllers;
    juce::CriticalSection controllersLock;
    bool transparent = false;
};
