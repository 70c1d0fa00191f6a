#pragma once

// One function of this module that runs when the process exits or the module
// is unloaded, before any static object of the module is destroyed: a host
// may end with instances open, and a thread of ours still running would find
// the objects it uses destroyed under it.
//
// The exit runs what was registered last first, so the hook is registered
// again after every destructor that a static of this module registers. It
// runs once for each, and must bear being run again.
namespace ExitHook
{
void set (void (*hook)());

// Whether the hook has run: from then on the module's threads, wherever they
// are, call nothing that the exit or the unload may have destroyed.
bool hasBegun();
} // namespace ExitHook
