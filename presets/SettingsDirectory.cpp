/*
 * Locates the plug-in's folder, maps keys to folders and reads and writes the settings file.
 * readUserSettings leaves behind two things that writeUserSettings depends on: whether the file
 * was refused, and a copy of the root last read. A read therefore belongs before a write, or
 * nothing of an existing file is carried over.
 */
#include "presets/SettingsDirectory.h"
#include "presets/PresetKindTable.h"
#include "parameters/XmlFileWriter.h"
#include "parameters/XmlHelpers.h"
#include "platform/SafePath.h"
#include "platform/XdgFolders.h"
#include "platform/XmlReader.h"

SettingsDirectory::SettingsDirectory (const juce::String& name) : pluginName (name) {}

juce::File SettingsDirectory::getFolder() const
{
    return SafePath::child (SafePath::child (XdgFolders::getConfigHome(), "Trelvik"), pluginName);
}

bool SettingsDirectory::registerDirectory (const juce::String& key, const juce::File& folder)
{
    if (namedDirectories.count (key) != 0)
        return false;
    namedDirectories[key] = folder;
    if (! folder.isDirectory())
        folder.createDirectory();
    return true;
}

juce::File SettingsDirectory::getDirectory (const juce::String& key) const
{
    const auto found = namedDirectories.find (key);
    return found != namedDirectories.end() ? found->second : juce::File();
}

void SettingsDirectory::registerPresetDirectories()
{
    // A key registered earlier keeps its folder, so a caller wanting a different one must register
    // it before this call.
    const auto folder = getFolder();
    for (const auto& kind : presetKindTable)
        registerDirectory (kind.folderKey, SafePath::child (folder, kind.name));
}

juce::File SettingsDirectory::getUserSettingsFile() const { return SafePath::child (getFolder(), pluginName + ".ini"); }

std::unique_ptr<juce::XmlElement> SettingsDirectory::readUserSettings()
{
    RegularFile::Status status;
    auto root = XmlReader::parseFile (getUserSettingsFile(), status);
    settingsUnreadable = status == RegularFile::Status::refused;
    // A deep copy, because the caller owns root and may change or delete it.
    lastReadSettings = root != nullptr ? std::make_unique<juce::XmlElement> (*root) : nullptr;
    return root;
}

bool SettingsDirectory::writeUserSettings (const juce::XmlElement& settings) const
{
    const auto file = getUserSettingsFile();
    // createDirectory also succeeds when the folder already exists.
    if (! file.getParentDirectory().createDirectory().wasOk() || file.isDirectory())
        return false;

    if (settingsUnreadable)
        return false;
    if (lastReadSettings == nullptr)
        return writeXmlFile (settings, file);

    // What another version of the plug-in or the user added stays in the file.
    juce::XmlElement merged (settings);
    // Only whole top-level elements are carried over. If the old root holds Synthesis and Extra
    // and the new one only Synthesis, Extra is appended and the old Synthesis is dropped with
    // everything in it.
    for (auto* old : lastReadSettings->getChildIterator())
        if (! old->isTextElement() && XmlHelpers::getChildByName (settings, old->getTagName()) == nullptr)
            merged.addChildElement (new juce::XmlElement (*old));

    // XmlElement::writeTo would report a write cut short by a full disk as a
    // success and put the truncated file in place of the old one.
    return writeXmlFile (merged, file);
}
