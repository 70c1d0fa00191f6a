#include "SkinVocabulary.h"
#include "parameters/EnumParameter.h"
#include "parameters/IntParameter.h"
#include "parameters/LayerParameterLayout.h"

bool SkinVocabulary::load (const juce::File& folder, juce::StringArray& errors)
{
    auto parametersXml = juce::parseXML (folder.getChildFile ("parameters.xml"));
    auto eventsXml = juce::parseXML (folder.getChildFile ("events.xml"));
    if (parametersXml == nullptr || eventsXml == nullptr)
    {
        errors.add ("cannot read parameters.xml or events.xml in " + folder.getFullPathName());
        return false;
    }

    parameters.loadParametersXml (*parametersXml);
    // The processor gives every layer its own copy of the template parameters.
    LayerParameterLayout::addCopies (parameters);

    events.readXml (*eventsXml);
    events.addBuiltInCommands();
    return true;
}

int SkinVocabulary::numChoices (const juce::String& name) const
{
    auto* p = findParameter (name);
    if (auto* e = dynamic_cast<EnumParameter*> (p))
        return e->getNumItems();
    if (auto* i = dynamic_cast<IntParameter*> (p))
        return i->getMaximum() - i->getMinimum() + 1;
    return 0;
}
