#include "engine/VoiceLaneWorkspace.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

VoiceLaneWorkspace::VoiceLaneWorkspace (size_t bytes)
    : memory (::operator new (bytes, std::align_val_t (alignment))), size (bytes)
{}

void VoiceLaneWorkspace::populate() const noexcept
{
    // The whole pages inside the block: the partial ones at its ends are
    // shared with the heap's own data, which keeps them resident.
    const auto page = (uintptr_t)::sysconf (_SC_PAGESIZE);
    const auto begin = ((uintptr_t) memory + page - 1) / page * page;
    const auto end = ((uintptr_t) memory + size) / page * page;
    if (end <= begin)
        return;
    auto* first = reinterpret_cast<void*> (begin);
    if (::madvise (first, end - begin, MADV_POPULATE_WRITE) != 0 && ::mlock (first, end - begin) == 0)
        ::munlock (first, end - begin);
}

VoiceLaneWorkspace::~VoiceLaneWorkspace() { ::operator delete (memory, std::align_val_t (alignment)); }
