#include "presets/FactoryPresetArchive.h"
#include "platform/RegularFile.h"
#include "platform/SafePath.h"
#include "presets/PresetFileName.h"
#include "presets/PresetPaths.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* stagingName = ".factory-presets-unpacking";

constexpr juce::uint32 endSignature = 0x06054b50;
constexpr juce::uint32 directorySignature = 0x02014b50;
constexpr juce::uint32 localSignature = 0x04034b50;
constexpr size_t endSize = 22, directoryHeaderSize = 46, localHeaderSize = 30;

// Little-endian fields at an offset the caller has checked.
juce::uint32 read16 (const juce::uint8* p) noexcept { return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8); }

juce::uint32 read32 (const juce::uint8* p) noexcept { return read16 (p) | (read16 (p + 2) << 16); }

// The real path of an existing folder, empty when it cannot be resolved.
juce::String resolvedFolderPath (const juce::File& folder)
{
    char resolved[PATH_MAX];
    if (::realpath (folder.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::String::fromUTF8 (resolved);
}

bool isPlainFolder (const juce::File& folder)
{
    struct stat info
    {};
    return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
}

// A hidden name, which the naming rule refuses, so a preset never takes it.
juce::File stagingFolderOf (const juce::File& settingsFolder) { return SafePath::child (settingsFolder, stagingName); }

bool existsOnDisk (const juce::File& file)
{
    struct stat info
    {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}
} // namespace

FactoryPresetArchive::FactoryPresetArchive (const juce::File& archive, const juce::StringPairArray& extensions,
                                            const std::function<bool()>& shouldStop, juce::int64 bound)
    : kindExtensions (extensions), unpackBound (juce::jmin (bound, maxUnpackedBytes))
{
    const auto read = RegularFile::read (archive, bytes, maxArchiveBytes, shouldStop);
    if (read != RegularFile::Status::read)
    {
        status = read == RegularFile::Status::missing ? Status::missing : Status::unreadable;
        return;
    }
    status = readDirectory() ? Status::ok : Status::damaged;
    if (status != Status::ok)
        entries.clear();
}

FactoryPresetArchive::~FactoryPresetArchive() = default;

bool FactoryPresetArchive::readDirectory()
{
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const auto size = bytes.getSize();
    if (size < endSize)
        return false;

    // The end record lies in the last 64 KiB (its comment is at most that long).
    size_t end = size - endSize;
    const size_t lowest = size > endSize + 0xffff ? size - endSize - 0xffff : 0;
    while (read32 (data + end) != endSignature)
    {
        if (end == lowest)
            return false;
        --end;
    }

    const auto count = read16 (data + end + 10);
    const auto directorySize = (size_t) read32 (data + end + 12);
    const auto directoryStart = (size_t) read32 (data + end + 16);
    if (count > (juce::uint32) maxEntries || directoryStart > end || directorySize > end - directoryStart)
        return false;

    size_t at = directoryStart;
    const size_t directoryEnd = directoryStart + directorySize;
    entries.reserve (count);
    for (juce::uint32 i = 0; i < count; ++i)
    {
        if (directoryEnd - at < directoryHeaderSize || read32 (data + at) != directorySignature)
            return false;
        const auto* h = data + at;
        const size_t nameLength = read16 (h + 28), extraLength = read16 (h + 30), commentLength = read16 (h + 32);
        if (directoryEnd - at - directoryHeaderSize < nameLength + extraLength + commentLength)
            return false;

        Entry entry;
        const auto* name = reinterpret_cast<const char*> (h + directoryHeaderSize);
        // A name with a zero byte or broken UTF-8 stays empty and is refused.
        if (std::memchr (name, 0, nameLength) == nullptr && juce::CharPointer_UTF8::isValidString (name, (int) nameLength))
            entry.name = juce::String::fromUTF8 (name, (int) nameLength);
        const auto flags = read16 (h + 8);
        entry.encrypted = (flags & 1) != 0;
        entry.method = (int) read16 (h + 10);
        entry.crc = read32 (h + 16);
        entry.compressedSize = read32 (h + 20);
        entry.size = read32 (h + 24);
        entry.headerOffset = read32 (h + 42);
        // Made on a Unix system, with the file type of a link.
        const auto madeOn = read16 (h + 4) >> 8;
        entry.isLink = madeOn == 3 && ((read32 (h + 38) >> 16) & 0170000) == 0120000;
        entries.push_back (entry);
        at += directoryHeaderSize + nameLength + extraLength + commentLength;
    }
    return true;
}

juce::String FactoryPresetArchive::getEntryName (int index) const
{
    return juce::isPositiveAndBelow (index, getNumEntries()) ? entries[(size_t) index].name : juce::String();
}

juce::String FactoryPresetArchive::getDisplayName (const juce::String& entryName)
{
    const int dot = entryName.lastIndexOfChar ('.');
    return dot < 0 ? juce::String() : entryName.substring (0, dot);
}

juce::String FactoryPresetArchive::getSafeRelativePath (const juce::String& entryName) const
{
    // Backslashes separate too, so "Presets\..\x" is seen as the path it is.
    auto parts = juce::StringArray::fromTokens (entryName.replaceCharacter ('\\', '/'), "/", {});
    // A leading "/" gives an empty first part, "a//b" an empty middle one.
    if (parts.size() < 2 || parts.size() > maxPathParts)
        return {};
    for (auto& part : parts)
        if (! PresetFileName::isLegal (part))
            return {};

    // Kind folder names are compared exactly, as the collections name them;
    // the preset's own name follows the rule, not just its file name.
    const auto& folder = parts[0];
    if (! kindExtensions.getAllKeys().contains (folder, false)
        || ! PresetFileName::isLegalFileName (parts[parts.size() - 1], kindExtensions[folder]))
        return {};
    return parts.joinIntoString ("/");
}

juce::File FactoryPresetArchive::prepareTarget (const juce::File& base, const juce::String& relative, Outcome& outcome)
{
    outcome = Outcome::refused;
    // The kind's folder is the user's to place, a link included; below it
    // every folder on the way is entered only when it is a real one, so a
    // link planted there cannot lead the file out. Each name is a plain
    // child, never parsed as a path.
    const auto parts = juce::StringArray::fromTokens (relative, "/", {});
    auto folder = PresetFileName::childOf (base, parts[0]);
    if (folder != juce::File() && ! existsOnDisk (folder) && ! folder.createDirectory().wasOk())
    {
        outcome = Outcome::failed;
        return {};
    }
    const auto kindReal = folder.isDirectory() ? resolvedFolderPath (folder) : juce::String();
    if (kindReal.isEmpty())
        return {};

    for (int i = 1; i < parts.size() - 1; ++i)
    {
        folder = PresetFileName::childOf (folder, parts[i]);
        if (folder == juce::File())
            return {};
        if (! existsOnDisk (folder) && ! folder.createDirectory().wasOk())
        {
            outcome = Outcome::failed;
            return {};
        }
        if (! isPlainFolder (folder))
            return {};
    }

    // Checked once more after resolution: the folder lies inside the kind's.
    const auto folderReal = resolvedFolderPath (folder);
    if (folderReal.isEmpty() || (folderReal != kindReal && ! PresetPaths::liesBelow (folderReal, kindReal)))
        return {};
    const auto target = PresetFileName::childOf (folder, parts[parts.size() - 1]);
    if (target != juce::File())
        outcome = Outcome::installed;
    return target;
}

FactoryPresetArchive::Outcome FactoryPresetArchive::unpackEntry (int index, const juce::File& folder)
{
    if (! juce::isPositiveAndBelow (index, getNumEntries()))
        return Outcome::refused;
    const auto& entry = entries[(size_t) index];
    if (entry.isLink || entry.encrypted)
        return Outcome::refused;
    const auto relative = getSafeRelativePath (entry.name);
    // The reader refuses larger preset files, so more is not a preset, and
    // an empty file is none either.
    if (relative.isEmpty() || entry.size <= 0 || entry.size > RegularFile::maxBytes)
        return Outcome::refused;

    auto outcome = Outcome::refused;
    const auto target = prepareTarget (folder, relative, outcome);
    if (target == juce::File())
        return outcome;
    if (existsOnDisk (target))
        return Outcome::kept;
    // Every entry unpacked counts, the damaged ones too: the bound holds the
    // work as well as the bytes written.
    if (unpackedBytes + entry.size > unpackBound)
        return Outcome::overLimit;
    unpackedBytes += entry.size;

    juce::MemoryBlock data;
    if (! readData (entry, data))
        return Outcome::damaged;
    outcome = writeNewFile (target, data);
    if (outcome == Outcome::installed)
        installed.add (relative);
    return outcome;
}

bool FactoryPresetArchive::readData (const Entry& entry, juce::MemoryBlock& data) const
{
    const auto* archive = static_cast<const juce::uint8*> (bytes.getData());
    const auto total = (juce::int64) bytes.getSize();
    const auto offset = entry.headerOffset;
    if (offset < 0 || total - offset < (juce::int64) localHeaderSize || read32 (archive + offset) != localSignature)
        return false;
    const auto start = offset + (juce::int64) localHeaderSize + read16 (archive + offset + 26) + read16 (archive + offset + 28);
    if (start > total || entry.compressedSize > total - start)
        return false;

    const auto* compressed = archive + start;
    if (entry.method == 0)
    {
        if (entry.compressedSize != entry.size)
            return false;
        data.replaceAll (compressed, (size_t) entry.size);
    }
    else if (entry.method == 8)
    {
        // One byte more than the directory gives: data that goes on is damaged.
        juce::GZIPDecompressorInputStream in (new juce::MemoryInputStream (compressed, (size_t) entry.compressedSize, false),
                                              true, juce::GZIPDecompressorInputStream::deflateFormat);
        data.setSize ((size_t) entry.size + 1);
        int done = 0;
        while (done < (int) data.getSize())
        {
            const int n = in.read (static_cast<char*> (data.getData()) + done, (int) data.getSize() - done);
            if (n <= 0)
                break;
            done += n;
        }
        if (done != (int) entry.size)
            return false;
        data.setSize ((size_t) entry.size);
    }
    else
    {
        return false;
    }
    return crc32 (data.getData(), data.getSize()) == entry.crc;
}

juce::uint32 FactoryPresetArchive::crc32 (const void* data, size_t size) noexcept
{
    static const auto table = [] {
        std::array<juce::uint32, 256> t {};
        for (juce::uint32 i = 0; i < 256; ++i)
        {
            auto c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();

    juce::uint32 crc = 0xffffffffu;
    const auto* p = static_cast<const juce::uint8*> (data);
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

FactoryPresetArchive::Outcome FactoryPresetArchive::writeNewFile (const juce::File& target, const juce::MemoryBlock& data)
{
    // A hidden name without the preset extension: a file left by a crash is
    // never listed as a preset.
    const auto temporary = SafePath::temporaryBeside (target);
    if (temporary == juce::File())
        return Outcome::failed;
    {
        juce::FileOutputStream out (temporary);
        if (! out.openedOk())
            return Outcome::failed;
        if (data.getSize() > 0)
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
    return placeFile (temporary, target);
}

FactoryPresetArchive::Outcome FactoryPresetArchive::placeFile (const juce::File& source, const juce::File& target)
{
    // link() puts the complete file in place only when the name is free, in
    // one step, so a file the user made meanwhile is not replaced either.
    const int linked = ::link (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8());
    const int error = errno;
    if (linked != 0 && error != EEXIST && ! existsOnDisk (target))
    {
        // A file system without hard links: a rename in the same file system.
        if (source.moveFileTo (target))
            return Outcome::installed;
    }
    source.deleteFile();
    if (linked == 0)
        return Outcome::installed;
    return error == EEXIST ? Outcome::kept : Outcome::failed;
}

juce::File FactoryPresetArchive::beginStaging (const juce::File& settingsFolder)
{
    // The settings folder may be a link (the user's choice); the staging
    // folder in it is a real one of the unpack's own.
    discardStaging (settingsFolder);
    const auto staging = stagingFolderOf (settingsFolder);
    if (staging == juce::File() || ! settingsFolder.isDirectory() || ::mkdir (staging.getFullPathName().toRawUTF8(), 0700) != 0
        || ! isPlainFolder (staging))
        return {};
    return staging;
}

void FactoryPresetArchive::discardStaging (const juce::File& settingsFolder)
{
    const auto staging = stagingFolderOf (settingsFolder);
    if (staging == juce::File() || ! existsOnDisk (staging))
        return;
    // A link in its place is removed, never followed.
    if (isPlainFolder (staging))
        staging.deleteRecursively (false);
    else
        staging.deleteFile();
}

int FactoryPresetArchive::finishStaging (const juce::File& settingsFolder)
{
    const auto staging = stagingFolderOf (settingsFolder);
    if (staging == juce::File())
        return installed.size();
    int failed = 0;
    for (const auto& relative : installed)
    {
        auto outcome = Outcome::refused;
        const auto source = SafePath::below (staging, relative);
        const auto target = prepareTarget (settingsFolder, relative, outcome);
        if (target == juce::File() || placeFile (source, target) == Outcome::failed)
            ++failed;
    }
    installed.clear();
    discardStaging (settingsFolder);
    return failed;
}
