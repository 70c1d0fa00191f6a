#include "gui/dialogs/FileChooserLauncher.h"
#include "gui/dialogs/DesktopFileChooser.h"
#include "gui/dialogs/NewFolderQuestion.h"
#include "gui/dialogs/WrappedLabel.h"
#include "platform/SafePath.h"
#include <functional>
#include <memory>
#include <utility>

namespace
{
// Over the editor while its chooser is open: clicks meant for the editor
// bring the chooser to the front instead.
class EditorCover : public juce::Component
{
public:
    explicit EditorCover (juce::Component& dialog) : window (&dialog) { setAlwaysOnTop (true); }

    void parentHierarchyChanged() override { parentSizeChanged(); }
    void parentSizeChanged() override
    {
        if (auto* parent = getParentComponent())
            setBounds (parent->getLocalBounds());
    }
    // A click the chooser keeps from its editor sounds the alert, as any
    // modal window's does, and brings the chooser up where it was lost.
    void mouseDown (const juce::MouseEvent&) override
    {
        getLookAndFeel().playAlertSound();
        if (window != nullptr)
            window->toFront (true);
    }

private:
    juce::Component::SafePointer<juce::Component> window;
};

// The question before a file is overwritten, laid over the chooser's content;
// the file's path, however long, wraps inside it.
class OverwriteQuestion : public juce::Component
{
public:
    OverwriteQuestion()
    {
        addAndMakeVisible (text);
        addAndMakeVisible (overwrite);
        addAndMakeVisible (cancel);
        text.setJustificationType (juce::Justification::centred);
        setInterceptsMouseClicks (true, true);
    }

    void ask (const juce::File& file)
    {
        text.setText ("There's already a file called: " + file.getFullPathName() + "\n\nAre you sure you want to overwrite it?",
                      juce::dontSendNotification);
        setVisible (true);
        toFront (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::AlertWindow::backgroundColourId)); }
    void resized() override
    {
        auto area = getLocalBounds().reduced (20);
        auto buttons = area.removeFromBottom (28).withSizeKeepingCentre (220, 28);
        overwrite.setBounds (buttons.removeFromLeft (100));
        cancel.setBounds (buttons.removeFromRight (100));
        text.setBounds (area);
    }

    WrappedLabel text;
    juce::TextButton overwrite { "Overwrite" }, cancel { "Cancel" };
};

// The framework's chooser window, modal to its own editor only: the
// framework keeps one modal state for the whole process, and brings it to the
// front whenever any window of the process is clicked, which would take every
// other instance's editor in the host, and its keys, with it. The window
// manager's close (its close button, Alt+F4) and Escape, wherever the focus is
// in the window, the file name field included, cancel it, and so does its
// editor closing or being hidden by the host: no window of ours outlives the
// editor that opened it, nor stays on the screen without it.
class ChooserWindow : public juce::FileChooserDialogBox, private juce::KeyListener, private juce::ComponentListener
{
public:
    using Finished = std::function<void (const juce::File& chosen)>;

    ChooserWindow (const FileChooserLauncher::Request& request, juce::FileBrowserComponent& b, Finished f)
        : juce::FileChooserDialogBox (request.title, {}, b, false, b.findColour (juce::AlertWindow::backgroundColourId), nullptr),
          browser (b),
          owner (request.owner),
          warnAboutOverwriting (request.save && request.warnAboutOverwriting),
          finished (std::move (f))
    {
        // The framework put the window on the desktop at its smallest size, and
        // a native title bar would map it so; a window manager may keep the
        // size it was first mapped at. It is mapped once, when launched, sized.
        removeFromDesktop();
        setUsingNativeTitleBar (true);
        centreWithDefaultSize (nullptr);
        ++numOpen;
        listenForKeys (*this);
        // Over the content, not inside it: the window's own overload (debug builds) would refuse it.
        juce::Component::addChildComponent (question);
        question.overwrite.onClick = [this] { finish (true); };
        question.cancel.onClick = [this] { question.setVisible (false); };
        // Added after the window's own buttons took their answers: its Cancel is its own.
        juce::Component::addChildComponent (newFolder);
        newFolder.getNameField().addKeyListener (this);
        newFolder.onMade = [this] (const juce::File&) {
            browser.refresh();
            focusTypedField();
        };
        if (request.owner != nullptr)
            if (auto* editor = request.owner->getTopLevelComponent())
            {
                cover = std::make_unique<EditorCover> (*this);
                editor->addAndMakeVisible (*cover);
            }
        // Hidden with its window too (the wrapper hides it while the host
        // hides its own): the framework tells each component inside.
        if (owner != nullptr && owner->isShowing())
            owner->addComponentListener (this);
    }

