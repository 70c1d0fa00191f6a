#pragma once

#include "gui/dialogs/FileChooserLauncher.h"
#include <memory>

// The desktop's own file dialog (zenity, or kdialog), run as a child process
// of the host: found on the host's PATH, started only when the user asks for
// a file, given absolute paths so the host's working folder and environment
// stay as they are, and set above the host's window that holds the editor.
// One per editor at a time; it goes, and the child is reaped, with the
// editor that asked for it.
class DesktopFileChooser : public FileChooserLauncher, private juce::DeletedAtShutdown
{
public:
    // Null when neither program is on the PATH.
    static DesktopFileChooser* find();

    ~DesktopFileChooser() override;
    void launch (const Request& request, Callback callback) override;

    // The dialogs running now (for the tests of a host's children).
    int getNumRunning() const noexcept { return running.size(); }

private:
    explicit DesktopFileChooser (juce::File program);

    struct Running;
    void finished (Running*);

    const juce::File program;
    juce::OwnedArray<Running> running;
    static inline DesktopFileChooser* instance = nullptr;
};
