#pragma once

#include <juce_core/juce_core.h>
#include <map>
#include <memory>

// The plug-in's per-user folder ($XDG_CONFIG_HOME / "Trelvik" / plug-in
// name), the folders registered in it under a key, and the user settings
// file "<plug-in name>.ini" inside it.
class SettingsDirectory
{
public:
    explicit SettingsDirectory (const juce::String& pluginName);

    const juce::String& getPluginName() const noexcept { return pluginName; }

    // The settings folder; this call creates nothing.
    juce::File getFolder() const;

    // False, and nothing changes, when the key is taken (the first folder
    // stays). Otherwise remembers the folder and creates it when missing (a
    // folder that cannot be created is not reported: the key stays registered).
    bool registerDirectory (const juce::String& key, const juce::File& folder);
    // The folder of the key; an empty path for a key never registered.
    juce::File getDirectory (const juce::String& key) const;

    // Registers the five preset folders inside the settings folder:
    // presetDirectory "Presets", timbreDirectory "Timbres", arpeDirectory
    // "Arpe", reverbDirectory "Reverb", delayDirectory "Delay".
    void registerPresetDirectories();

    juce::File getUserSettingsFile() const;
    // The root element of the settings file; null when it is missing or does
    // not parse. The root's tag and application are not checked.
    std::unique_ptr<juce::XmlElement> readUserSettings();
    // Writes the element (UTF-8, lines wrapped at 60) through a temporary file
    // that then replaces the old one (or the file a link points to), creating
    // the settings folder when needed. Top-level elements of the file last
    // read that the new element lacks are kept. Refused, the file untouched,
    // after a read that found a file it could not read or parse: the user's
    // settings must not be replaced by defaults. False when nothing was written.
    bool writeUserSettings (const juce::XmlElement& settings) const;

private:
    const juce::String pluginName;
    std::map<juce::String, juce::File> namedDirectories;
    bool settingsUnreadable = false;
    std::unique_ptr<juce::XmlElement> lastReadSettings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsDirectory)
};
