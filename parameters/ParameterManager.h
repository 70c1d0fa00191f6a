#pragma once

#include "parameters/Parameter.h"
#include <juce_core/juce_core.h>

class Preset;

// Owns every Parameter, finds them by index and by name and gives typed
// access by index. The array and both maps sit under a read-write lock: the
// write side is taken only while parameters are added or cleared (during
// construction); everything else takes the read side, so readers on any
// thread never wait in practice.
class ParameterManager
{
public:
    ParameterManager();
    virtual ~ParameterManager();

    // Loads the embedded resource (e.g. "parameters.xml"); a missing or
    // malformed resource leaves the manager as it is.
    void loadFromResource (const juce::String& resourceName);
    // Clears the manager, then builds one parameter per valid "param" child
    // of a "PluginParameters" root.
    void loadParametersXml (const juce::XmlElement& root);

    // Takes ownership. False when the manager holds this object already
    // (it stays) or when its index or name is taken (it is deleted).
    bool addParameter (Parameter* parameter);
    // Deletes every parameter, last added first.
    void clear();

    // The root's "application" attribute of the last load.
    juce::String getApplication() const;
    int getNumParameters() const;

    // Null, -1, 0, false or empty text when no parameter has the index.
    Parameter* getParameter (int index) const;
    Parameter* findParameterByName (const juce::String& name) const; // exact, with case
    int getIndex (const juce::String& name) const; // exact, with case
    juce::String getName (int index) const;

    float getNormalisedValue (int index) const;
    int getIntValue (int index) const;
    bool getBoolValue (int index) const;
    juce::String getTextValue (int index) const;

    // Each setter notifies; the synchronous listeners run under the read lock.
    void setIntValue (int index, int value);
    void setBoolValue (int index, bool value);
    void setTextValue (int index, const juce::String& text);
    void setValueFrom (int index, const Parameter* source);
    void copyValue (int destinationIndex, int sourceIndex);

    void addListenerToAll (Parameter::Listener* listener);
    void addAsyncListenerToAll (Parameter::Listener* listener);
    void removeAsyncListenerFromAll (Parameter::Listener* listener);
    void addListener (int index, Parameter::Listener* listener);
    void addAsyncListener (int index, Parameter::Listener* listener);
    void removeAsyncListener (int index, Parameter::Listener* listener);

    // Every parameter calls its synchronous listeners and triggers its
    // asynchronous update, changed or not.
    void notifyAll();

    // Empties the preset's values, then appends (index, text value) for every
    // index of the set that names a parameter, ascending; the header stays.
    void captureValues (Preset* preset, const juce::SparseSet<int>& indices) const;

private:
    // Every index of the system is below this, so no two share a slot.
    static constexpr int mapSlots = 10000;

    Parameter* findUnlocked (int index) const;

    juce::OwnedArray<Parameter> parameters;
    juce::String application;
    juce::HashMap<int, Parameter*> indexMap { mapSlots };
    juce::HashMap<juce::String, Parameter*> nameMap { mapSlots };
    juce::ReadWriteLock lock;

    JUCE_DECLARE_NON_COPYABLE (ParameterManager)
};
