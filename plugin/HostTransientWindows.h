#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The windows of our own that the editor opens outside the host's (a file
// dialog and its questions, a text field lifted out while edited) belong to
// the host's window that holds the editor: each is marked transient for it,
// so a window manager keeps it above that window, carries the plug-in's
// WM_CLASS, and a window that places itself on the screen is centred over the
// editor. The marks are set as the framework maps the window, before a window
// manager reads them.
namespace HostTransientWindows
{
// The editor's window, embedded in the host's: the windows mapped from now
// on belong to it, until another editor is worked in, and carry windowClass
// as their WM_CLASS. Message thread only.
void setOwner (juce::Component& editorWindow, const juce::String& windowClass);
void forget (juce::Component& editorWindow);
} // namespace HostTransientWindows
