#pragma once

#include <juce_core/juce_core.h>

// XML reading that matches element and attribute names without regard to
// case, as every file and resource of the plug-in is read. Attribute values
// are returned as they stand.
namespace XmlHelpers
{
// True when the element's tag equals the name, ignoring case.
bool hasTagName (const juce::XmlElement& element, juce::StringRef tagName);
bool hasTagName (const juce::XmlElement* element, juce::StringRef tagName); // false for null

bool hasAttribute (const juce::XmlElement& element, juce::StringRef attributeName);
// The value of the attribute spelled as asked, else of the first whose name
// matches ignoring case; the default when none does.
juce::String getAttribute (const juce::XmlElement& element, juce::StringRef attributeName, const juce::String& defaultValue = {});
// The attribute read with NumberText::readInt / readDouble; the default when absent.
int getIntAttribute (const juce::XmlElement& element, juce::StringRef attributeName, int defaultValue = 0);
double getDoubleAttribute (const juce::XmlElement& element, juce::StringRef attributeName, double defaultValue = 0.0);
// The boolean rule of stored files: see isTrueText. The default when absent.
bool getBoolAttribute (const juce::XmlElement& element, juce::StringRef attributeName, bool defaultValue = false);

// True when the text, after leading blanks, begins with 1, t, T, y or Y.
bool isTrueText (const juce::String& text);

// The first child whose tag matches, ignoring case; null when none.
juce::XmlElement* getChildByName (const juce::XmlElement& element, juce::StringRef tagName);
} // namespace XmlHelpers
