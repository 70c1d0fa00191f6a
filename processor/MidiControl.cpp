/*
 * Pairs MIDI controllers with parameters, drives the parameters from incoming messages and reads
 * and writes the pairing as XML. A message enters at handleController, which may first feed learn
 * mode and then sets the value of the parameter in the controller's slot. Edits change the slots
 * and the assigned count under the lock, set a pending flag and call postUpdate; handleAsyncUpdate
 * later turns the flags into listener calls. The lock must be recursive, as locked methods call
 * one another.
 */
#include "processor/MidiControl.h"
#include "parameters/ParameterManager.h"
#include "parameters/XmlFileWriter.h"
#include "parameters/XmlHelpers.h"
#include "platform/XmlReader.h"

MidiControl::MidiControl (ParameterManager* parameterManager) : parameters (parameterManager) {}

// A posted update must not run handleAsyncUpdate on an object that is already gone.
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
bool MidiControl::isLearning() const { return learning.load(); }

void MidiControl::setLearning (bool on)
{
    const juce::ScopedLock sl (lock);

    if (learning.load() == on)
        return;

    learning.store (on);
    // Reset before the listeners are called, so they find an empty selection when they ask for it.
    resetLearnSelection();
    listeners.call ([this] (Listener& l) { l.learnStateChanged (this); });
}

// Takes no lock itself: the caller holds it.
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

    // Further touches of the same parameter, as during a drag, leave the selection and its picked
    // flags alone.
    if (parameter == learnParameter)
        return;

    // A parameter picked on its own, or after a complete pair, starts a new
    // selection that shows the controller it has now; one picked after a
    // controller completes the pair.
    if (! controllerPicked || parameterPicked)
    {
        // Example: P sits on controller 7. Picking P shows 7 as its partner but does not count 7
        // as picked, so moving controller 20 next completes the pair and, if 20 is free, P moves
        // from 7 to 20.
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

    // A moving controller sends a stream of messages; those after the first change nothing here.
    if (controller == learnController || ! isController (controller))
        return;

    // The mirror image of selectLearnParameter.
    if (! parameterPicked || controllerPicked)
    {
        // Null when the controller is free, so the selection then shows a controller without a
        // parameter.
        learnParameter = slots[controller].load();
        parameterPicked = false;
    }

    learnController = controller;
    controllerPicked = true;
    applyLearnSelection();
}

void MidiControl::setLearnSelection (int controller, Parameter* parameter)
{
    const juce::ScopedLock sl (lock);
    // A controller out of range becomes -1 and counts as not picked, which leaves the next
    // controller free to complete the pair.
    learnController = isController (controller) ? controller : -1;
    learnParameter = parameter;
    controllerPicked = learnController != -1;
    parameterPicked = parameter != nullptr;
    applyLearnSelection();
}

void MidiControl::applyLearnSelection()
{
    const juce::ScopedLock sl (lock);

    // The free-slot test comes first because assignController itself would displace the parameter
    // already there.
    if (isController (learnController) && learnParameter != nullptr && slots[learnController].load() == nullptr)
        assignController (learnController, learnParameter, true);

    // Set even when nothing was assigned, since the selection may have changed and listeners need
    // to show it.
    learnStateChangePending = true;
    postUpdate();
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
    // The caller holds the lock and has checked the controller's range. The count follows each
    // step: with P on 7 and Q on 20 it is 2; storing P on 20 empties 7 (1), displaces Q (0) and
    // adds P (1). Storing a pair that already exists takes one off and puts it back.
    if (parameter != nullptr)
    {
        const int previous = getControllerForParameter (parameter);

        if (previous >= 0 && previous != controller)
        {
            slots[previous].store (nullptr);
            --assignedCount;
        }
    }

    if (slots[controller].load() != nullptr)
        --assignedCount;

    slots[controller].store (parameter);

    if (parameter != nullptr)
        ++assignedCount;
}

void MidiControl::assignController (int controller, Parameter* parameter, bool notify)
{
    const juce::ScopedLock sl (lock);

    if (! isController (controller) || slots[controller].load() == parameter)
        return;

    storeController (controller, parameter);

    // Without notify the map changes but no mapChanged is posted for it.
    if (notify)
    {
        mapChangePending = true;
        postUpdate();
    }
}

void MidiControl::clearController (int controller)
{
    const juce::ScopedLock sl (lock);

    if (! isController (controller))
        return;

    if (slots[controller].load() != nullptr)
    {
        slots[controller].store (nullptr);
        --assignedCount;
        mapChangePending = true;
        postUpdate();
    }

    // The selection is emptied first: if it still named this controller and a parameter,
    // applyLearnSelection would find the slot free and pair them again at once. With both halves
    // empty it only announces the change.
    if (learning)
    {
        resetLearnSelection();
        applyLearnSelection();
    }
}

void MidiControl::clearAll()
{
    const juce::ScopedLock sl (lock);
    for (auto& slot : slots)
        slot.store (nullptr);
    assignedCount = 0;
    mapChangePending = true;
    postUpdate();
}

Parameter* MidiControl::getParameterForController (int controller) const
{
    return isController (controller) ? slots[controller].load() : nullptr;
}

