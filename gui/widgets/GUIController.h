#pragma once

#include "gui/widgets/BlinkingComponent.h"
#include "parameters/ListenerArray.h"
#include "parameters/Parameter.h"

class BasePluginEditor;
class EventsMap;
class ParameterManager;

// The base of every skin widget: a binding to at most one parameter, which
// the widget follows through asynchronous updates and writes on the user's
// gestures; the GUI events of its skin actions; and the editor listeners
// that hear of gestures, value changes and fired events.
class GUIController : public Parameter::Listener, public BlinkingComponent
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void controllerChangeGestureBegin (GUIController*) {}
        virtual void controllerChangeGestureEnd (GUIController*) {}
        virtual void controllerValueChanged (GUIController*) {}
        virtual void eventFired (GUIController*, int /*uid*/) {}
    };

    GUIController() = default;
    // Leaves the bound parameter's lists; a gesture still open is closed
    // towards the parameter, so the host never keeps a dangling edit.
    ~GUIController() override;

    void parameterChanged (Parameter* p) override;

    virtual void addAction (const juce::String& type, int uid, const juce::String& displayName);
    // Shows p's value without writing it or notifying anybody.
    virtual void updateFromParameter (Parameter* p);
    virtual void addListener (Listener* l);
    // Reads links and actions; widgets read their own part after this.
    virtual void loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                              BasePluginEditor* editor);

    Parameter* getParameter() const noexcept { return parameter; }
    void bindParameter (Parameter* p);
    void addListenerIfAbsent (Listener* l);

    void notifyChangeGestureBegin();
    void notifyChangeGestureEnd();
    void notifyValueChanged();
    void notifyEventFired (int uid);

protected:
    // A drag of the bound parameter begins or ends: the parameter's
    // synchronous listeners (the host) hear first, then the controller's.
    // Nothing at all when unbound.
    void beginGesture();
    void endGesture();

private:
    Parameter* parameter = nullptr;
    bool gestureOpen = false;
    ListenerArray<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (GUIController)
};
