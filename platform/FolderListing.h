#pragma once

#include <juce_core/juce_core.h>

// The entries directly inside one folder, read in one pass of the directory
// stream: the entry type the file system hands out decides, so a folder of
// many thousand files costs no stat per file. Links are followed to what they
// name; FIFOs, devices, sockets and dangling links are left out.
namespace FolderListing
{
struct Entries
{
    juce::StringArray files; // full paths of regular files whose names end with the suffix
    juce::StringArray folders; // full paths of folders
};

// Lists the folder (nothing when it cannot be opened), in directory order;
// "." and ".." are not listed. The suffix is compared with exact letter case.
Entries list (const juce::File& folder, const juce::String& fileSuffix);
} // namespace FolderListing
