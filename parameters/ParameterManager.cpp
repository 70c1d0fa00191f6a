/*
 * Builds parameters from XML, owns them and passes calls by index on to them. The owning array and
 * the two maps describe the same set of objects and change together under the write lock. The
 * accessors hold the read lock while they use a parameter, which keeps clear from deleting it
 * under them. Synchronous listeners run inside that lock, so a listener must not clear the manager
 * from its callback: the parameter whose setter is still running would be deleted.
 */
#include "parameters/ParameterManager.h"
#include "parameters/AnswerParameter.h"
#include "parameters/BoolParameter.h"
#include "parameters/EnumParameter.h"
#include "parameters/FloatParameter.h"
#include "parameters/IntParameter.h"
#include "parameters/LogicParameter.h"
#include "parameters/NoteNames.h"
#include "parameters/NoteParameter.h"
#include "parameters/NumberText.h"
#include "parameters/StateParameter.h"
#include "parameters/StringParameter.h"
#include "parameters/XmlHelpers.h"
#include "platform/ResourceLoader.h"
#include <limits>
#include <memory>

namespace
{
// Builds the parameter a "param" element describes; null for an unknown
// type word (compared exactly).
Parameter* createParameter (const juce::XmlElement& e, int index, const juce::String& name)
{
    // An element without a type word is a float, and without limits its range is 0 to 1.
    const auto type = XmlHelpers::getAttribute (e, "type", "float");
    const auto valueText = XmlHelpers::getAttribute (e, "value");

    if (type == "float")
        return new FloatParameter (index, name, NumberText::readFloat (XmlHelpers::getAttribute (e, "min", "0")),
                                   NumberText::readFloat (XmlHelpers::getAttribute (e, "max", "1")),
                                   NumberText::readFloat (valueText));

    if (type == "int")
        return new IntParameter (index, name, XmlHelpers::getIntAttribute (e, "min", 0),
                                 XmlHelpers::getIntAttribute (e, "max", 1), NumberText::readInt (valueText));

    if (type == "string")
        return new StringParameter (index, name, valueText);

    // The note number is held to the MIDI range 0..127, whatever the name converts to.
    if (type == "note")
        return new NoteParameter (index, name, juce::jlimit (0, 127, noteNameToNumber (valueText)));

    if (type == "enum")
    {
        auto* p = new EnumParameter (index, name);
        // The list of items goes in before the value, so the text is set on a parameter that
        // already knows its choices.
        p->setItems (XmlHelpers::getAttribute (e, "enum"));
        p->setTextValue (valueText, true);
        return p;
    }

    // These four types take only an index and a name and get their value from the text afterwards.
    // An unknown word returns before anything is allocated, so nothing leaks.
    Parameter* p = nullptr;

    if (type == "bool")
        p = new BoolParameter (index, name);
    else if (type == "state")
        p = new StateParameter (index, name);
    else if (type == "logic")
        p = new LogicParameter (index, name);
    else if (type == "answer")
        p = new AnswerParameter (index, name);
    else
        return nullptr;

    // No listener has joined the new object yet, so notifying here calls no synchronous listener.
    p->setTextValue (valueText, true);
    return p;
}
} // namespace

ParameterManager::ParameterManager() = default;

// Uses clear so that the parameters go in the same order as on a reload, last added first, with
// the maps emptied before them.
ParameterManager::~ParameterManager() { clear(); }

void ParameterManager::loadFromResource (const juce::String& resourceName)
{
    if (auto root = loadResourceXml (resourceName))
        loadParametersXml (*root);
}