int MidiControl::getControllerForParameter (const Parameter* parameter) const
{
    const juce::ScopedLock sl (lock);

    // Without the null test, a null parameter would match the first free slot.
    if (parameter != nullptr)
        for (int controller = 0; controller < numControllers; ++controller)
            if (slots[controller].load() == parameter)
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
    // The value is the third byte, so a shorter message has none to read.
    if (! message.isController() || message.getRawDataSize() < 3)
        return;

    const int controller = message.getControllerNumber();
    const int value = message.getControllerValue();

    // Data bytes are 7 bits; anything else is a malformed message.
    if (! isController (controller) || value < 0 || value > 127)
        return;

    if (learning.load())
    {
        // A thread that edits the map holds the lock only briefly, but the
        // audio thread must not wait for it: it leaves the learning to the
        // message thread then, and this value goes where the map points now.
        const juce::ScopedTryLock sl (lock);
        // Learning comes before the slot is read below, so a controller paired by this message
        // already moves its parameter with it.
        if (sl.isLocked())
            selectLearnController (controller);
        else
        {
            // When the queue is full the controller is not kept for learning, but its value is
            // still applied below.
            const auto scope = pendingLearnFifo.write (1);
            if (scope.blockSize1 > 0)
                pendingLearnControllers[(size_t) scope.startIndex1] = controller;
            postUpdate();
        }
    }

    if (auto* parameter = slots[controller].load())
    {
        // Maps 0 to 0.0, 64 to about 0.504 and 127 to 1.0.
        parameter->setNormalisedValue ((float) value / 127.0f, true);
        lastControlled.store (parameter);
        // Set before the update is posted, so the delivery finds it. Several values that arrive
        // before one delivery lead to a single controlledValueChanged.
        valueChangePending.store (true);
        postUpdate();
    }
}

void MidiControl::postUpdate()
{
    // Inside the audio callback the notice waits for the editor's refresh:
    // posting it takes the message queue's lock.
    if (! DeferredNotices::postOnThisThread (*this))
        triggerAsyncUpdate();
}

// Null until a controller has moved a parameter.
Parameter* MidiControl::getLastControlledParameter() const { return lastControlled.load(); }

void MidiControl::learnPendingControllers()
{
    // The queue is emptied even when learning has ended meanwhile, or old controllers would be
    // learned the next time it is switched on.
    const auto scope = pendingLearnFifo.read (pendingLearnFifo.getNumReady());
    scope.forEach ([this] (int index) {
        if (learning.load())
            selectLearnController (pendingLearnControllers[(size_t) index]);
    });
}

void MidiControl::handleAsyncUpdate()
{
    bool mapChange, learnStateChange, valueChange;

    {
        // Taken and cleared together, so a change that arrives while the
        // listeners run triggers a delivery of its own rather than being lost.
        const juce::ScopedLock sl (lock);
        // Runs before the flags are taken, so a pair learned here is announced in this same
        // delivery.
        learnPendingControllers();
        mapChange = std::exchange (mapChangePending, false);
        learnStateChange = std::exchange (learnStateChangePending, false);
        valueChange = valueChangePending.exchange (false);
    }

    // The listeners are called after the lock is released, so a slow one does not keep other
    // threads from the map.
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
    // The copy is made under the lock, so setName on another thread cannot replace the string
    // halfway.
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

    // Tested before anything changes, so a rejected element leaves the map and learn mode as they
    // were.
    if (! isOwnMap (element))
        return false;

    // If learn mode was on, its listeners are called here, while the slots still hold the old map.
    setLearning (false);
    for (auto& slot : slots)
        slot.store (nullptr);
    assignedCount = 0;

    for (auto* child : element->getChildIterator())
    {
        // Without a parameter manager no name can be looked up, so the map ends up empty and the
        // read still succeeds.
        if (! XmlHelpers::hasTagName (*child, "assign") || parameters == nullptr)
            continue;

        auto* parameter = parameters->findParameterByName (XmlHelpers::getAttribute (*child, "param"));

        if (parameter == nullptr || ! parameter->isAutomatable())
            continue;

        const int controller = XmlHelpers::getIntAttribute (*child, "CC", 0);

        // storeController does not check the range itself. When a controller or a parameter
        // appears twice, the later entry wins.
        if (isController (controller))
            storeController (controller, parameter);
    }

    // One notification covers the whole load, as storeController posts none.
    mapChangePending = true;
    postUpdate();
    return true;
}

std::unique_ptr<juce::XmlElement> MidiControl::createXml() const
{
    // Held throughout, so the name and the pairs come from one state of the map.
    const juce::ScopedLock sl (lock);
    auto element = std::make_unique<juce::XmlElement> ("MidiControlMap");
    element->setAttribute ("name", name);

    for (int controller = 0; controller < numControllers; ++controller)
    {
        // Free controllers get no element; readXml empties all slots first, so they come back
        // free.
        if (auto* parameter = slots[controller].load())
        {
            auto* assign = element->createNewChildElement ("assign");
            assign->setAttribute ("CC", juce::String (controller));
            // Saved by name because readXml finds the parameter by name.
            assign->setAttribute ("param", parameter->getName());
        }
    }

    return element;
}

bool MidiControl::loadFile (const juce::File& file)
{
    // The file is parsed before readXml takes the lock, so disk access does not hold up the other
    // threads.
    auto root = XmlReader::parseFile (file);
    return root != nullptr && readXml (root.get());
}

// createXml has released the lock by the time the file is written.
bool MidiControl::saveFile (const juce::File& file) const { return writeXmlFile (*createXml(), file); }
