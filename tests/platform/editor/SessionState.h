#pragma once

// What the plug-in in the host tool's editor session holds, read through its state.
#include "HostSession.h"
#include <juce_core/juce_core.h>

// The value of a named parameter in the plug-in's state, written to the file.
inline juce::String stateValue (HostSession& host, const juce::File& file, const juce::String& name)
{
    if (host.send ("state " + file.getFullPathName()) != "ok")
        return "(no state)";
    if (auto xml = juce::XmlDocument::parse (file))
        for (auto* preset : xml->getChildWithTagNameIterator ("Preset"))
            for (auto* param : preset->getChildWithTagNameIterator ("param"))
                if (param->getStringAttribute ("name") == name)
                    return param->getStringAttribute ("value");
    return "(missing)";
}
