// Preset stepping and the questions asked before unsaved changes are lost or a
// file is overwritten; every kind of preset goes through these.
#include "gui/editor/BasePluginEditor.h"

#include "gui/dialogs/FileChooserLauncher.h"
#include "platform/SafePath.h"
#include "presets/PresetCollection.h"
#include "presets/PresetFileName.h"
#include "processor/BasePlugin.h"

namespace
{
// The values an alert carries back to its answer.
enum AlertValue
{
    // An alert hands its values back by position, so askToSaveChanges and confirmOverwritePreset
    // must add the kind first and the detail second for alertWindowResult to read them.
    kindValue = 0,
    detailValue = 1 // the direction or the file's path
};
} // namespace

// Gives the proposed file for saving, which need not exist yet. The collection's root folder is
// the starting point and gives way to the current preset file's own folder: a preset loaded from a
// "Bass" subfolder is offered "Bass" again, but the root if "Bass" has since been removed. Without
// a collection or processor the result is an empty File.
juce::File BasePluginEditor::getPresetSavePath (PresetCollection* c)
{
    if (c == nullptr || processor == nullptr)
        return {};
    // Saved next to the file it came from while that folder still exists.
    auto folder = SafePath::fromText (c->getRootFolder().getPath());
    const auto current = processor->getPresetFile (c);
    if (const auto currentFile = SafePath::fromText (current); currentFile != juce::File())
    {
        const auto parent = currentFile.getParentDirectory();
        if (parent.isDirectory())
            folder = parent;
    }
    return PresetFileName::fileInFolder (folder, processor->getPresetName (c), c->getExtension());
}

// Reads processor without a check, so callers test it first. An empty File means there is nothing
// to overwrite directly, and both callers then go to savePresetAs.
juce::File BasePluginEditor::getExistingSaveTarget (PresetCollection* c)
{
    // Only a legal name is saved under its own name without a dialog.
    const auto name = processor->getPresetName (c);
    const auto path = getPresetSavePath (c);
    if (PresetFileName::isLegal (name) && path.existsAsFile())
        return path;
    return {};
}

void BasePluginEditor::selectPreviousPreset (PresetKind kind)
{
    auto* c = processor != nullptr ? processor->getPresetCollection (kind) : nullptr;
    if (c == nullptr)
        return;
    // With unsaved changes no step is taken here. The direction travels with the alert, and
    // alertWindowResult makes the step if the user chooses to discard.
    if (processor->isPresetModified (c))
        askToSaveChanges (kind, -1);
    else
        processor->selectPreviousPreset (c);
}

void BasePluginEditor::selectNextPreset (PresetKind kind)
{
    auto* c = processor != nullptr ? processor->getPresetCollection (kind) : nullptr;
    if (c == nullptr)
        return;
    if (processor->isPresetModified (c))
        askToSaveChanges (kind, 1);
    else
        processor->selectNextPreset (c);
}

void BasePluginEditor::askToSaveChanges (PresetKind kind, int direction)
{
    if (processor == nullptr || processor->getPresetCollection (kind) == nullptr)
        return;
    auto alert = Trelvik::AlertWindow::createSaveOverwriteDiscardAlert (
        processor->getPluginName(), "Changes have been made to current preset. Do you want to save them or discard?", this);
    // Kind, then direction, in the order of AlertValue: -1 stands for previous and 1 for next.
    alert->addValue ((int) kind);
    alert->addValue (direction);
    showAlert (saveChangesAlert, std::move (alert));
}

void BasePluginEditor::savePreset (PresetKind kind)
{
    auto* c = processor != nullptr ? processor->getPresetCollection (kind) : nullptr;
    if (c == nullptr)
        return;
    // A name the naming rule refuses is explained, not changed behind the
    // user's back; an empty one asks for a name in the dialog.
    const auto name = processor->getPresetName (c);
    const auto refusal = PresetFileName::check (name);
    if (refusal != PresetFileName::Refusal::none && refusal != PresetFileName::Refusal::empty)
    {
        showNameRefused (c, name);
        return;
    }
    const auto path = getExistingSaveTarget (c);
    // A file that exists already is only written after a yes to the overwrite question; a preset
    // with no such file goes to the dialog.
    if (path != juce::File())
        confirmOverwritePreset (kind, path);
    else
        savePresetAs (kind);
}

// Reached from savePreset and from the answer to the file dialog. The path is stored as text in
// the alert, and alertWindowResult makes a File of it again once the user says yes.
void BasePluginEditor::confirmOverwritePreset (PresetKind kind, const juce::File& file)
{
    auto* c = processor != nullptr ? processor->getPresetCollection (kind) : nullptr;
    if (c == nullptr)
        return;
    auto alert = Trelvik::AlertWindow::createYesCancelAlert (
        c->getName(), "Do you want to overwrite preset '" + file.getFileNameWithoutExtension() + "' ?", this);
    alert->addValue ((int) kind);
    alert->addValue (file.getFullPathName());
    showAlert (overwriteAlert, std::move (alert));
}

