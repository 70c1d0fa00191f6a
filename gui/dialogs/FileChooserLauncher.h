#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// Opens the system's file dialogs without blocking the message thread: a
// plug-in must never stall its host's message loop on a modal dialog. Every
// file dialog of the editor goes through here, so tests can put their own
// chooser in place with a ScopedOverride.
class FileChooserLauncher
{
public:
    struct Request
    {
        juce::String title;
        juce::File initialFile; // a file (named, in its folder) or a folder; see startOf
        juce::String pattern; // empty: all files
        bool save = false;
        bool warnAboutOverwriting = true; // save dialogs only
        // The component whose editor the dialog keeps from clicks while it
        // is open; every other editor in the host stays usable.
        juce::Component* owner = nullptr;
    };

    // Called on the message thread once the dialog closes: the chosen file,
    // or a default File when the user cancelled.
    using Callback = std::function<void (const juce::File& chosen)>;

    virtual ~FileChooserLauncher() = default;
    virtual void launch (const Request& request, Callback callback) = 0;

    // Whether a chooser window of our own is open: it tells the editors'
    // refresh of nothing, which must stay awake to paint it meanwhile.
    static bool isWindowOpen();

    // The launcher in use: the override when one is in place, else the
    // desktop's own dialog when the host's PATH has one, else our window.
    static FileChooserLauncher& get();

    // Where a dialog opens: the request's file or folder where it lies in a
    // folder that exists, else the user's home folder; never the host's
    // working folder, which a dialog given nothing would show.
    static juce::File startOf (const Request& request);

    class ScopedOverride
    {
    public:
        explicit ScopedOverride (FileChooserLauncher& replacement);
        ~ScopedOverride();
        ScopedOverride (const ScopedOverride&) = delete;
        ScopedOverride& operator= (const ScopedOverride&) = delete;

    private:
        FileChooserLauncher* previous;
    };

    // A save dialog's answer completed with the extension the file must carry
    // (any other extension replaced). A changed name was never shown to the
    // dialog, so its own overwrite warning did not cover it: ask before
    // writing when extensionChanged and the file exists. File() when the
    // name with the extension is no name a folder can hold.
    struct SaveTarget
    {
        juce::File file;
        bool extensionChanged = false;

        bool needsOverwriteQuestion() const { return extensionChanged && file.exists(); }
    };
    static SaveTarget withRequiredExtension (const juce::File& chosen, const juce::String& extension);
};
