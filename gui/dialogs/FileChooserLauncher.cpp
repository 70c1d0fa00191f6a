#include "gui/dialogs/FileChooserLauncher.h"
#include "platform/SafePath.h"
#include <algorithm>
#include <vector>

namespace
{
class ChooserWindow;
// The choosers open now, each with the editor it keeps from clicks and keys.
std::vector<ChooserWindow*> openWindows;

// The framework's chooser window, made modal to its own editor only: the
// framework keeps one modal state for the whole process, which would take
// every other instance's editor in the host, and its keys, with it. The
// window manager's close (its close button, Alt+F4) and Escape, wherever the
// focus is in the window, the file name field included, cancel it.
class ChooserWindow : public juce::FileChooserDialogBox, private juce::KeyListener
{
public:
    ChooserWindow (const FileChooserLauncher::Request& request, juce::FileBrowserComponent& browser)
        : juce::FileChooserDialogBox (request.title, {}, browser, request.save && request.warnAboutOverwriting,
                                      browser.findColour (juce::AlertWindow::backgroundColourId), nullptr),
          blocksAll (request.owner == nullptr),
          editor (request.owner != nullptr ? request.owner->getTopLevelComponent() : nullptr)
    {
        setUsingNativeTitleBar (true);
        addEscapeListeners (browser);
        openWindows.push_back (this);
    }

    ~ChooserWindow() override
    {
        openWindows.erase (std::remove (openWindows.begin(), openWindows.end(), this), openWindows.end());
        removeEscapeListeners (*this);
    }

    int getDesktopWindowStyleFlags() const override
    {
        return juce::FileChooserDialogBox::getDesktopWindowStyleFlags() | juce::ComponentPeer::windowHasTitleBar
               | juce::ComponentPeer::windowHasCloseButton;
    }

    void userTriedToCloseWindow() override { exitModalState (0); }

    // Events go anywhere but into an editor that an open chooser blocks.
    bool canModalEventBeSentToComponent (const juce::Component* target) override
    {
        for (auto* window : openWindows)
        {
            if (window->blocksAll)
                return false;
            auto* blocked = window->editor.getComponent();
            if (blocked != nullptr && (blocked == target || blocked->isParentOf (target)))
                return false;
        }
        return true;
    }

private:
    // A text field keeps Escape for itself: its key listener hears it first.
    void addEscapeListeners (juce::Component& c)
    {
        if (dynamic_cast<juce::TextEditor*> (&c) != nullptr)
            c.addKeyListener (this);
        for (auto* child : c.getChildren())
            addEscapeListeners (*child);
    }

    void removeEscapeListeners (juce::Component& c)
    {
        c.removeKeyListener (this);
        for (auto* child : c.getChildren())
            removeEscapeListeners (*child);
    }

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        if (key != juce::KeyPress (juce::KeyPress::escapeKey))
            return false;
        exitModalState (0);
        return true;
    }

    const bool blocksAll;
    juce::Component::SafePointer<juce::Component> editor;
};

// One open dialog: its filter and browser outlive the window that shows them.
struct OpenChooser
{
    explicit OpenChooser (const FileChooserLauncher::Request& request)
        : filter (request.pattern.isEmpty() ? juce::String ("*") : request.pattern, {}, {}),
          browser (juce::FileBrowserComponent::canSelectFiles
                       | (request.save ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode),
                   request.initialFile, &filter, nullptr),
          window (request, browser)
    {}

    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    ChooserWindow window;
};

// The chooser windows, each alive until its dialog has answered; whatever is
// still open goes when the framework shuts down.
class SystemFileChooserLauncher : public FileChooserLauncher, private juce::DeletedAtShutdown
{
public:
    static SystemFileChooserLauncher& getInstance()
    {
        if (instance == nullptr)
            instance = new SystemFileChooserLauncher();
        return *instance;
    }

    ~SystemFileChooserLauncher() override { instance = nullptr; }

    void launch (const Request& request, Callback callback) override
    {
        auto* chooser = active.add (new OpenChooser (request));
        chooser->window.centreWithDefaultSize (nullptr);
        auto* finished = juce::ModalCallbackFunction::create ([chooser, callback = std::move (callback)] (int result) {
            const auto chosen = result != 0 ? chooser->browser.getSelectedFile (0) : juce::File();
            // The window is still on the call stack: it goes on a later cycle.
            juce::MessageManager::callAsync ([chooser] {
                if (instance != nullptr)
                    instance->active.removeObject (chooser);
            });
            if (callback)
                callback (chosen);
        });
        chooser->window.enterModalState (true, finished, false);
    }

private:
    SystemFileChooserLauncher() = default;

    static inline SystemFileChooserLauncher* instance = nullptr;
    juce::OwnedArray<OpenChooser> active;
};

FileChooserLauncher* overrideLauncher = nullptr;
} // namespace

FileChooserLauncher& FileChooserLauncher::get()
{
    if (overrideLauncher != nullptr)
        return *overrideLauncher;
    return SystemFileChooserLauncher::getInstance();
}

FileChooserLauncher::ScopedOverride::ScopedOverride (FileChooserLauncher& replacement) : previous (overrideLauncher)
{
    overrideLauncher = &replacement;
}

FileChooserLauncher::ScopedOverride::~ScopedOverride() { overrideLauncher = previous; }

FileChooserLauncher::SaveTarget FileChooserLauncher::withRequiredExtension (const juce::File& chosen,
                                                                            const juce::String& extension)
{
    if (chosen == juce::File() || chosen.hasFileExtension (extension))
        return { chosen, false };
    // Joined as text: the typed name may begin with "~" like any other.
    return { SafePath::child (chosen.getParentDirectory(), chosen.getFileNameWithoutExtension() + extension), true };
}
