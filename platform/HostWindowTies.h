#pragma once

// What the VST wrapper, which knows the host's windows, tells the editor's
// dialogs that run as processes of their own (the desktop's file dialog):
// which host window an editor lies in, and how a dialog's window stays above
// it. The wrapper puts one in place once an editor is worked in; without one
// (outside a host) a dialog is tied to nothing. Windows are X window ids;
// message thread only.
class HostWindowTies
{
public:
    virtual ~HostWindowTies() = default;

    // The host's top-level window that holds the editor's X window; 0 when none is known.
    virtual unsigned long hostWindowOf (unsigned long editorWindow) = 0;

    // Marks the shown top-level window of that process, once it has one, to
    // stay above the host's window and the host's windows that a user clicks
    // beside it, and brings it to the front when asked; whether it found one.
    virtual bool tie (int pid, unsigned long hostWindow, bool raise) = 0;

    static HostWindowTies* get() noexcept { return current; }
    static void set (HostWindowTies* ties) noexcept { current = ties; }

private:
    static inline HostWindowTies* current = nullptr;
};
