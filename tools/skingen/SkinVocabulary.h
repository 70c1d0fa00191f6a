#pragma once

#include "parameters/EventsMap.h"
#include "parameters/ParameterManager.h"

// What a skin may name: every parameter (with the eight layer copies of the
// template) and every GUI event (the EVENTS table and the built-in commands),
// read from the same XML files the plug-in embeds.
class SkinVocabulary
{
public:
    // False with a message when a file is missing or unreadable.
    bool load (const juce::File& resourcesFolder, juce::StringArray& errors);

    Parameter* findParameter (const juce::String& name) const { return parameters.findParameterByName (name); }
    bool hasEvent (const juce::String& name) const { return events.getEventId (name) >= 0; }

    // Values a switch steps through: enum items, or the integer range; 0 for other types.
    int numChoices (const juce::String& parameterName) const;

private:
    ParameterManager parameters;
    EventsMap events;
};
