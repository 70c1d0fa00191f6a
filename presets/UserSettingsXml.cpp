/*
 * Turns the default settings parameters and the values kept beside them into an XML tree and back.
 * Parameters travel as text in a "value" attribute by way of ParameterManager, the rest by way of
 * Values. create writes the sections in a fixed layout; apply finds sections by tag but assigns
 * MIDI channels and outputs by position, so the order of children inside those two is part of the
 * format.
 */
#include "presets/UserSettingsXml.h"
#include "parameters/ParameterIds.h"
#include "parameters/ParameterManager.h"
#include "parameters/XmlHelpers.h"

namespace
{
constexpr int soundQualityParameter = ParameterId::defaultSoundQuality;
constexpr int retriggerModeParameter = ParameterId::defaultRetriggerMode;
// Only the first index of each group is kept; the loops below reach the others by adding an
// offset, so the parameters of a group must stay contiguous and in layer or effect order.
constexpr int firstMidiChannelParameter = ParameterGroups::defaultLayerMidiChannels.first;
constexpr int firstLayerOutputParameter = ParameterGroups::defaultLayerOutputs.first;
constexpr int firstFxOutputParameter = ParameterGroups::defaultEffectOutputs.first;
// Taken from the parameter groups, so the number of elements written and read follows the size of
// the group.
constexpr int numLayers = ParameterGroups::defaultLayerMidiChannels.size();
constexpr int numSendEffects = ParameterGroups::defaultEffectOutputs.size();

juce::XmlElement& addValueChild (juce::XmlElement& parent, const juce::String& tag, const ParameterManager& parameters, int index)
{
    // The parent owns the new child, so the returned reference is valid only while the parent
    // keeps it.
    auto* child = parent.createNewChildElement (tag);
    child->setAttribute ("value", parameters.getTextValue (index));
    return *child;
}

// Called only for an element that was found, which is how parameters absent from the file keep
// their value.
void setFromValue (const juce::XmlElement& element, ParameterManager& parameters, int index)
{
    parameters.setTextValue (index, XmlHelpers::getAttribute (element, "value"));
}

juce::String yesNo (bool flag) { return flag ? "yes" : "no"; }

void addMapElement (juce::XmlElement& parent, const juce::String& tag, bool loadAtStart, const juce::String& file)
{
    auto* map = parent.createNewChildElement (tag);
    map->setAttribute ("default", yesNo (loadAtStart));
    // An empty path leaves the attribute out, while the load flag is written either way.
    if (file.isNotEmpty())
        map->setAttribute ("file", file);
}

void readMapElement (const juce::XmlElement& element, bool& loadAtStart, juce::String& file)
{
    // Any text but "yes", in whatever letter case, reads as false. Both values are assigned
    // whenever the element exists, whichever attributes it holds.
    loadAtStart = XmlHelpers::getAttribute (element, "default").equalsIgnoreCase ("yes");
    file = XmlHelpers::getAttribute (element, "file");
}
} // namespace

std::unique_ptr<juce::XmlElement> UserSettingsXml::create (const juce::String& pluginName, const ParameterManager& parameters,
                                                           const Values& values)
{
    auto root = std::make_unique<juce::XmlElement> ("UserSettings");
    root->setAttribute ("application", pluginName);

    auto* synthesis = root->createNewChildElement ("Synthesis");
    addValueChild (*synthesis, "SoundQuality", parameters, soundQualityParameter);
    addValueChild (*synthesis, "RetriggerMode", parameters, retriggerModeParameter);

    auto* channels = root->createNewChildElement ("MidiChannels");
    // Tags count from 1 and offsets from 0: Layer1 is firstMidiChannelParameter + 0, Layer2 is
    // firstMidiChannelParameter + 1.
    for (int n = 1; n <= numLayers; ++n)
        addValueChild (*channels, "Layer" + juce::String (n), parameters, firstMidiChannelParameter + n - 1);

    // Layers must be written before effects, because apply takes the first numLayers children as
    // layers and the next numSendEffects as effects.
    auto* outputs = root->createNewChildElement ("AudioOutputs");
    for (int n = 1; n <= numLayers; ++n)
        addValueChild (*outputs, "Layer" + juce::String (n), parameters, firstLayerOutputParameter + n - 1);
    for (int n = 1; n <= numSendEffects; ++n)
        addValueChild (*outputs, "FX" + juce::String (n), parameters, firstFxOutputParameter + n - 1);

    auto* presets = root->createNewChildElement ("Presets");
    presets->createNewChildElement ("Author")->setAttribute ("name", values.presetAuthor);

    addMapElement (*root, "MidiControlMap", values.loadMidiMapAtStart, values.midiMapFile);
    addMapElement (*root, "HostParametersMap", values.loadHostMapAtStart, values.hostMapFile);

    writeEditorSettings (*root, values.keyboardVisible);
    return root;
}

