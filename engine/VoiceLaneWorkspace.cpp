#include "engine/VoiceLaneWorkspace.h"

#include <new>

VoiceLaneWorkspace::VoiceLaneWorkspace (size_t bytes) : memory (::operator new (bytes, std::align_val_t (alignment))) {}

VoiceLaneWorkspace::~VoiceLaneWorkspace() { ::operator delete (memory, std::align_val_t (alignment)); }
