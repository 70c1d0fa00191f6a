#pragma once

#include <cstddef>
#include <sys/mman.h>
#include <unistd.h>

// Memory that another thread brings into use before the audio thread writes
// it: its pages made resident and writable on the calling thread, so that
// the audio thread's first writes take no fault.
namespace ResidentPages
{
// The whole pages of [first, first + bytes), first on a page's start: the
// kernel supplies them now, and each is then written once through this
// mapping. Under a hypervisor that keeps page tables of its own, the first
// write through a mapping traps to it even on a resident page (0.1 ms and
// more a page, on the audio thread each time a delay line's write position
// entered a new one). The write puts back what the page's first word holds,
// atomically, so that a thread writing that word meanwhile keeps its value;
// the thread sanitizer is not told of it, as it would call it a race.
__attribute__ ((no_sanitize ("thread"))) inline void populate (void* first, size_t bytes) noexcept
{
    if (::madvise (first, bytes, MADV_POPULATE_WRITE) != 0 && ::mlock (first, bytes) == 0)
        ::munlock (first, bytes); // locking a writable private mapping faults its pages in for writing
    const auto page = (size_t)::sysconf (_SC_PAGESIZE);
    for (size_t offset = 0; offset < bytes; offset += page)
        __atomic_fetch_add (reinterpret_cast<unsigned*> (static_cast<char*> (first) + offset), 0u, __ATOMIC_RELAXED);
}
} // namespace ResidentPages
