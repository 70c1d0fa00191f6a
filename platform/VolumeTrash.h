#pragma once

#include <juce_core/juce_core.h>

// The trash of a file system other than the one of the home trash, where the
// freedesktop.org trash rules put it: below the file system's top folder, so
// an item reaches it by a rename and is never copied across file systems.
namespace VolumeTrash
{
// The top folder (mount point) of the file system that holds the folder: the
// highest folder on its resolved path that lies on the same device. File()
// when the folder cannot be resolved.
juce::File topFolderOf (const juce::File& folder);

// The user's trash below a top folder: $topdir/.Trash/$uid when $topdir/.Trash
// is a real folder (no link) with the sticky bit set, else $topdir/.Trash-$uid,
// each made with mode 0700 when missing and taken only when it is a real
// folder of the user's own. File() when neither can be used.
juce::File trashFolderIn (const juce::File& topFolder);
} // namespace VolumeTrash
