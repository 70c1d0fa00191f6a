#include "parameters/XmlHelpers.h"
#include "parameters/NumberText.h"

namespace XmlHelpers
{
bool hasTagName (const juce::XmlElement& element, juce::StringRef tagName)
{
    return element.getTagName().equalsIgnoreCase (tagName);
}

bool hasTagName (const juce::XmlElement* element, juce::StringRef tagName)
{
    return element != nullptr && hasTagName (*element, tagName);
}

namespace
{
// The framework keeps attributes in a list that it walks from the head for
// every index, so a loop over indices is quadratic in their number. The name
// as spelled here is found in one walk; another spelling costs that loop, which
// the reader bounds by refusing elements of more than XmlReader::maxAttributes.
const juce::String* findAttribute (const juce::XmlElement& element, juce::StringRef attributeName)
{
    if (element.hasAttribute (attributeName))
        return &element.getStringAttribute (attributeName);

    const int count = element.getNumAttributes();
    for (int i = 0; i < count; ++i)
        if (element.getAttributeName (i).equalsIgnoreCase (attributeName))
            return &element.getAttributeValue (i);

    return nullptr;
}
} // namespace

bool hasAttribute (const juce::XmlElement& element, juce::StringRef attributeName)
{
    return findAttribute (element, attributeName) != nullptr;
}

juce::String getAttribute (const juce::XmlElement& element, juce::StringRef attributeName, const juce::String& defaultValue)
{
    const auto* value = findAttribute (element, attributeName);
    return value != nullptr ? *value : defaultValue;
}

int getIntAttribute (const juce::XmlElement& element, juce::StringRef attributeName, int defaultValue)
{
    const auto* value = findAttribute (element, attributeName);
    return value != nullptr ? NumberText::readInt (*value) : defaultValue;
}

double getDoubleAttribute (const juce::XmlElement& element, juce::StringRef attributeName, double defaultValue)
{
    const auto* value = findAttribute (element, attributeName);
    return value != nullptr ? NumberText::readDouble (*value) : defaultValue;
}

bool getBoolAttribute (const juce::XmlElement& element, juce::StringRef attributeName, bool defaultValue)
{
    const auto* value = findAttribute (element, attributeName);
    return value != nullptr ? isTrueText (*value) : defaultValue;
}

bool isTrueText (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    const auto c = *p;
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

juce::XmlElement* getChildByName (const juce::XmlElement& element, juce::StringRef tagName)
{
    for (auto* child : element.getChildIterator())
        if (hasTagName (*child, tagName))
            return child;

    return nullptr;
}
} // namespace XmlHelpers
