#include "processor/MidiControl.h"
#include "parameters/ParameterManager.h"
#include "parameters/XmlFileWriter.h"
#include "parameters/XmlHelpers.h"
#include "platform/XmlReader.h"

MidiControl::MidiControl (ParameterManager* parameterManager) : parameters (parameterManager) {}

MidiControl::~MidiControl() { cancelPendingUpdate(); }

void MidiControl::addListener (Listener* listener)
{
    const juce::ScopedLock sl (lock);
    listeners.add (listener);
}

void MidiControl::removeListener (Listener* listener)
{
    const juce::ScopedLock sl (lock);
    listeners.remove (listener);
}

//==============================================================================
bool MidiControl::isLearning() const
{
    const juce::ScopedLock sl (lock);
    return learning;
}

void MidiControl::setLearning (bool on)
{
    const juce::ScopedLock sl (lock);

    if (learning == on)
        return;

    learning = on;
    resetLearnSelection();
    listeners.call ([this] (Listener& l) { l.learnStateChanged (this); });
}

void MidiControl::resetLearnSelection()
{
    learnParameter = nullptr;
    learnController = -1;
    parameterPicked = false;
    controllerPicked = false;
}

void MidiControl::selectLearnParameter (Parameter* parameter)
{
    const juce::ScopedLock sl (lock);

    if (parameter == learnParameter)
        return;

    // A parameter picked on its own, or after a complete pair, starts a new
    // selection that shows the controller it has now; one picked after a
    // controller completes the pair.
    if (! controllerPicked || parameterPicked)
    {
        learnController = getControllerForParameter (parameter);
        controllerPicked = false;
    }

    learnParameter = parameter;
    parameterPicked = parameter != nullptr;
    applyLearnSelection();
}

void MidiControl::selectLearnController (int controller)
{
    const juce::ScopedLock sl (lock);

    if (controller == learnController || ! isController (controller))
        return;

    // The mirror image of selectLearnParameter.
    if (! parameterPicked || controllerPicked)
    {
        learnParameter = slots[controller];
        parameterPicked = false;
    }

    learnController = controller;
    controllerPicked = true;
    applyLearnSelection();
}

void MidiControl::setLearnSelection (int controller, Parameter* parameter)
{
    const juce::ScopedLock sl (lock);
    learnController = isController (controller) ? controller : -1;
    learnParameter = parameter;
    controllerPicked = learnController != -1;
    parameterPicked = parameter != nullptr;
    applyLearnSelection();
}

void MidiControl::applyLearnSelection()
{
    const juce::ScopedLock sl (lock);

    if (isController (learnController) && learnParameter != nullptr && slots[learnController] == nullptr)
        assignController (learnController, learnParameter, true);

    learnStateChangePending = true;
    triggerAsyncUpdate();
}

Parameter* MidiControl::getLearnParameter() const
{
    const juce::ScopedLock sl (lock);
    return learnParameter;
}

int MidiControl::getLearnController() const
{
    const juce::ScopedLock sl (lock);
    return learnController;
}

//==============================================================================
void MidiControl::storeController (int controller, Parameter* parameter)
{
    if (parameter != nullptr)
    {
        const int previous = getControllerForParameter (parameter);

        if (previous >= 0 && previous != controller)
        {
            slots[previous] = nullptr;
            --assignedCount;
        }
    }

    if (slots[controller] != nullptr)
        --assignedCount;

    slots[controller] = parameter;

    if (parameter != nullptr)
        ++assignedCount;
}

void MidiControl::assignController (int controller, Parameter* parameter, bool notify)
{
    const juce::ScopedLock sl (lock);

    if (! isController (controller) || slots[controller] == parameter)
        return;

    storeController (controller, parameter);

    if (notify)
    {
        mapChangePending = true;
        triggerAsyncUpdate();
    }
}

void MidiControl::clearController (int controller)
{
    const juce::ScopedLock sl (lock);

    if (! isController (controller))
        return;

    if (slots[controller] != nullptr)
    {
        slots[controller] = nullptr;
        --assignedCount;
        mapChangePending = true;
        triggerAsyncUpdate();
    }

    if (learning)
    {
        resetLearnSelection();
        applyLearnSelection();
    }
}

void MidiControl::clearAll()
{
    const juce::ScopedLock sl (lock);
    std::fill (std::begin (slots), std::end (slots), nullptr);
    assignedCount = 0;
    mapChangePending = true;
    triggerAsyncUpdate();
}

Parameter* MidiControl::getParameterForController (int controller) const
{
    const juce::ScopedLock sl (lock);
    return isController (controller) ? slots[controller] : nullptr;
}

int MidiControl::getControllerForParameter (const Parameter* parameter) const
{
    const juce::ScopedLock sl (lock);

    if (parameter != nullptr)
        for (int controller = 0; controller < numControllers; ++controller)
            if (slots[controller] == parameter)
                return controller;

    return -1;
}

