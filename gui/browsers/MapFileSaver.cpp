/*
 * Asks for a file to save to, settles its extension and hands the result to the writer. The
 * chooser's callback either writes at once or parks the target in pending and asks the user, whose
 * yes arrives in alertWindowResult and writes it. The question and the failure report share one
 * alert slot, so showing either replaces the other.
 */
#include "gui/browsers/MapFileSaver.h"

#include "gui/dialogs/FileChooserLauncher.h"

MapFileSaver::MapFileSaver (juce::Component& o, const juce::String& t, Writer w)
    : owner (o), questionTitle (t), writer (std::move (w))
{}

// The chooser's callback may run after this object is gone; it looks at this flag before it
// touches any member.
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
            return write (target.file, chosen);
        pending = target.file;
        show (Trelvik::AlertWindow::createYesCancelAlert (questionTitle,
                                                          "Do you want to overwrite '" + pending.getFileName() + "' ?", this));
    });
}

void MapFileSaver::write (const juce::File& target, const juce::File& chosen)
{
    // An empty target counts as a failure without calling the writer, and the report then names
    // the file as chosen, because the target has no name to show.
    if (target == juce::File() || ! writer (target))
        show (Trelvik::AlertWindow::createOkAlert (
            questionTitle,
            "The map could not be saved to '" + (target == juce::File() ? chosen : target).getFullPathName() + "'.", this));
}

void MapFileSaver::show (std::unique_ptr<Trelvik::AlertWindow> next)
{
    // The alert replaced here may be the one whose answer is being handled;
    // its button is no longer on the stack then (see AlertWindow::Caller).
    alert = std::move (next);
    owner.addChildComponent (*alert);
    alert->show();
}

void MapFileSaver::alertWindowResult (Trelvik::AlertWindow* a, int result)
{
    // An answer counts only when it comes from the alert now held.
    if (a == alert.get() && result == Trelvik::AlertWindow::yes && pending != juce::File())
        write (pending, pending);
}
