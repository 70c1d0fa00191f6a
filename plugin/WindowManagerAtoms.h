#pragma once

// The framework asks the X server for the window manager's atoms only if
// they exist, and then uses them anyway: under a server with no window
// manager each use is a BadAtom error, which Xlib's default error handler in
// a host turns into an exit. Creating the atoms before the framework opens
// its display gives every use a valid atom; atoms are never freed by the
// server, so this is done once per process.
namespace WindowManagerAtoms
{
void createOnce();
}
