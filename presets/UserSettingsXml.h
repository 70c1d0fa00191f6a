#pragma once

#include "parameters/ParameterIds.h"

#include <juce_core/juce_core.h>
#include <memory>

class ParameterManager;

// The content of the user settings file: the default settings parameters
// (259..279), the preset author, the two map files with their load-at-start
// flags and the editor's keyboard visibility, as a "UserSettings" element.
class UserSettingsXml
{
public:
    // The values the file keeps besides parameters; their owners copy them
    // in before writing and take them back after reading.
    struct Values
    {
        juce::String presetAuthor;
        juce::String midiMapFile;
        bool loadMidiMapAtStart = false;
        juce::String hostMapFile;
        bool loadHostMapAtStart = false;
        bool keyboardVisible = true;
    };

    static constexpr int firstSettingsParameter = ParameterGroups::settings.first;
    static constexpr int lastSettingsParameter = ParameterGroups::settings.last;

    // The whole element, values read at this moment; the caller owns it.
    static std::unique_ptr<juce::XmlElement> create (const juce::String& pluginName, const ParameterManager& parameters,
                                                     const Values& values);

    // Reads a settings element child by child, whatever its tag and
    // application say; parameters are set with notification. Values that the
    // element does not mention keep what they held.
    static void apply (const juce::XmlElement& settings, ParameterManager& parameters, Values& values);

    // The "Editor" element with its "Keyboard" child.
    static void writeEditorSettings (juce::XmlElement& parent, bool keyboardVisible);
    static void readEditorSettings (const juce::XmlElement& editor, bool& keyboardVisible);
};
