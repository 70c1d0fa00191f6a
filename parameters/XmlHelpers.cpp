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
int findAttribute (const juce::XmlElement& element, juce::StringRef attributeName)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (element.getAttributeName (i).equalsIgnoreCase (attributeName))
            return i;

    return -1;
}
} // namespace

bool hasAttribute (const juce::XmlElement& element, juce::StringRef attributeName)
{
    return findAttribute (element, attributeName) >= 0;
}

juce::String getAttribute (const juce::XmlElement& element, juce::StringRef attributeName, const juce::String& defaultValue)
{
    const int i = findAttribute (element, attributeName);
    return i >= 0 ? element.getAttributeValue (i) : defaultValue;
}

int getIntAttribute (const juce::XmlElement& element, juce::StringRef attributeName, int defaultValue)
{
    const int i = findAttribute (element, attributeName);
    return i >= 0 ? NumberText::readInt (element.getAttributeValue (i)) : defaultValue;
}

double getDoubleAttribute (const juce::XmlElement& element, juce::StringRef attributeName, double defaultValue)
{
    const int i = findAttribute (element, attributeName);
    return i >= 0 ? NumberText::readDouble (element.getAttributeValue (i)) : defaultValue;
}

bool getBoolAttribute (const juce::XmlElement& element, juce::StringRef attributeName, bool defaultValue)
{
    const int i = findAttribute (element, attributeName);
    return i >= 0 ? isTrueText (element.getAttributeValue (i)) : defaultValue;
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
