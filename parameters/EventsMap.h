#pragma once

#include <juce_core/juce_core.h>
#include <map>

// The table of GUI events: every skin action names an event, every handler
// sees its number. Each uid and each name occurs once; names compare exactly.
class EventsMap
{
public:
    // The built-in editor commands that follow the resource's events.
    enum BuiltInCommand
    {
        optionsCommand = 1000,
        aboutCommand = 1001,
        selectNextPresetCommand = 1002,
        selectPreviousPresetCommand = 1003,
        browsePresetsCommand = 1004,
        savePresetCommand = 1005,
        savePresetAsCommand = 1006,
        copyCurrentPresetCommand = 1007,
        pasteCopiedPresetCommand = 1008,
        storeCurrentPresetCommand = 1009,
        toggleMidiLearnCommand = 1010
    };

    EventsMap() = default;

    void clear();

    // False, and nothing changes, when the uid or the name is taken.
    bool addEvent (int uid, const juce::String& name);

    juce::String getEventName (int uid) const; // empty when unknown
    int getEventId (const juce::String& name) const; // -1 when unknown
    // The name with its first character upper case and the rest lower case.
    juce::String getDisplayName (int uid) const;
    int getNumEvents() const noexcept { return (int) namesByUid.size(); }

    // Clears the map, then, for an "EventsMap" root, adds each "event" child
    // (name, uid); duplicates are dropped, the first one wins.
    void readXml (const juce::XmlElement& root);
    // Reads the embedded resource (e.g. "events.xml"); a missing or malformed
    // resource leaves the map as it is.
    void loadFromResource (const juce::String& resourceName);
    // Adds the commands 1000..1010 in order.
    void addBuiltInCommands();

private:
    std::map<int, juce::String> namesByUid;
    std::map<juce::String, int> uidsByName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EventsMap)
};