// The old content goes first and is not restored: a root with another tag name leaves the manager
// empty, though the application text is still taken from it.
void ParameterManager::loadParametersXml (const juce::XmlElement& root)
{
    clear();

    {
        // The inner scope ends the write lock before the loop, where addParameter takes it anew
        // for each parameter.
        const juce::ScopedWriteLock writeLock (lock);
        application = XmlHelpers::getAttribute (root, "application");
    }

    if (! XmlHelpers::hasTagName (root, "PluginParameters"))
        return;

    for (auto* child : root.getChildIterator())
    {
        if (! XmlHelpers::hasTagName (*child, "param"))
            continue;

        const int index = XmlHelpers::getIntAttribute (*child, "index", -1);
        const auto name = XmlHelpers::getAttribute (*child, "name");

        // -1 stands for a missing index here, so an element that really says -1 is skipped as
        // well. Other negative indices go through.
        if (index == -1 || name.isEmpty())
            continue;

        if (auto* parameter = createParameter (*child, index, name))
        {
            // The flag is set before the parameter is added, so a thread that finds it in the
            // manager sees the final setting.
            parameter->setAutomatable (XmlHelpers::getBoolAttribute (*child, "auto", false));
            // The result can be ignored because addParameter has already deleted a refused object.
            // With two elements of the same index or name, the first in the document wins.
            addParameter (parameter);
        }
    }
}

// The caller gives up the pointer in every case. After false the object may be gone, so it must
// not be touched unless the caller knows the manager held it before.
bool ParameterManager::addParameter (Parameter* parameter)
{
    if (parameter == nullptr)
        return false;

    // Declared outside the locked block so that its destructor runs after the lock is released; a
    // parameter's destructor then never runs while other threads wait.
    std::unique_ptr<Parameter> refused;

    {
        const juce::ScopedWriteLock writeLock (lock);

        // Indices never change, so one already held is the one its index maps to
        // (a search of the list made adding the 1,800 parameters quadratic).
        if (indexMap[parameter->getIndex()] == parameter)
            return false;

        if (parameter->getIndex() == std::numeric_limits<int>::min() || indexMap.contains (parameter->getIndex())
            || nameMap.contains (parameter->getName()))
        {
            refused.reset (parameter);
        }
        else
        {
            // All three containers are filled under one write lock, so no reader finds a parameter
            // by index but not by name.
            parameters.add (parameter);
            indexMap.set (parameter->getIndex(), parameter);
            nameMap.set (parameter->getName(), parameter);
            return true;
        }
    }

    return false; // the refused duplicate is deleted outside the lock
}

// The maps are emptied before the objects go, so they never hold a pointer to a deleted parameter.
// Pointers handed out earlier by getParameter or findParameterByName are invalid afterwards.
void ParameterManager::clear()
{
    const juce::ScopedWriteLock writeLock (lock);
    indexMap.clear();
    nameMap.clear();

    // Counting down removes from the end, so no elements have to move up.
    for (int i = parameters.size(); --i >= 0;)
        parameters.remove (i, true);
}

juce::String ParameterManager::getApplication() const
{
    const juce::ScopedReadLock readLock (lock);
    return application;
}

int ParameterManager::getNumParameters() const
{
    const juce::ScopedReadLock readLock (lock);
    return parameters.size();
}

// The caller must hold the lock. An unknown index gives null, the default value the hash map
// returns for a missing key.
Parameter* ParameterManager::findUnlocked (int index) const
{
    // The map hashes the key's absolute value, which the smallest int lacks.
    if (index == std::numeric_limits<int>::min())
        return nullptr;

    return indexMap[index];
}

// The lock is released on return, so the pointer stays valid only until the next clear.
Parameter* ParameterManager::getParameter (int index) const
{
    const juce::ScopedReadLock readLock (lock);
    return findUnlocked (index);
}

Parameter* ParameterManager::findParameterByName (const juce::String& name) const
{
    const juce::ScopedReadLock readLock (lock);
    return nameMap[name];
}

// -1 is also the index the XML loader skips, so it cannot be mistaken for a loaded parameter.
int ParameterManager::getIndex (const juce::String& name) const
{
    const juce::ScopedReadLock readLock (lock);
    auto* p = nameMap[name];
    return p != nullptr ? p->getIndex() : -1;
}

juce::String ParameterManager::getName (int index) const
{
    const juce::ScopedReadLock readLock (lock);
    auto* p = findUnlocked (index);
    return p != nullptr ? p->getName() : juce::String();
}

// The read lock covers the lookup and the parameter's own getter, so the object cannot be deleted
// between the two. The other typed getters work the same way.
float ParameterManager::getNormalisedValue (int index) const
{
    const juce::ScopedReadLock readLock (lock);
    auto* p = findUnlocked (index);
    return p != nullptr ? p->getNormalisedValue() : 0.0f;
}

