#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// The windows of our own that the editor opens outside the host's (a file
// dialog and its questions, a text field lifted out while edited) belong to
// the host's window that holds the editor: each is marked transient for it,
// so a window manager keeps it above that window, carries the plug-in's
// WM_CLASS, and a window that places itself on the screen is centred over the
// editor. Where that host window is not itself transient for another of the
// host's and the host groups its windows, each is a dialog of the host's
// window group instead, above every window of it, the host's main window
// included. The marks are set as the framework maps the window, before a
// window manager reads them.
namespace HostTransientWindows
{
// The editor's window, embedded in the host's: the windows mapped from now
// on belong to it, until another editor is worked in, and carry windowClass
// as their WM_CLASS. Message thread only.
void setOwner (juce::Component& editorWindow, const juce::String& windowClass);

// The host's windows that hold the editor's window, up to the host's
// top-level window: whenever one of them is unmapped or mapped, or the
// top-level one's WM_STATE changes, shownChanged hears, on a later cycle,
// whether the host shows the editor (a host may hide its window, or withdraw
// its top-level one, without closing the editor; an iconified top-level
// window still shows it). Nothing is heard while a window manager has
// unmapped the top-level window but not yet said whether it iconified it;
// where none runs (no client owns the screen's WM_Sn selection), or once it
// ends, nothing will say so, and the unmapped window hides the editor.
void followHostWindows (juce::Component& editorWindow, std::function<void (bool shown)> shownChanged);

void forget (juce::Component& editorWindow);
} // namespace HostTransientWindows
