#pragma once

#include <juce_core/juce_core.h>
#include <functional>

// Reading a whole file that a user or another program may have put anywhere:
// only a regular file below a size bound is read, and the checks are made on
// the opened file before any byte is read, so a FIFO, a device or a huge file
// is refused at once instead of blocking or filling memory.
namespace RegularFile
{
enum class Status
{
    read, // the whole file is in the block
    missing, // nothing exists at the path (or a folder on the way is missing)
    refused // it exists but is no regular file, is too big or could not be read
};

// Bigger than anything the plug-in writes by a wide margin.
constexpr juce::int64 maxBytes = 16 * 1024 * 1024;

// With shouldStop, the file is read in pieces and the read given up (refused)
// as soon as it answers true, so a thread asked to end is not held up.
Status read (const juce::File& file, juce::MemoryBlock& destination, juce::int64 limit = maxBytes,
             const std::function<bool()>& shouldStop = {});
} // namespace RegularFile
