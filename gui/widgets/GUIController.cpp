/*
 * Connects a widget to its parameter and passes the widget's activity on to its listeners. Loading
 * looks up the linked parameter and the events by name, binds the one and hands the others to the
 * virtual addAction, where a subclass keeps the ids it needs. Changes of the parameter arrive
 * through parameterChanged and end in the virtual updateFromParameter, while gestures, value
 * changes and events go out through the notify methods. The parameter is not owned, and the
 * registration with it must be undone before the widget goes away.
 */
#include "gui/widgets/GUIController.h"
#include "parameters/EventsMap.h"
#include "parameters/ParameterManager.h"
#include "parameters/XmlHelpers.h"

GUIController::~GUIController()
{
    if (parameter != nullptr)
    {
        // Only the parameter is told here; the controller's listeners do not hear of a gesture
        // that is closed by destruction.
        if (gestureOpen)
            parameter->notifyGestureEnd();
        parameter->removeAsyncListener (this);
    }
}

void GUIController::parameterChanged (Parameter* p) { updateFromParameter (p); }

void GUIController::addAction (const juce::String&, int, const juce::String&) {}

void GUIController::updateFromParameter (Parameter*) {}

void GUIController::addListener (Listener* l) { addListenerIfAbsent (l); }

void GUIController::loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                                 BasePluginEditor*)
{
    using namespace XmlHelpers;

    if (auto* links = getChildByName (element, "links"))
    {
        for (auto* link : links->getChildIterator())
        {
            if (! hasTagName (*link, "link"))
                continue;
            auto* p = parameters.findParameterByName (getAttribute (*link, "param"));
            // With several "connectedTo" links the last one that names a known parameter wins,
            // since each binding replaces the one before.
            if (p != nullptr && getAttribute (*link, "as") == "connectedTo")
                bindParameter (p);
        }
    }

    if (auto* actions = getChildByName (element, "actions"))
    {
        for (auto* action : actions->getChildIterator())
        {
            if (! hasTagName (*action, "action"))
                continue;
            const auto type = getAttribute (*action, "type");
            const int uid = events.getEventId (getAttribute (*action, "event"));
            // An action with no type, or with an event name that yields -1, is skipped, so
            // addAction does not receive the value that widgets use for "no event".
            if (type.isNotEmpty() && uid != -1)
                addAction (type, uid, events.getDisplayName (uid));
        }
    }
}

void GUIController::bindParameter (Parameter* p)
{
    // Null keeps the present binding and does not unbind. Binding the same parameter again changes
    // nothing, so it is not registered twice.
    if (p == nullptr || p == parameter)
        return;
    if (parameter != nullptr)
    {
        // The gesture must end while the old parameter is still bound, or its end would go to the
        // new one, which never saw it begin.
        if (gestureOpen)
            endGesture();
        parameter->removeAsyncListener (this);
    }
    parameter = p;
    parameter->addAsyncListener (this);
}

void GUIController::addListenerIfAbsent (Listener* l) { listeners.add (l); }

void GUIController::notifyChangeGestureBegin()
{
    listeners.call ([this] (Listener& l) { l.controllerChangeGestureBegin (this); });
}

void GUIController::notifyChangeGestureEnd()
{
    listeners.call ([this] (Listener& l) { l.controllerChangeGestureEnd (this); });
}

void GUIController::notifyValueChanged()
{
    listeners.call ([this] (Listener& l) { l.controllerValueChanged (this); });
}

void GUIController::notifyEventFired (int uid)
{
    listeners.call ([this, uid] (Listener& l) { l.eventFired (this, uid); });
}

void GUIController::beginGesture()
{
    if (parameter == nullptr)
        return;
    gestureOpen = true;
    parameter->notifyGestureBegin();
    notifyChangeGestureBegin();
}

void GUIController::endGesture()
{
    if (parameter == nullptr)
        return;
    gestureOpen = false;
    parameter->notifyGestureEnd();
    notifyChangeGestureEnd();
}
