#include "platform/DesktopTrash.h"
#include "platform/SafePath.h"
#include "platform/VolumeTrash.h"
#include "platform/XdgFolders.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int maxNameAttempts = 10000;
const juce::String recordSuffix (".trashinfo");

bool makeFolder (const juce::File& f)
{
    // The trash holds what the user deleted: readable by the user alone.
    if (f == juce::File() || (::mkdir (f.getFullPathName().toRawUTF8(), 0700) != 0 && errno != EEXIST))
        return false;
    return f.isDirectory();
}

bool makeFolders (const juce::File& trash)
{
    const auto parent = trash.getParentDirectory();
    if (! parent.isDirectory() && ! parent.createDirectory().wasOk())
        return false;
    return makeFolder (trash) && makeFolder (SafePath::child (trash, "files")) && makeFolder (SafePath::child (trash, "info"));
}

bool writeAll (int fd, const juce::String& text)
{
    const char* data = text.toRawUTF8();
    size_t left = text.getNumBytesAsUTF8();
    while (left > 0)
    {
        const auto written = ::write (fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= (size_t) written;
    }
    return true;
}

// Moves without replacing anything that took the name meanwhile; a rename
// only, so an item never leaves its file system as a copy.
bool moveWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto* source = from.getFullPathName().toRawUTF8();
    const auto* target = to.getFullPathName().toRawUTF8();
    if (::renameat2 (AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that flag: the name was reserved just before.
    struct stat st
    {};
    return ::lstat (target, &st) != 0 && errno == ENOENT && ::rename (source, target) == 0;
}

bool existsOrIsLink (const juce::File& f)
{
    struct stat st
    {};
    return f != juce::File() && ::lstat (f.getFullPathName().toRawUTF8(), &st) == 0;
}

// The device of the nearest existing folder on the path: the trash may be
// made only when the first item goes there.
bool deviceOf (juce::File path, dev_t& device)
{
    for (;;)
    {
        struct stat st
        {};
        if (::stat (path.getFullPathName().toRawUTF8(), &st) == 0)
        {
            device = st.st_dev;
            return true;
        }
        const auto parent = path.getParentDirectory();
        if (parent == path)
            return false;
        path = parent;
    }
}

// The n-th name tried for the item in the trash: its own first, then numbered
// before its extension. Cut where the record's name would grow too long.
juce::String candidateName (const juce::File& item, bool isFolder, int n)
{
    const auto name = item.getFileName();
    const auto stem = item.getFileNameWithoutExtension();
    const bool splitExtension = ! isFolder && stem.isNotEmpty() && item.getFileExtension().isNotEmpty();
    const auto extension = splitExtension ? item.getFileExtension() : juce::String();
    const auto number = n == 1 ? juce::String() : " " + juce::String (n);
    const auto tail = number + extension + recordSuffix;
    const auto room = (size_t) SafePath::maxNameBytes - juce::jmin ((size_t) SafePath::maxNameBytes, tail.getNumBytesAsUTF8());
    return SafePath::cutToBytes (splitExtension ? stem : name, room) + number + extension;
}

// Reserves a free name in the trash by creating its empty record; empty text
// when none could be made.
juce::String reserveName (const juce::File& trash, const juce::File& item, bool isFolder)
{
    const auto info = SafePath::child (trash, "info");
    const auto files = SafePath::child (trash, "files");

    for (int n = 1; n <= maxNameAttempts; ++n)
    {
        const auto candidate = candidateName (item, isFolder, n);
        const auto record = SafePath::child (info, candidate + recordSuffix);
        if (record == juce::File())
            return {};
        const int fd = ::open (record.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return {};
        }
        ::close (fd);
        if (! existsOrIsLink (SafePath::child (files, candidate)))
            return candidate;
        // A file without its record: the name is taken all the same.
        ::unlink (record.getFullPathName().toRawUTF8());
    }
    return {};
}
} // namespace

DesktopTrash::DesktopTrash() : folder (SafePath::child (XdgFolders::getDataHome(), "Trash")) {}

DesktopTrash::DesktopTrash (const juce::File& homeTrash) : folder (homeTrash) {}

juce::String DesktopTrash::escapePath (const juce::String& path)
{
    juce::String escaped;
    const auto* bytes = path.toRawUTF8();
    for (size_t i = 0; bytes[i] != 0; ++i)
    {
        const auto c = (unsigned char) bytes[i];
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
                                || c == '_' || c == '~';
        if (unreserved || c == '/')
            escaped << (char) c;
        else
            escaped << '%' << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }
    return escaped;
}

juce::String DesktopTrash::createInfo (const juce::String& path, juce::Time deletionTime)
{
    return "[Trash Info]\nPath=" + escapePath (path) + "\nDeletionDate=" + deletionTime.formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
}

DesktopTrash::Place DesktopTrash::placeFor (const juce::File& item, dev_t itemDevice) const
{
    dev_t homeDevice {};
    if (deviceOf (folder, homeDevice) && homeDevice == itemDevice)
        return { folder, item.getFullPathName() };

    char resolved[PATH_MAX];
    if (::realpath (item.getParentDirectory().getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};
    const auto realFolder = juce::String::fromUTF8 (resolved);
    const auto top = VolumeTrash::topFolderOf (SafePath::fromText (realFolder));
    if (top == juce::File() || ! realFolder.startsWith (top.getFullPathName()))
        return {};

    // Elsewhere the record names the item from the top folder, as the rules
    // ask, so the trash stays good wherever the file system is mounted.
    const auto below = realFolder.substring (top.getFullPathName().length()) + "/" + item.getFileName();
    return { VolumeTrash::trashFolderIn (top), below.trimCharactersAtStart ("/") };
}

bool DesktopTrash::moveToTrash (const juce::File& item) const
{
    struct stat info
    {};
    if (item == juce::File() || ::lstat (item.getFullPathName().toRawUTF8(), &info) != 0)
        return true;
    if (SafePath::child (item.getParentDirectory(), item.getFileName()) == juce::File())
        return false;

    const auto place = placeFor (item, info.st_dev);
    if (place.trash == juce::File() || ! makeFolders (place.trash))
        return false;

    const auto name = reserveName (place.trash, item, S_ISDIR (info.st_mode));
    if (name.isEmpty())
        return false;

    const auto record = SafePath::child (SafePath::child (place.trash, "info"), name + recordSuffix);
    const auto recordPath = record.getFullPathName().toRawUTF8();
    const int fd = ::open (recordPath, O_WRONLY | O_TRUNC | O_CLOEXEC);
    const bool written = fd >= 0 && writeAll (fd, createInfo (place.recordPath, juce::Time::getCurrentTime()));
    if (fd >= 0)
        ::close (fd);

    // Without its record the desktop could not put the item back.
    if (! written || ! moveWithoutReplacing (item, SafePath::child (SafePath::child (place.trash, "files"), name)))
    {
        ::unlink (recordPath);
        return false;
    }
    return true;
}
