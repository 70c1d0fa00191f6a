#pragma once

// The framework asks the X server for the window manager's atoms only if
// they exist, and then uses them anyway: under a server with no window
// manager each use is a BadAtom error, which Xlib's default error handler in
// a host turns into an exit. Before the editor's first window on a connection
// the atoms are created on the framework's own connection, which lives as
// long as its windows, and the framework reads its table of them again.
// Atoms made on a connection that then closes may die with the server's reset
// when no other client is left (an X server run without -noreset).
// Message thread only; does nothing while the framework's table is complete.
namespace WindowManagerAtoms
{
void createOnce();
}