int MidiControl::getAssignedCount() const
{
    const juce::ScopedLock sl (lock);
    return assignedCount;
}

//==============================================================================
void MidiControl::handleController (const juce::MidiMessage& message)
{
    if (! message.isController() || message.getRawDataSize() < 3)
        return;

    const int controller = message.getControllerNumber();
    const int value = message.getControllerValue();

    // Data bytes are 7 bits; anything else is a malformed message.
    if (! isController (controller) || value < 0 || value > 127)
        return;

    const juce::ScopedLock sl (lock);

    if (learning)
        selectLearnController (controller);

    if (auto* parameter = slots[controller])
    {
        // The parameter's own listeners run here, while the map's lock is held.
        parameter->setNormalisedValue ((float) value / 127.0f, true);
        lastControlled = parameter;
        valueChangePending = true;
        triggerAsyncUpdate();
    }
}

Parameter* MidiControl::getLastControlledParameter() const
{
    const juce::ScopedLock sl (lock);
    return lastControlled;
}

void MidiControl::handleAsyncUpdate()
{
    bool mapChange, learnStateChange, valueChange;

    {
        // Taken and cleared together, so a change that arrives while the
        // listeners run triggers a delivery of its own rather than being lost.
        const juce::ScopedLock sl (lock);
        mapChange = std::exchange (mapChangePending, false);
        learnStateChange = std::exchange (learnStateChangePending, false);
        valueChange = std::exchange (valueChangePending, false);
    }

    if (mapChange)
        listeners.call ([this] (Listener& l) { l.mapChanged (this); });

    if (learnStateChange)
        listeners.call ([this] (Listener& l) { l.learnStateChanged (this); });

    if (valueChange)
        listeners.call ([this] (Listener& l) { l.controlledValueChanged (this); });
}

//==============================================================================
void MidiControl::setName (const juce::String& newName)
{
    const juce::ScopedLock sl (lock);
    name = newName;
}

juce::String MidiControl::getName() const
{
    const juce::ScopedLock sl (lock);
    return name;
}

void MidiControl::setMapFile (const juce::String& path)
{
    const juce::ScopedLock sl (lock);
    mapFile = path;
}

juce::String MidiControl::getMapFile() const
{
    const juce::ScopedLock sl (lock);
    return mapFile;
}

void MidiControl::setLoadMapOnStart (bool shouldLoad)
{
    const juce::ScopedLock sl (lock);
    loadMapOnStart = shouldLoad;
}

bool MidiControl::getLoadMapOnStart() const
{
    const juce::ScopedLock sl (lock);
    return loadMapOnStart;
}

//==============================================================================
bool MidiControl::isMapElement (const juce::XmlElement* element)
{
    return XmlHelpers::hasTagName (element, "MidiControlMap") || XmlHelpers::hasTagName (element, "MidiCCMap");
}

bool MidiControl::isOwnMap (const juce::XmlElement* element) const
{
    if (! isMapElement (element))
        return false;

    const juce::ScopedLock sl (lock);

    if (name.isEmpty())
        return true;

    return XmlHelpers::getAttribute (*element, "name").equalsIgnoreCase (name)
           || XmlHelpers::getAttribute (*element, "application").equalsIgnoreCase (name);
}

bool MidiControl::readXml (const juce::XmlElement* element)
{
    const juce::ScopedLock sl (lock);

    if (! isOwnMap (element))
        return false;

    setLearning (false);
    std::fill (std::begin (slots), std::end (slots), nullptr);
    assignedCount = 0;

    for (auto* child : element->getChildIterator())
    {
        if (! XmlHelpers::hasTagName (*child, "assign") || parameters == nullptr)
            continue;

        auto* parameter = parameters->findParameterByName (XmlHelpers::getAttribute (*child, "param"));

        if (parameter == nullptr || ! parameter->isAutomatable())
            continue;

        const int controller = XmlHelpers::getIntAttribute (*child, "CC", 0);

        if (isController (controller))
            storeController (controller, parameter);
    }

    mapChangePending = true;
    triggerAsyncUpdate();
    return true;
}

std::unique_ptr<juce::XmlElement> MidiControl::createXml() const
{
    const juce::ScopedLock sl (lock);
    auto element = std::make_unique<juce::XmlElement> ("MidiControlMap");
    element->setAttribute ("name", name);

    for (int controller = 0; controller < numControllers; ++controller)
    {
        if (auto* parameter = slots[controller])
        {
            auto* assign = element->createNewChildElement ("assign");
            assign->setAttribute ("CC", juce::String (controller));
            assign->setAttribute ("param", parameter->getName());
        }
    }

    return element;
}

bool MidiControl::loadFile (const juce::File& file)
{
    auto root = XmlReader::parseFile (file);
    return root != nullptr && readXml (root.get());
}

bool MidiControl::saveFile (const juce::File& file) const { return writeXmlFile (*createXml(), file); }
