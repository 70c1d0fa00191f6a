#include "platform/DesktopTrash.h"
#include "platform/XdgFolders.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int maxNameAttempts = 10000;

bool makeFolder (const juce::File& f)
{
    // The trash holds what the user deleted: readable by the user alone.
    if (::mkdir (f.getFullPathName().toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return false;
    return f.isDirectory();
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

// Moves without replacing anything that took the name meanwhile.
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
    return ::lstat (f.getFullPathName().toRawUTF8(), &st) == 0;
}
} // namespace

DesktopTrash::DesktopTrash() : folder (XdgFolders::getDataHome().getChildFile ("Trash")) {}

DesktopTrash::DesktopTrash (const juce::File& trashFolder) : folder (trashFolder) {}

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

bool DesktopTrash::makeFolders() const
{
    if (! folder.getParentDirectory().isDirectory() && ! folder.getParentDirectory().createDirectory().wasOk())
        return false;
    return makeFolder (folder) && makeFolder (folder.getChildFile ("files")) && makeFolder (folder.getChildFile ("info"));
}

juce::String DesktopTrash::reserveName (const juce::File& item) const
{
    const auto name = item.getFileName();
    const auto stem = item.getFileNameWithoutExtension();
    const bool splitExtension = ! item.isDirectory() && stem.isNotEmpty() && item.getFileExtension().isNotEmpty();
    const auto info = folder.getChildFile ("info");
    const auto files = folder.getChildFile ("files");

    for (int n = 1; n <= maxNameAttempts; ++n)
    {
        const auto candidate = n == 1           ? name
                               : splitExtension ? stem + " " + juce::String (n) + item.getFileExtension()
                                                : name + " " + juce::String (n);
        const auto record = info.getChildFile (candidate + ".trashinfo");
        const int fd = ::open (record.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return {};
        }
        ::close (fd);
        if (! existsOrIsLink (files.getChildFile (candidate)))
            return candidate;
        // A file without its record: the name is taken all the same.
        ::unlink (record.getFullPathName().toRawUTF8());
    }
    return {};
}

bool DesktopTrash::moveToTrash (const juce::File& item) const
{
    if (! existsOrIsLink (item))
        return true;
    if (! makeFolders())
        return false;

    const auto name = reserveName (item);
    if (name.isEmpty())
        return false;

    const auto record = folder.getChildFile ("info").getChildFile (name + ".trashinfo");
    const auto recordPath = record.getFullPathName().toRawUTF8();
    const int fd = ::open (recordPath, O_WRONLY | O_TRUNC | O_CLOEXEC);
    const bool written = fd >= 0 && writeAll (fd, createInfo (item.getFullPathName(), juce::Time::getCurrentTime()));
    if (fd >= 0)
        ::close (fd);

    // Without its record the desktop could not put the item back.
    if (! written || ! moveWithoutReplacing (item, folder.getChildFile ("files").getChildFile (name)))
    {
        ::unlink (recordPath);
        return false;
    }
    return true;
}
