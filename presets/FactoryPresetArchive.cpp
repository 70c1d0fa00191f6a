#include "presets/FactoryPresetArchive.h"
#include "platform/RegularFile.h"
#include "presets/PresetFileName.h"

#include <cerrno>
#include <unistd.h>

FactoryPresetArchive::FactoryPresetArchive (const juce::File& archive, const juce::StringPairArray& extensions)
    : kindExtensions (extensions)
{
    if (archive.existsAsFile())
        zip = std::make_unique<juce::ZipFile> (archive);
}

FactoryPresetArchive::~FactoryPresetArchive() = default;

int FactoryPresetArchive::getNumEntries() const
{
    return zip != nullptr ? zip->getNumEntries() : 0;
}

juce::String FactoryPresetArchive::getEntryName (int index) const
{
    if (zip == nullptr)
        return {};
    if (const auto* entry = zip->getEntry (index))
        return entry->filename;
    return {};
}

juce::String FactoryPresetArchive::getDisplayName (const juce::String& entryName)
{
    const int dot = entryName.lastIndexOfChar ('.');
    return dot < 0 ? juce::String() : entryName.substring (0, dot);
}

juce::String FactoryPresetArchive::getSafeRelativePath (const juce::String& entryName) const
{
    auto parts = juce::StringArray::fromTokens (entryName.replaceCharacter ('\\', '/'), "/", {});
    // A leading "/" gives an empty first part, "a//b" an empty middle one.
    if (parts.size() < 2)
        return {};
    for (auto& part : parts)
        if (! PresetFileName::isLegal (part))
            return {};

    // Kind folder names are compared exactly, as the collections name them.
    const auto& folder = parts[0];
    if (! kindExtensions.getAllKeys().contains (folder, false))
        return {};
    const auto extension = kindExtensions[folder];
    const auto& name = parts[parts.size() - 1];
    if (! name.endsWith (extension) || name.length() <= extension.length())
        return {};
    return parts.joinIntoString ("/");
}

FactoryPresetArchive::Outcome FactoryPresetArchive::unpackEntry (int index, const juce::File& settingsFolder)
{
    const auto* entry = zip != nullptr ? zip->getEntry (index) : nullptr;
    if (entry == nullptr || entry->isSymbolicLink)
        return Outcome::refused;
    const auto relative = getSafeRelativePath (entry->filename);
    if (relative.isEmpty())
        return Outcome::refused;

    // Every folder on the way is entered only when it is a real folder, so
    // a link planted below the settings folder cannot lead the file out.
    const auto parts = juce::StringArray::fromTokens (relative, "/", {});
    auto folder = settingsFolder;
    for (int i = 0; i < parts.size() - 1; ++i)
    {
        folder = PresetFileName::childOf (folder, parts[i]);
        if (folder == juce::File() || folder.isSymbolicLink())
            return Outcome::refused;
        if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
            return Outcome::failed;
    }
    const auto target = PresetFileName::childOf (folder, parts[parts.size() - 1]);
    if (target == juce::File())
        return Outcome::refused;
    if (target.exists() || target.isSymbolicLink())
        return Outcome::kept;

    // The reader refuses larger preset files, so more is not a preset.
    std::unique_ptr<juce::InputStream> in (zip->createStreamForEntry (index));
    if (in == nullptr)
        return Outcome::failed;
    juce::MemoryBlock data;
    if (in->readIntoMemoryBlock (data, RegularFile::maxBytes + 1) > (size_t) RegularFile::maxBytes)
        return Outcome::refused;
    return writeNewFile (target, data);
}

FactoryPresetArchive::Outcome FactoryPresetArchive::writeNewFile (const juce::File& target, const juce::MemoryBlock& data)
{
    // A hidden name without the preset extension: a file left by a crash is
    // never listed as a preset.
    const auto temporary = target.getParentDirectory().getNonexistentChildFile ("." + target.getFileName() + ".unpacking",
                                                                                ".tmp", false);
    {
        juce::FileOutputStream out (temporary);
        if (! out.openedOk())
            return Outcome::failed;
        out.write (data.getData(), data.getSize());
        out.flush();
        if (out.getStatus().failed())
        {
            temporary.deleteFile();
            return Outcome::failed;
        }
    }
    if (temporary.getSize() != (juce::int64) data.getSize())
    {
        temporary.deleteFile();
        return Outcome::failed;
    }

    // link() puts the complete file in place only when the name is free, in
    // one step, so a file the user made meanwhile is not replaced either.
    const int linked = ::link (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8());
    const int error = errno;
    if (linked != 0 && error != EEXIST && ! target.exists() && ! target.isSymbolicLink())
    {
        // A file system without hard links: a rename in the same folder.
        if (temporary.moveFileTo (target))
            return Outcome::installed;
    }
    temporary.deleteFile();
    if (linked == 0)
        return Outcome::installed;
    return error == EEXIST ? Outcome::kept : Outcome::failed;
}
