#include "plugin/ExitHook.h"
#include <atomic>
#include <dlfcn.h>

namespace
{
std::atomic<void (*)()> installed { nullptr };
std::atomic<bool> begun { false };

void runHook (void*)
{
    begun = true;
    if (auto* hook = installed.load())
        hook();
}

using Registration = int (*) (void (*) (void*), void*, void*);
} // namespace

void ExitHook::set (void (*hook)()) { installed = hook; }

bool ExitHook::hasBegun() { return begun.load(); }

// Every static object of this module registers its destructor through here:
// the module exports only its entry point, so its own code alone binds to
// this definition, and the next one, the C library's, does the registering.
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