    ~ChooserWindow() override
    {
        if (finished)
            --numOpen;
        stopWatchingOwner();
        stopListeningForKeys (*this);
        if (auto* parent = cover != nullptr ? cover->getParentComponent() : nullptr)
            parent->removeChildComponent (cover.get());
    }

    int getDesktopWindowStyleFlags() const override
    {
        return juce::FileChooserDialogBox::getDesktopWindowStyleFlags() | juce::ComponentPeer::windowHasTitleBar
               | juce::ComponentPeer::windowHasCloseButton;
    }

    void userTriedToCloseWindow() override { finish (false); }

    bool hasAnswered() const noexcept { return finished == nullptr; }

    // The keyboard in the file name field, where a name is typed at once.
    // Asked before the window shows, it takes effect only once the window has
    // the X focus: until then the framework hands none to the field.
    void focusFileName()
    {
        for (auto* child : browser.getChildren())
            if (auto* field = dynamic_cast<juce::TextEditor*> (child); field != nullptr && field->isShowing())
                return field->grabKeyboardFocus();
    }

    // The field the user types into now: the New Folder question's while it
    // asks, else the file name's (none while the overwrite question asks).
    void focusTypedField()
    {
        if (newFolder.isVisible())
            newFolder.focusName();
        else if (! question.isVisible())
            focusFileName();
    }

    // The window itself took the keyboard (its focus arrived with nothing
    // inside focused yet, or a click landed on no control): the field has it.
    void focusGained (FocusChangeType) override { focusTypedField(); }

    // Mapped: a window manager may leave the focus where it was (on the
    // host's window, now and then) and stack the window beneath it, so the
    // window asks for the front and the keyboard itself, as a pager would.
    void broughtToFront() override
    {
        if (raising || hasAnswered() || hasKeyboardFocus (true))
            return;
        const juce::ScopedValueSetter<bool> once (raising, true);
        toFront (true);
        focusTypedField();
    }

    static inline int numOpen = 0;

