#pragma once

#include <vector>

struct _XDisplay;

// X requests about a window that may not be ours: the host's windows, the
// focus window, a window manager's frame that is being destroyed. Inside a
// host the X error handler is the host's, and a toolkit's handler may end
// the process on any error it did not expect, so each of these requests
// goes through the XCB connection beneath the display, whose checked
// requests hand an error to the caller: a window that has gone is an
// answer here, never an error in the host.
// Windows, atoms and times are the X library's numbers.
namespace ForeignWindowRequests
{
// Puts the checked forms into the framework's table of X functions, for the
// requests it makes about windows above or outside its own (the focus
// checks' walk up the window tree, the focus itself, reparenting, the answer
// to another client's selection request: a property on its window and the
// event that tells it, a drag and drop's messages and questions to the other
// end, the client messages to the root) and about its own, which another
// client may destroy under it (the property reads, geometry and attributes
// its event handling asks for, the size hints, hints, names and class it
// writes, moving, resizing and restacking, mapping, unmapping, making a
// window inside one and destroying, the events and cursor it selects, the
// selections it owns and asks for, a drag's grab, and its painting: the
// graphics context and the blit, shared or not). Message thread only; again
// after the framework loads the X library anew.
void installInFramework();

// Called with each window of the framework's just before it is mapped (one
// at a time: a later call replaces the earlier).
void setBeforeMap (void (*marker) (_XDisplay*, unsigned long window));

// The window's parent and root; false when the window is gone.
bool queryParent (_XDisplay*, unsigned long, unsigned long& parent, unsigned long& root);

// Whether the window exists and is mapped with all its ancestors.
bool isViewable (_XDisplay*, unsigned long);

// Whether the window exists and is mapped itself, whether or not its
// ancestors are (a window under a window manager's frame being mapped).
bool isMapped (_XDisplay*, unsigned long);

// Selects the window's structure events (its unmapping and mapping), and
// with propertiesToo its property changes, for our connection, as a client
// may on any window; false when the window is gone.
bool selectStructureEvents (_XDisplay*, unsigned long, bool propertiesToo = false);

// Whether the window exists and has the property.
bool hasProperty (_XDisplay*, unsigned long, unsigned long property);

// The window's children, bottom first; false when the window is gone.
bool queryChildren (_XDisplay*, unsigned long, std::vector<unsigned long>& children);

// The 32-bit items of the window's property of that type (none when it has
// none, or another type); false when the window is gone.
bool getLongs (_XDisplay*, unsigned long, unsigned long property, unsigned long type, std::vector<long>& items);

// Replaces the window's property with 32-bit items; false when the window is gone.
bool changeLongs (_XDisplay*, unsigned long, unsigned long property, unsigned long type, const std::vector<long>& items);

// Gives the window the keyboard focus; false when the server refused.
bool setInputFocus (_XDisplay*, unsigned long, int revertTo, unsigned long time);
} // namespace ForeignWindowRequests
