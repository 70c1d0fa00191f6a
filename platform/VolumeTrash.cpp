#include "platform/VolumeTrash.h"
#include "platform/SafePath.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A folder of the user's own that no link leads to: another user of a shared
// file system must not be able to plant the trash somewhere else.
bool isOwnFolder (const juce::File& folder)
{
    struct stat info
    {};
    return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::getuid();
}

juce::File ownFolder (const juce::File& folder)
{
    if (folder == juce::File())
        return {};
    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return {};
    return isOwnFolder (folder) ? folder : juce::File();
}
} // namespace

namespace VolumeTrash
{
juce::File topFolderOf (const juce::File& folder)
{
    char resolved[PATH_MAX];
    struct stat info
    {};
    if (::realpath (folder.getFullPathName().toRawUTF8(), resolved) == nullptr || ::stat (resolved, &info) != 0)
        return {};

    auto top = SafePath::fromText (juce::String::fromUTF8 (resolved));
    for (auto parent = top.getParentDirectory(); parent != top; parent = top.getParentDirectory())
    {
        struct stat above
        {};
        if (::stat (parent.getFullPathName().toRawUTF8(), &above) != 0 || above.st_dev != info.st_dev)
            break;
        top = parent;
    }
    return top;
}

juce::File trashFolderIn (const juce::File& topFolder)
{
    const auto uid = juce::String ((juce::int64)::getuid());
    const auto shared = SafePath::child (topFolder, ".Trash");
    struct stat info
    {};
    // The shared trash is the administrator's to make, never ours.
    if (shared != juce::File() && ::lstat (shared.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode)
        && (info.st_mode & S_ISVTX) != 0)
        if (const auto own = ownFolder (SafePath::child (shared, uid)); own != juce::File())
            return own;
    return ownFolder (SafePath::child (topFolder, ".Trash-" + uid));
}
} // namespace VolumeTrash
