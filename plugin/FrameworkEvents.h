#pragma once

struct _XDisplay;
union _XEvent;

// Each X event the framework reads, seen first by the parts of the wrapper
// that follow what the framework does not tell (a host's window mapped, a
// window destroyed from outside, the modifier keys of a key event). One
// reader in the framework's table of X functions serves them all, so no two
// wrappers of it can call each other.
namespace FrameworkEvents
{
using Watcher = void (*) (_XDisplay*, _XEvent&);

// Adds the watcher (once; in the order added) and the reader to the
// framework's table. Message thread only; again after the framework loads
// the X library anew.
void watch (Watcher);
} // namespace FrameworkEvents
