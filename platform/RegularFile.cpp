#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile
{
Status read (const juce::File& file, juce::MemoryBlock& destination, juce::int64 limit, const std::function<bool()>& shouldStop)
{
    destination.reset();
    if (! file.getFullPathName().startsWithChar ('/'))
        return Status::missing;

    // Non-blocking, so that opening a FIFO without a writer returns at once;
    // the type check below then refuses it.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return (errno == ENOENT || errno == ENOTDIR) ? Status::missing : Status::refused;

    struct stat info
    {};
    auto status = Status::refused;

    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size >= 0 && info.st_size <= limit)
    {
        // The file may grow while it is read: one byte more than it claimed
        // means it is not the file that was checked, and it is refused.
        const auto expected = (size_t) info.st_size;
        destination.setSize (expected + 1, false);
        auto* bytes = static_cast<char*> (destination.getData());
        size_t done = 0;
        bool failed = false;

        const size_t piece = shouldStop ? (size_t) 1 << 20 : expected + 1;
        while (done < expected + 1)
        {
            if (shouldStop && shouldStop())
            {
                failed = true;
                break;
            }
            const auto n = ::read (fd, bytes + done, juce::jmin (piece, expected + 1 - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                failed = true;
            if (n <= 0)
                break;
            done += (size_t) n;
        }

        if (! failed && done == expected)
        {
            destination.setSize (expected, false);
            status = Status::read;
        }
    }

    ::close (fd);
    if (status != Status::read)
        destination.reset();
    return status;
}
} // namespace RegularFile