void UserSettingsXml::apply (const juce::XmlElement& settings, ParameterManager& parameters, Values& values)
{
    // A tag that matches no branch is skipped, and sections may come in any order. A section that
    // occurs twice is applied twice, in file order.
    for (auto* child : settings.getChildIterator())
    {
        if (XmlHelpers::hasTagName (*child, "Synthesis"))
        {
            if (auto* quality = XmlHelpers::getChildByName (*child, "SoundQuality"))
                setFromValue (*quality, parameters, soundQualityParameter);
            if (auto* retrigger = XmlHelpers::getChildByName (*child, "RetriggerMode"))
                setFromValue (*retrigger, parameters, retriggerModeParameter);
        }
        else if (XmlHelpers::hasTagName (*child, "MidiChannels"))
        {
            // By position, whatever the children are called.
            int position = 0;
            for (auto* layer : child->getChildIterator())
            {
                // Text between elements must not use up a position, or the layers after it would
                // move by one.
                if (layer->isTextElement())
                    continue;
                // Surplus children are ignored; going on would write into parameters beyond the
                // channel group.
                if (position >= numLayers)
                    break;
                setFromValue (*layer, parameters, firstMidiChannelParameter + position++);
            }
        }
        else if (XmlHelpers::hasTagName (*child, "AudioOutputs"))
        {
            int position = 0;
            for (auto* output : child->getChildIterator())
            {
                if (output->isTextElement())
                    continue;
                // The tags are not looked at here either. The child at position numLayers is the
                // first effect and goes to firstFxOutputParameter + 0, the next one to
                // firstFxOutputParameter + 1.
                if (position < numLayers)
                    setFromValue (*output, parameters, firstLayerOutputParameter + position);
                else if (position < numLayers + numSendEffects)
                    setFromValue (*output, parameters, firstFxOutputParameter + position - numLayers);
                else
                    break;
                ++position;
            }
        }
        else if (XmlHelpers::hasTagName (*child, "Presets"))
        {
            if (auto* author = XmlHelpers::getChildByName (*child, "Author"))
                values.presetAuthor = XmlHelpers::getAttribute (*author, "name");
        }
        else if (XmlHelpers::hasTagName (*child, "MidiControlMap"))
        {
            readMapElement (*child, values.loadMidiMapAtStart, values.midiMapFile);
        }
        else if (XmlHelpers::hasTagName (*child, "HostParametersMap"))
        {
            readMapElement (*child, values.loadHostMapAtStart, values.hostMapFile);
        }
        else if (XmlHelpers::hasTagName (*child, "Editor"))
        {
            readEditorSettings (*child, values.keyboardVisible);
        }
    }
}

void UserSettingsXml::writeEditorSettings (juce::XmlElement& parent, bool keyboardVisible)
{
    auto* editor = parent.createNewChildElement ("Editor");
    editor->createNewChildElement ("Keyboard")->setAttribute ("visible", yesNo (keyboardVisible));
}

void UserSettingsXml::readEditorSettings (const juce::XmlElement& editor, bool& keyboardVisible)
{
    // Checked here as well as in apply, since this method is public and may be given some other
    // element.
    if (! XmlHelpers::hasTagName (editor, "Editor"))
        return;
    // Without a Keyboard child the flag keeps what it held.
    if (auto* keyboard = XmlHelpers::getChildByName (editor, "Keyboard"))
        keyboardVisible = XmlHelpers::getBoolAttribute (*keyboard, "visible", false);
}
