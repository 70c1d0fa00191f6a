#pragma once

struct _XDisplay;

// Our connections to the X server (the framework's display, and the second
// one that wakes the message loop) break when the server ends or another
// client closes them. The X library, finding one broken, calls the process's
// I/O error handler, which is the host's and may end the host, then the
// display's exit handler, whose default ends the process. Each of our
// displays gets an exit handler of ours that ends nothing, and is looked at
// before we use it: one whose server hung up is marked broken in the X
// library itself, which then sends and reads nothing more on it and tells no
// handler, and its descriptor goes quiet in the message loop. The host's
// handlers stay as they are.
namespace DisplayLoss
{
// Gives the display our exit handler (once; where the X library has them,
// since 1.7). Message thread only.
void guard (_XDisplay*);

// Whether the display's connection is broken: the first time it is found so
// (the server hung up, or the X library or XCB found it broken) it is marked
// as above; a broken display's output buffer is emptied at every look. A
// null display counts as broken. Message thread only.
bool isLost (_XDisplay*);
} // namespace DisplayLoss
