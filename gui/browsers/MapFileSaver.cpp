#include "gui/browsers/MapFileSaver.h"

#include "gui/dialogs/FileChooserLauncher.h"

MapFileSaver::MapFileSaver (juce::Component& o, const juce::String& t, Writer w)
    : owner (o), questionTitle (t), writer (std::move (w))
{}

MapFileSaver::~MapFileSaver() { *alive = false; }

void MapFileSaver::launch (const juce::String& title, const juce::String& extension, const juce::File& currentMap)
{
    FileChooserLauncher::Request request;
    request.title = title;
    // Its folder, with no name proposed: a name typed in haste replaces no map.
    request.initialFile = currentMap != juce::File() ? currentMap.getParentDirectory() : juce::File();
    request.pattern = "*" + extension;
    request.save = true;
    request.warnAboutOverwriting = true;
    request.owner = &owner;

    std::weak_ptr<bool> weakAlive = alive;
    FileChooserLauncher::get().launch (request, [this, weakAlive, extension] (const juce::File& chosen) {
        const auto stillAlive = weakAlive.lock();
        if (stillAlive == nullptr || ! *stillAlive || chosen == juce::File())
            return;
        const auto target = FileChooserLauncher::withRequiredExtension (chosen, extension);
        if (! target.needsOverwriteQuestion())
        {
            writer (target.file);
            return;
        }
        pending = target.file;
        alert = Trelvik::AlertWindow::createYesCancelAlert (questionTitle,
                                                            "Do you want to overwrite '" + pending.getFileName() + "' ?", this);
        owner.addChildComponent (*alert);
        alert->sendLookAndFeelChange();
        alert->show();
    });
}

void MapFileSaver::alertWindowResult (Trelvik::AlertWindow* a, int result)
{
    if (a == alert.get() && result == Trelvik::AlertWindow::yes && pending != juce::File())
        writer (pending);
}
