#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <vector>

// The factory preset archive and the unpacking of its entries. An entry is
// written only when it is a preset file of one of the kinds, below that
// kind's folder ("Presets/Bass/Fat.vkprst"), each part of its path and the
// preset's name a legal name (PresetFileName): other paths, links and other
// files are refused, folders reached through a link below the kind's folder
// are not entered, a file that exists (the user's own) is never replaced,
// and a file arrives only when its data was read whole and matches the size
// and checksum the archive gives for it.
// The archive is read from a regular file of bounded size, and one unpack
// produces at most maxUnpackedBytes from at most maxEntries entries.
class FactoryPresetArchive
{
public:
    static constexpr const char* fileName = "Morvanta Factory Presets v1.0.zip";

    // The factory set is a few hundred small files (well under 1 MiB
    // unpacked); these bounds leave it room to grow many times over.
    static constexpr juce::int64 maxArchiveBytes = 16 * 1024 * 1024;
    static constexpr juce::int64 maxUnpackedBytes = 64 * 1024 * 1024;
    static constexpr int maxEntries = 4096;
    // The kind folder, up to eight folders below it, and the file.
    static constexpr int maxPathParts = 10;

    enum class Status
    {
        ok,
        missing, // nothing at the path
        unreadable, // no regular file, larger than maxArchiveBytes, unreadable, or the read was stopped
        damaged // no zip archive, a broken directory, or more than maxEntries entries
    };

    enum class Outcome
    {
        installed, // the file was written
        kept, // a file of that name exists already and stays
        refused, // not a preset file of a kind's folder, or a link
        damaged, // its data does not match its size or checksum
        failed, // could not be written
        overLimit // it would take the unpack beyond maxUnpackedBytes
    };

    // Preset folder name -> the extension of its files (".vkprst", ...).
    // shouldStop, when given, is asked while the archive is read; a smaller
    // unpack bound lets tests reach it with small archives.
    FactoryPresetArchive (const juce::File& archive, const juce::StringPairArray& kindExtensions,
                          const std::function<bool()>& shouldStop = {}, juce::int64 unpackBound = maxUnpackedBytes);
    ~FactoryPresetArchive();

    Status getStatus() const noexcept { return status; }
    // 0 unless the status is ok.
    int getNumEntries() const noexcept { return (int) entries.size(); }
    // The stored path of an entry; empty for an index out of range.
    juce::String getEntryName (int index) const;
    // Unpacks the entry below the folder (the settings folder or a staging one).
    Outcome unpackEntry (int index, const juce::File& folder);
    juce::int64 getUnpackedBytes() const noexcept { return unpackedBytes; }

    // A hidden folder beside the preset folders that an unpack fills first,
    // so that an interrupted one leaves the preset folders as they were.
    // Begun afresh (a stale one from a crash is removed); File() on failure.
    static juce::File beginStaging (const juce::File& settingsFolder);
    static void discardStaging (const juce::File& settingsFolder);
    // Moves the files this archive installed into the staging folder to the
    // same places below the settings folder (files there stay), then removes
    // the staging folder. Returns the number of files that could not be moved.
    int finishStaging (const juce::File& settingsFolder);

    // The entry name cut before its last ".", empty when it has none: what
    // the installation window shows while the entry is unpacked.
    static juce::String getDisplayName (const juce::String& entryName);
    // The path below the settings folder an entry may take ("/" separated),
    // or empty text when the name is refused.
    juce::String getSafeRelativePath (const juce::String& entryName) const;

    // CRC-32 as zip archives use it.
    static juce::uint32 crc32 (const void* data, size_t size) noexcept;

private:
    struct Entry
    {
        juce::String name;
        juce::uint32 crc = 0;
        juce::int64 compressedSize = 0, size = 0, headerOffset = 0;
        int method = 0;
        bool isLink = false, encrypted = false;
    };

    bool readDirectory();
    bool readData (const Entry& entry, juce::MemoryBlock& data) const;
    // The file of the relative path below base, its folders made as needed:
    // the kind's folder may be a link, every folder below it is a real one
    // inside it. File() with the outcome set.
    static juce::File prepareTarget (const juce::File& base, const juce::String& relative, Outcome& outcome);
    static Outcome writeNewFile (const juce::File& target, const juce::MemoryBlock& data);
    static Outcome placeFile (const juce::File& source, const juce::File& target);

    juce::StringPairArray kindExtensions;
    juce::MemoryBlock bytes;
    std::vector<Entry> entries;
    Status status = Status::missing;
    juce::int64 unpackedBytes = 0;
    const juce::int64 unpackBound;
    juce::StringArray installed; // relative paths, in the order written

    JUCE_DECLARE_NON_COPYABLE (FactoryPresetArchive)
};
