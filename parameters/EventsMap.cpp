/*
 * Keeps a two-way table of event numbers and names in two maps that are filled and emptied
 * together, so a lookup in either direction is one find. The XML reader and the built-in commands
 * both add through addEvent, which keeps the maps in step. Reading XML empties the table first, so
 * built-in commands must be added after a load or they are lost.
 */
#include "parameters/EventsMap.h"
#include "parameters/XmlHelpers.h"
#include "platform/ResourceLoader.h"

void EventsMap::clear()
{
    namesByUid.clear();
    uidsByName.clear();
}

bool EventsMap::addEvent (int uid, const juce::String& name)
{
    // Both keys are tested before either map is touched: with a taken uid and a new name, the
    // second insert alone would succeed and the name would lead to another event's uid.
    if (namesByUid.count (uid) != 0 || uidsByName.count (name) != 0)
        return false;
    namesByUid.emplace (uid, name);
    uidsByName.emplace (name, uid);
    return true;
}

juce::String EventsMap::getEventName (int uid) const
{
    const auto found = namesByUid.find (uid);
    return found != namesByUid.end() ? found->second : juce::String();
}

int EventsMap::getEventId (const juce::String& name) const
{
    const auto found = uidsByName.find (name);
    return found != uidsByName.end() ? found->second : -1;
}

juce::String EventsMap::getDisplayName (int uid) const
{
    const auto name = getEventName (uid);
    if (name.isEmpty())
        return {};
    return name.substring (0, 1).toUpperCase() + name.substring (1).toLowerCase();
}

void EventsMap::readXml (const juce::XmlElement& root)
{
    clear();
    if (! XmlHelpers::hasTagName (root, "EventsMap"))
        return;

    // The fallback uid is 0, so of several events that fall back to it at most one is added.
    for (auto* event : root.getChildIterator())
        if (XmlHelpers::hasTagName (*event, "event"))
            addEvent (XmlHelpers::getIntAttribute (*event, "uid", 0), XmlHelpers::getAttribute (*event, "name"));
}

void EventsMap::loadFromResource (const juce::String& resourceName)
{
    if (auto root = loadResourceXml (resourceName))
        readXml (*root);
}

void EventsMap::addBuiltInCommands()
{
    // The results are ignored: a command whose uid or name is already taken is skipped and the
    // earlier entry stays.
    addEvent (optionsCommand, "Options");
    addEvent (aboutCommand, "About");
    addEvent (selectNextPresetCommand, "Select next preset");
    addEvent (selectPreviousPresetCommand, "Select previous preset");
    addEvent (browsePresetsCommand, "Browse presets");
    addEvent (savePresetCommand, "Save preset");
    addEvent (savePresetAsCommand, "Save preset as");
    addEvent (copyCurrentPresetCommand, "Copy current preset");
    addEvent (pasteCopiedPresetCommand, "Paste copied preset");
    addEvent (storeCurrentPresetCommand, "Store current preset");
    addEvent (toggleMidiLearnCommand, "Toggle Midi Learn");
}
