// The host parameters map: the slot assignment as XML, in the state chunk
// and in ".vkhpmap" files.
#include "parameters/XmlFileWriter.h"
#include "parameters/XmlHelpers.h"
#include "platform/SafePath.h"
#include "platform/XmlReader.h"
#include "processor/BasePlugin.h"

// The null test comes first, so callers may pass the result of a failed parse straight in. The
// name must match this plug-in's, which keeps another plug-in's map from being applied.
bool BasePlugin::isHostParametersMapXml (const juce::XmlElement* element) const
{
    return element != nullptr && XmlHelpers::hasTagName (*element, "HostParametersMap")
           && XmlHelpers::getAttribute (*element, "name").equalsIgnoreCase (getPluginName());
}

void BasePlugin::readHostParametersMap (const juce::XmlElement* element)
{
    if (! isHostParametersMapXml (element))
        return;

    // Cleared only once the element is accepted, so a foreign map leaves the old assignment alone;
    // slots the map doesn't mention end up empty.
    clearHostParameters();

    // Later entries win: an entry for a taken slot replaces it, and a
    // parameter named twice ends in the slot of its last valid entry.
    for (auto* assign : element->getChildIterator())
    {
        if (! XmlHelpers::hasTagName (*assign, "assign"))
            continue;
        const int hostNumber = XmlHelpers::getIntAttribute (*assign, "hostParam", 0);
        auto* parameter = parameterManager.findParameterByName (XmlHelpers::getAttribute (*assign, "pluginParam"));
        // The XML counts slots from 1: hostParam 3 goes to slot 2, and a missing attribute, read
        // as 0, gives -1.
        assignHostParameter (hostNumber - 1, parameter);
    }

    hostSlots.getBroadcaster().sendChangeMessage();
}

std::unique_ptr<juce::XmlElement> BasePlugin::createHostParametersMapXml() const
{
    auto map = std::make_unique<juce::XmlElement> ("HostParametersMap");
    map->setAttribute ("name", getPluginName());

    for (int slot = 0; slot < getNumHostParameters(); ++slot)
    {
        // Empty slots get no entry; reading restores them as empty because it clears all slots
        // before assigning.
        if (const auto* parameter = hostSlots.getParameter (slot))
        {
            auto* assign = map->createNewChildElement ("assign");
            assign->setAttribute ("hostParam", slot + 1);
            assign->setAttribute ("pluginParam", parameter->getName());
        }
    }
    return map;
}

void BasePlugin::loadHostParametersMap (const juce::String& path)
{
    const auto file = SafePath::fromText (path);
    if (file == juce::File())
        return;
    // A file that can't be parsed gives null, and the current assignment stays.
    if (auto xml = XmlReader::parseFile (file))
        readHostParametersMap (xml.get());
}

bool BasePlugin::saveHostParametersMap (const juce::String& path) const
{
    const auto file = SafePath::fromText (path);
    if (file == juce::File())
        return false;
    // The element is built in full before the file is written.
    auto xml = createHostParametersMapXml();
    return writeXmlFile (*xml, file);
}
