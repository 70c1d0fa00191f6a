#include "SkinVocabulary.h"
#include "parameters/EnumParameter.h"
#include "parameters/IntParameter.h"
#include "processor/LayerParameterLayout.h"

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
    for (int L = 1; L <= LayerParameterLayout::numLayers; ++L)
        for (int j = LayerParameterLayout::firstTemplateIndex; j <= LayerParameterLayout::lastTemplateIndex; ++j)
            if (auto* templ = parameters.getParameter (j))
                parameters.addParameter (
                    templ->clone (LayerParameterLayout::copyIndex (L, j), LayerParameterLayout::copyName (L, templ->getName())));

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