int ParameterManager::getIntValue (int index) const
{
    const juce::ScopedReadLock readLock (lock);
    auto* p = findUnlocked (index);
    return p != nullptr ? p->getIntValue() : 0;
}

bool ParameterManager::getBoolValue (int index) const
{
    const juce::ScopedReadLock readLock (lock);
    auto* p = findUnlocked (index);
    return p != nullptr && p->getBoolValue();
}

juce::String ParameterManager::getTextValue (int index) const
{
    const juce::ScopedReadLock readLock (lock);
    auto* p = findUnlocked (index);
    return p != nullptr ? p->getTextValue() : juce::String();
}

// An unknown index is ignored without any sign to the caller, here and in the other setters.
void ParameterManager::setIntValue (int index, int value)
{
    const juce::ScopedReadLock readLock (lock);

    if (auto* p = findUnlocked (index))
        p->setIntValue (value, true);
}

void ParameterManager::setBoolValue (int index, bool value)
{
    const juce::ScopedReadLock readLock (lock);

    if (auto* p = findUnlocked (index))
        p->setBoolValue (value, true);
}

void ParameterManager::setTextValue (int index, const juce::String& text)
{
    const juce::ScopedReadLock readLock (lock);

    if (auto* p = findUnlocked (index))
        p->setTextValue (text, true);
}

// The source may belong to another manager or to none, so this lock does not protect it; the
// caller must keep it alive during the call.
void ParameterManager::setValueFrom (int index, const Parameter* source)
{
    if (source == nullptr)
        return;

    const juce::ScopedReadLock readLock (lock);

    if (auto* p = findUnlocked (index))
        p->setValueFrom (source, true);
}

void ParameterManager::copyValue (int destinationIndex, int sourceIndex)
{
    // One lock spans both lookups and the copy, so both pointers stay valid until the value is
    // across. If either index is unknown, nothing changes.
    const juce::ScopedReadLock readLock (lock);
    auto* destination = findUnlocked (destinationIndex);
    auto* source = findUnlocked (sourceIndex);

    if (destination != nullptr && source != nullptr)
        destination->setValueFrom (source, true);
}

// Reaches only the parameters present now. One added later, or built by a reload, has to be joined
// separately.
void ParameterManager::addListenerToAll (Parameter::Listener* listener)
{
    const juce::ScopedReadLock readLock (lock);

    for (auto* p : parameters)
        p->addListener (listener);
}

// Must run on the message thread, as joining an asynchronous list requires.
void ParameterManager::addAsyncListenerToAll (Parameter::Listener* listener)
{
    const juce::ScopedReadLock readLock (lock);

    for (auto* p : parameters)
        p->addAsyncListener (listener);
}

void ParameterManager::removeAsyncListenerFromAll (Parameter::Listener* listener)
{
    const juce::ScopedReadLock readLock (lock);

    for (auto* p : parameters)
        p->removeAsyncListener (listener);
}

void ParameterManager::addListener (int index, Parameter::Listener* listener)
{
    const juce::ScopedReadLock readLock (lock);

    if (auto* p = findUnlocked (index))
        p->addListener (listener);
}

void ParameterManager::addAsyncListener (int index, Parameter::Listener* listener)
{
    const juce::ScopedReadLock readLock (lock);

    if (auto* p = findUnlocked (index))
        p->addAsyncListener (listener);
}

void ParameterManager::removeAsyncListener (int index, Parameter::Listener* listener)
{
    const juce::ScopedReadLock readLock (lock);

    if (auto* p = findUnlocked (index))
        p->removeAsyncListener (listener);
}

// Used to bring all listeners up to date without a change of value. The asynchronous update is
// triggered directly, so a DeferredNotices scope on this thread does not hold it back, and
// repeated calls before it is delivered merge into one.
void ParameterManager::notifyAll()
{
    const juce::ScopedReadLock readLock (lock);

    for (auto* p : parameters)
    {
        p->notifyListeners();
        p->triggerAsyncUpdate();
    }
}
