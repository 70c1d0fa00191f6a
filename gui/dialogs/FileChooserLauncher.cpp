#include "gui/dialogs/FileChooserLauncher.h"
#include "platform/SafePath.h"

namespace
{
// The framework's asynchronous choosers, native where the system has one.
// Each chooser lives until its dialog has answered; whatever is still open
// goes when the framework shuts down.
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
        auto* chooser = active.add (new juce::FileChooser (request.title, request.initialFile, request.pattern, true));
        int flags = juce::FileBrowserComponent::canSelectFiles;
        if (request.save)
        {
            flags |= juce::FileBrowserComponent::saveMode;
            if (request.warnAboutOverwriting)
                flags |= juce::FileBrowserComponent::warnAboutOverwriting;
        }
        else
        {
            flags |= juce::FileBrowserComponent::openMode;
        }

        chooser->launchAsync (flags, [this, callback = std::move (callback)] (const juce::FileChooser& fc) {
            const auto result = fc.getResult();
            // The chooser is still on the call stack: it goes on a later cycle.
            const auto* finished = &fc;
            juce::MessageManager::callAsync ([finished] {
                if (instance != nullptr)
                    instance->active.removeObject (finished);
            });
            if (callback)
                callback (result);
        });
    }

private:
    SystemFileChooserLauncher() = default;

    static inline SystemFileChooserLauncher* instance = nullptr;
    juce::OwnedArray<juce::FileChooser> active;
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