void BasePluginEditor::savePresetAs (PresetKind kind)
{
    auto* c = processor != nullptr ? processor->getPresetCollection (kind) : nullptr;
    if (c == nullptr)
        return;

    FileChooserLauncher::Request request;
    request.title = "Save current " + c->getName().toLowerCase();
    request.initialFile = getPresetSavePath (c);
    request.pattern = "*" + c->getExtension();
    request.save = true;
    request.warnAboutOverwriting = true;
    request.owner = this;

    // The editor may be closed while the dialog is open. The SafePointer then turns null and the
    // answer is dropped instead of reaching a deleted editor.
    juce::Component::SafePointer<BasePluginEditor> self (this);
    FileChooserLauncher::get().launch (request, [self, kind] (const juce::File& chosen) {
        if (self == nullptr || chosen == juce::File())
            return;
        // Looked up again by kind, so no collection pointer has to stay valid while the dialog is
        // open.
        auto* collection = self->processor->getPresetCollection (kind);
        if (collection == nullptr)
            return;
        // The name typed, whatever extension it came with.
        const auto name = chosen.getFileNameWithoutExtension();
        // The file with the required extension can differ from the one chosen, so the dialog's own
        // overwrite warning may not have covered it. That is why the target can still need a
        // question below.
        const auto target = FileChooserLauncher::withRequiredExtension (chosen, collection->getExtension());
        // The order matters: a refused name is explained first, then an unusable target, then the
        // overwrite question, and the file is written only when none of these applies.
        if (! PresetFileName::isLegal (name))
            self->showNameRefused (collection, name);
        else if (target.file == juce::File() || chosen.isDirectory())
            self->showSaveFailed (collection, chosen);
        else if (target.needsOverwriteQuestion())
            self->confirmOverwritePreset (kind, target.file);
        else
            self->writePresetFile (collection, target.file);
    });
}

// Asks nothing before it writes, so callers must have settled the overwrite question. It also
// relies on them for a valid collection and processor.
void BasePluginEditor::writePresetFile (PresetCollection* c, const juce::File& file)
{
    if (! processor->savePresetFile (c, file.getFullPathName()))
        showSaveFailed (c, file);
}

void BasePluginEditor::showSaveFailed (PresetCollection* c, const juce::File& file)
{
    // The preset stays modified; the user must learn that nothing was kept.
    showAlert (saveFailedAlert, Trelvik::AlertWindow::createOkAlert (
                                    c->getName(), "The preset could not be saved to '" + file.getFullPathName() + "'.", this));
}

// Runs the check again to get the reason for the message. It shares the saveFailedAlert slot with
// showSaveFailed, so a newer message replaces an older one.
void BasePluginEditor::showNameRefused (PresetCollection* c, const juce::String& name)
{
    showAlert (saveFailedAlert, Trelvik::AlertWindow::createOkAlert (
                                    c->getName(), PresetFileName::describe (PresetFileName::check (name), name), this));
}

void BasePluginEditor::showAlert (std::unique_ptr<Trelvik::AlertWindow>& slot, std::unique_ptr<Trelvik::AlertWindow> alert)
{
    // The slot owns the alert, and filling it destroys any alert it held before. alertWindowResult
    // later compares the pointer with the slots to learn which question was answered.
    slot = std::move (alert);
    // Added hidden, because show() is what brings it up. The look and feel change is sent after
    // the alert has its parent, since a component without a look of its own takes the parent's.
    addChildComponent (*slot);
    slot->sendLookAndFeelChange();
    slot->show();
}

void BasePluginEditor::alertWindowResult (Trelvik::AlertWindow* alert, int result)
{
    if (alert == nullptr || processor == nullptr)
        return;
    const auto kind = (PresetKind) (int) alert->getValue (kindValue);
    auto* c = processor->getPresetCollection (kind);

    // Closing a saveFailedAlert message matches neither branch, so it has no effect.
    if (alert == overwriteAlert.get())
    {
        const auto path = alert->getValue (detailValue).toString();
        if (result == Trelvik::AlertWindow::yes && c != nullptr && path.isNotEmpty())
            writePresetFile (c, juce::File (path));
    }
    else if (alert == saveChangesAlert.get() && c != nullptr)
    {
        const int direction = (int) alert->getValue (detailValue);
        // Choosing overwrite here is already the consent, so the file is written without a second
        // question. If the preset has no existing file under a legal name, the dialog opens
        // instead.
        if (result == Trelvik::AlertWindow::overwrite)
        {
            const auto path = getExistingSaveTarget (c);
            if (path != juce::File())
                writePresetFile (c, path);
            else
                savePresetAs (kind);
        }
        else if (result == Trelvik::AlertWindow::saveAs)
        {
            savePresetAs (kind);
        }
        else if (result == Trelvik::AlertWindow::discard)
        {
            if (direction <= 0)
                processor->selectPreviousPreset (c);
            else
                processor->selectNextPreset (c);
        }
    }
}
