#include "plugin/ExitHook.h"
#include <atomic>
#include <dlfcn.h>

namespace
{
std::atomic<void (*)()> installed { nullptr };

void runHook (void*)
{
    if (auto* hook = installed.load())
        hook();
}

using Registration = int (*) (void (*) (void*), void*, void*);
} // namespace

void ExitHook::set (void (*hook)()) { installed = hook; }

// Every static of this module registers its destructor here (the module
// exports nothing, so only its own code binds to this definition), and the
// C library's registration follows.
extern "C" int __cxa_atexit (void (*destructor) (void*), void* object, void* module) noexcept
{
    static const auto next = reinterpret_cast<Registration> (dlsym (RTLD_NEXT, "__cxa_atexit"));
    if (next == nullptr)
        return -1;
    const int result = next (destructor, object, module);
    if (result == 0 && installed.load() != nullptr)
        next (runHook, nullptr, module);
    return result;
}
