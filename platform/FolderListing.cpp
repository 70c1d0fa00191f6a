#include "platform/FolderListing.h"
#include "platform/SafePath.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FolderListing
{
namespace
{
enum class Kind
{
    file,
    folder,
    other
};

Kind kindOf (mode_t mode) noexcept { return S_ISREG (mode) ? Kind::file : S_ISDIR (mode) ? Kind::folder : Kind::other; }

// The entry's type as the directory stream tells it; where it does not (some
// file systems) or the entry is a link, asked of the entry or its target.
Kind kindOf (int folderFd, const dirent& entry) noexcept
{
    struct stat info
    {};
    switch (entry.d_type)
    {
        case DT_REG: return Kind::file;
        case DT_DIR: return Kind::folder;
        case DT_LNK: break;
        case DT_UNKNOWN:
            if (::fstatat (folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                return Kind::other;
            if (! S_ISLNK (info.st_mode))
                return kindOf (info.st_mode);
            break;
        default: return Kind::other;
    }
    return ::fstatat (folderFd, entry.d_name, &info, 0) == 0 ? kindOf (info.st_mode) : Kind::other;
}

bool endsWith (const char* name, size_t length, const char* suffix, size_t suffixLength) noexcept
{
    return length >= suffixLength && std::memcmp (name + length - suffixLength, suffix, suffixLength) == 0;
}
} // namespace

Entries list (const juce::File& folder, const juce::String& fileSuffix)
{
    Entries entries;
    const auto folderPath = folder.getFullPathName();
    if (! folderPath.startsWithChar ('/'))
        return entries;

    const int fd = ::open (folderPath.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return entries;
    DIR* stream = ::fdopendir (fd);
    if (stream == nullptr)
    {
        ::close (fd);
        return entries;
    }

    const char* suffix = fileSuffix.toRawUTF8();
    const auto suffixLength = std::strlen (suffix);

    while (const dirent* entry = ::readdir (stream))
    {
        const char* name = entry->d_name;
        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0)
            continue;
        const auto length = std::strlen (name);
        // A name that is not UTF-8 has no spelling the framework would open
        // again: such an entry is left out rather than listed under a guess.
        if (! juce::CharPointer_UTF8::isValidString (name, (int) length))
            continue;

        // Files of another kind are never asked about, links to them included.
        const bool wanted = endsWith (name, length, suffix, suffixLength);
        if (! wanted && entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;

        switch (kindOf (fd, *entry))
        {
            case Kind::file:
                if (wanted)
                    entries.files.add (SafePath::child (folder, juce::String::fromUTF8 (name, (int) length)).getFullPathName());
                break;
            case Kind::folder:
                entries.folders.add (SafePath::child (folder, juce::String::fromUTF8 (name, (int) length)).getFullPathName());
                break;
            case Kind::other: break;
        }
    }
    ::closedir (stream);
    return entries;
}
} // namespace FolderListing
