#include "engine/VoiceLaneWorkspace.h"

#include "dsp/ResidentPages.h"

#include <cstdint>
#include <new>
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
    ResidentPages::populate (reinterpret_cast<void*> (begin), end - begin);
}

VoiceLaneWorkspace::~VoiceLaneWorkspace() { ::operator delete (memory, std::align_val_t (alignment)); }
