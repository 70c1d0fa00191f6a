#pragma once

#include <juce_core/juce_core.h>
#include <memory>

// The factory preset archive and the unpacking of its entries into the
// settings folder. An entry is written only when it is a preset file of one
// of the kinds, below that kind's folder ("Presets/Bass/Fat.vkprst"): paths
// with "..", absolute paths, links and other files are refused, folders
// reached through a link are not entered, a file that exists (the user's
// own) is never replaced, and every file arrives complete or not at all.
class FactoryPresetArchive
{
public:
    static constexpr const char* fileName = "Morvanta Factory Presets v1.0.zip";

    enum class Outcome
    {
        installed,   // the file was written
        kept,        // a file of that name exists already and stays
        refused,     // not a preset file of a kind's folder, or a link
        failed       // could not be read or written
    };

    // Preset folder name -> the extension of its files (".vkprst", ...).
    explicit FactoryPresetArchive (const juce::File& archive, const juce::StringPairArray& kindExtensions);
    ~FactoryPresetArchive();

    // 0 for a missing file or one that is not a zip archive.
    int getNumEntries() const;
    // The stored path of an entry; empty for an index out of range.
    juce::String getEntryName (int index) const;
    Outcome unpackEntry (int index, const juce::File& settingsFolder);

    // The entry name cut before its last ".", empty when it has none: what
    // the installation window shows while the entry is unpacked.
    static juce::String getDisplayName (const juce::String& entryName);
    // The path below the settings folder an entry may take ("/" separated),
    // or empty text when the name is refused.
    juce::String getSafeRelativePath (const juce::String& entryName) const;

private:
    static Outcome writeNewFile (const juce::File& target, const juce::MemoryBlock& data);

    juce::StringPairArray kindExtensions;
    std::unique_ptr<juce::ZipFile> zip;

    JUCE_DECLARE_NON_COPYABLE (FactoryPresetArchive)
};