    void resized() override
    {
        juce::FileChooserDialogBox::resized();
        question.setBounds (getLocalBounds());
        newFolder.setBounds (getLocalBounds());
    }

private:
    // The window's own buttons answer here; a text field keeps Escape for
    // itself, so each one's key listener hears it first.
    void listenForKeys (juce::Component& c)
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (&c))
        {
            if (button->getButtonText() == browser.getActionVerb())
                button->onClick = [this] { accept(); };
            else if (button->getButtonText() == "Cancel")
            {
                // Escape is the key listener's, which knows about the question.
                button->clearShortcuts();
                button->onClick = [this] { finish (false); };
            }
            else if (button->getButtonText() == "New Folder")
            {
                // Asked inside this window, not in the framework's window of its own.
                button->onClick = [this] { newFolder.ask (browser.getRoot()); };
            }
        }
        if (&c == this || dynamic_cast<juce::TextEditor*> (&c) != nullptr)
            c.addKeyListener (this);
        for (auto* child : c.getChildren())
            listenForKeys (*child);
    }

    void stopListeningForKeys (juce::Component& c)
    {
        c.removeKeyListener (this);
        for (auto* child : c.getChildren())
            stopListeningForKeys (*child);
    }

    // The editor hidden (with its window, as the host hid its own) or taken
    // out of its window (the host closed it) or deleted: the chooser is
    // cancelled with it.
    void componentVisibilityChanged (juce::Component&) override { cancelUnlessOwnerShows(); }
    void componentParentHierarchyChanged (juce::Component&) override { cancelUnlessOwnerShows(); }
    void componentBeingDeleted (juce::Component&) override { finish (false); }

    void cancelUnlessOwnerShows()
    {
        if (owner == nullptr || ! owner->isShowing())
            finish (false);
    }

    void stopWatchingOwner()
    {
        if (owner != nullptr)
            owner->removeComponentListener (this);
        owner = nullptr;
    }

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        if (key != juce::KeyPress (juce::KeyPress::escapeKey))
            return false;
        if (newFolder.isVisible())
        {
            newFolder.dismiss();
            focusTypedField();
        }
        else if (question.isVisible())
            question.setVisible (false);
        else
            finish (false);
        return true;
    }

    void accept()
    {
        const auto file = browser.getSelectedFile (0);
        if (question.isVisible() || ! warnAboutOverwriting || ! file.exists())
            finish (true);
        else
            question.ask (file);
    }

    void finish (bool chosen)
    {
        if (! finished)
            return;
        const auto file = chosen ? browser.getSelectedFile (0) : juce::File();
        setVisible (false);
        cover.reset();
        stopWatchingOwner();
        newFolder.dismiss();
        --numOpen;
        std::exchange (finished, nullptr) (file);
    }

    juce::FileBrowserComponent& browser;
    juce::Component::SafePointer<juce::Component> owner;
    const bool warnAboutOverwriting;
    Finished finished;
    OverwriteQuestion question;
    NewFolderQuestion newFolder;
    bool raising = false;
    std::unique_ptr<EditorCover> cover;
};

// One open dialog: its filter and browser outlive the window that shows them.
struct OpenChooser
{
    OpenChooser (const FileChooserLauncher::Request& request, ChooserWindow::Finished finished)
        : filter (request.pattern.isEmpty() ? juce::String ("*") : request.pattern, {}, {}),
          browser (juce::FileBrowserComponent::canSelectFiles
                       | (request.save ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode),
                   FileChooserLauncher::startOf (request), &filter, nullptr),
          window (request, browser, std::move (finished))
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
        auto* chooser = active.add (new OpenChooser (request, [callback = std::move (callback)] (const juce::File& chosen) {
            // The window is still on the call stack: it goes on a later cycle.
            juce::MessageManager::callAsync ([] {
                if (instance != nullptr)
                    for (int i = instance->active.size(); --i >= 0;)
                        if (instance->active[i]->window.hasAnswered())
                            instance->active.remove (i);
            });
            if (callback)
                callback (chosen);
        }));
        chooser->window.addToDesktop();
        chooser->window.setVisible (true);
        chooser->window.toFront (true);
        chooser->window.focusFileName();
    }

private:
    SystemFileChooserLauncher() = default;

    static inline SystemFileChooserLauncher* instance = nullptr;
    juce::OwnedArray<OpenChooser> active;
};

FileChooserLauncher* overrideLauncher = nullptr;
} // namespace

bool FileChooserLauncher::isWindowOpen() { return ChooserWindow::numOpen > 0; }

FileChooserLauncher& FileChooserLauncher::get()
{
    if (overrideLauncher != nullptr)
        return *overrideLauncher;
    if (auto* desktop = DesktopFileChooser::find())
        return *desktop;
    return SystemFileChooserLauncher::getInstance();
}

juce::File FileChooserLauncher::startOf (const Request& request)
{
    const auto& start = request.initialFile;
    if (start.isDirectory() || (start != juce::File() && start.getParentDirectory().isDirectory()))
        return start;
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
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
