#pragma once

// The modifier keys held, as each key event to a window of ours tells them.
// The framework follows them by their own key events only, so one let go
// while another window had the keyboard (a Ctrl-click whose Ctrl comes up
// before the window it opens takes the focus, a switch of desktops) stays
// held for it until the pointer next moves over us: typed letters become
// shortcuts and Escape is not Escape. Every key event carries the state the
// server knows, which is set before the framework reads the key.
namespace KeyEventModifiers
{
// Watches the framework's events for it. Message thread only; again after
// the framework loads the X library anew.
void installInFramework();
} // namespace KeyEventModifiers
