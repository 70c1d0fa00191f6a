#pragma once

#include "gui/dialogs/FileChooserLauncher.h"
#include <memory>
#include <sys/types.h>
#include <vector>

// The desktop's own file dialog (zenity, or kdialog), run as a child process
// of the host: found on the host's PATH, started only when the user asks for
// a file, given absolute paths so the host's working folder and environment
// stay as they are, none of the host's open files, and set above the host's
// windows (HostWindowTies). One per editor at a time; it goes, and the child
// is reaped, with the editor that asked for it. The message thread never
// waits for a dialog: its answer and its end are events of the host's loop.
class DesktopFileChooser : public FileChooserLauncher, private juce::DeletedAtShutdown, private juce::Timer
{
public:
    // Null when neither program is on the PATH.
    static DesktopFileChooser* find();

    ~DesktopFileChooser() override;
    void launch (const Request& request, Callback callback) override;

    // The dialogs running now, and the ended ones whose process is not yet
    // reaped (for the tests of a host's children).
    int getNumRunning() const noexcept { return running.size(); }
    int getNumUnreaped() const noexcept { return (int) unreaped.size(); }

private:
    explicit DesktopFileChooser (juce::File program);

    struct Running;
    void start (const Request& request, Callback callback, juce::Component* editor);
    Running* runningWith (juce::uint64 serial) const;
    void finished (juce::uint64 serial);
    void letGo (pid_t pid);
    void timerCallback() override;

    const juce::File program;
    juce::OwnedArray<Running> running;
    std::vector<pid_t> unreaped;
    juce::uint64 lastSerial = 0;
    static inline DesktopFileChooser* instance = nullptr;
};
