/*
 * Shows a preset collection as columns and copies, deletes and moves its items. Reveal requests
 * are stored in pathToReveal and carried out later, so several in a row open only the last path.
 * Deleting and moving take two steps: the paths are stored in pendingPaths, an alert asks the
 * user, and alertWindowResult goes on with the stored paths after the answer. A move may need a
 * second question before it replaces presets.
 */
#include "gui/browsers/PresetBrowser.h"
#include "gui/browsers/PresetBrowserWindow.h"
#include "gui/browsers/PresetDirectoryColumn.h"
#include "gui/browsers/PresetInfoColumn.h"
#include "presets/PresetCollection.h"
#include "presets/PresetFileName.h"
#include "platform/SafePath.h"
#include "presets/PresetPaths.h"
#include "processor/BasePlugin.h"

namespace
{
juce::String parentOf (const juce::String& path) { return juce::File (path).getParentDirectory().getFullPathName(); }
} // namespace

PresetBrowser::PresetBrowser (PresetBrowserWindow* owner, BasePlugin* p, PresetCollection* c)
    : window (owner), processor (p), collection (c)
{}

// A reveal still waiting in the message queue must not run on a destroyed browser.
PresetBrowser::~PresetBrowser() { cancelPendingUpdate(); }

std::unique_ptr<ColumnBrowser::Column> PresetBrowser::createRootColumn()
{
    return std::make_unique<PresetDirectoryColumn> (*this, collection->getRootFolder().getPath());
}

void PresetBrowser::columnsChanged()
{
    if (window != nullptr)
    {
        window->updateTitle();
        window->updateButtons();
    }
}

//==============================================================================
void PresetBrowser::setPathToReveal (const juce::String& path, bool force)
{
    // A path already set is ignored unless forced, so columns the user has opened since then stay
    // as they are.
    if (! force && path.equalsIgnoreCase (pathToReveal))
        return;
    pathToReveal = path;
    triggerAsyncUpdate();
}

void PresetBrowser::revealAgain() { triggerAsyncUpdate(); }

void PresetBrowser::revealNow()
{
    // Drops the queued reveal, or the same path would be opened a second time later.
    cancelPendingUpdate();
    revealPath (pathToReveal);
}

void PresetBrowser::handleAsyncUpdate() { revealPath (pathToReveal); }

// Opens the path or, failing that, its nearest parent that the collection knows. If preset x in
// folder A is gone, the loop goes on with A and opens that. A folder must exist on disk and in the
// collection. Leaving the collection's root ends the search with the columns unchanged, while an
// empty path resets the browser.
void PresetBrowser::revealPath (const juce::String& path)
{
    if (path.isEmpty())
    {
        reset();
        return;
    }

    for (auto r = path;;)
    {
        if (! collection->isInsideRoot (r))
            return;

        const juce::File file (r);
        if (file.isDirectory())
        {
            if (collection->findFolder (r) != nullptr)
            {
                openColumn (std::make_unique<PresetDirectoryColumn> (*this, r));
                return;
            }
        }
        else if (collection->indexOfPreset (r) >= 0)
        {
            openColumn (std::make_unique<PresetInfoColumn> (*this, r));
            return;
        }

        const auto parent = parentOf (r);
        // The top of the file system is its own parent, so the climb ends there.
        if (parent == r)
            return;
        r = parent;
    }
}

//==============================================================================
ColumnBrowser::Column* PresetBrowser::getFolderColumn() const
{
    // An info column shows a single preset, so the folder in use is the column before it.
    auto* last = getLastColumn();
    if (dynamic_cast<PresetInfoColumn*> (last) != nullptr)
        return getColumn (getNumColumns() - 2);
    return last;
}

juce::String PresetBrowser::getCurrentFolder() const
{
    if (auto* folder = dynamic_cast<PresetDirectoryColumn*> (getFolderColumn()))
        return folder->getFolderPath();
    return {};
}

// Searches from the right, so the deepest folder column with a selection wins and selections
// further left are ignored.
PresetBrowser::PresetDirectoryColumn* PresetBrowser::findSelectingColumn() const
{
    for (int i = getNumColumns(); --i >= 0;)
        if (auto* folder = dynamic_cast<PresetDirectoryColumn*> (getColumn (i)))
            if (! folder->getSelectedItems().isEmpty())
                return folder;
    return nullptr;
}

bool PresetBrowser::canDelete() const { return findSelectingColumn() != nullptr; }

bool PresetBrowser::canCopy() const
{
    auto* folder = dynamic_cast<PresetDirectoryColumn*> (getFolderColumn());
    if (folder == nullptr)
        return false;
    const auto selected = folder->getSelectedItems();
    if (selected.size() != 1 || selected[0] == -1 || folder->getNode() == nullptr)
        return false;
    // Folders come first in the list, so only later rows are presets: with three folders, row 2 is
    // still a folder and row 3 the first preset.
    return selected[0] >= folder->getNumFolders();
}

// Rows without a path are left out, so the result can be shorter than the selection. That is why
// copySelected counts the paths again.
juce::StringArray PresetBrowser::collectItemPaths (PresetDirectoryColumn& column, const juce::SparseSet<int>& rows) const
{
    juce::StringArray paths;
    if (column.getNode() == nullptr)
        return paths;
    for (int i = 0; i < rows.size(); ++i)
    {
        const auto path = column.getItemPath (rows[i]);
        if (path.isNotEmpty())
            paths.add (path);
    }
    return paths;
}

juce::StringArray PresetBrowser::getSelectedItemPaths() const
{
    if (auto* column = findSelectingColumn())
        return collectItemPaths (*column, column->getSelectedItems());
    return {};
}

void PresetBrowser::copySelected()
{
    if (! canCopy())
        return;
    // canCopy has found a selection in the rightmost folder column, so this reads the same column.
    const auto paths = getSelectedItemPaths();
    if (paths.size() != 1)
        return;
    if (collection->duplicatePreset (juce::File (paths[0])).isEmpty())
        showError (notCopiedError);
    refreshColumns();
}

void PresetBrowser::showError (const juce::String& message)
{
    showAlert (errorAlert, Trelvik::AlertWindow::createOkAlert (collection->getName(), message, this));
}

void PresetBrowser::showAlert (std::unique_ptr<Trelvik::AlertWindow>& slot, std::unique_ptr<Trelvik::AlertWindow> alert)
{
    // The alert replaced here may be the one whose answer is being handled;
    // its button is no longer on the stack then (see AlertWindow::Caller).
    slot = std::move (alert);
    addChildComponent (slot.get());
    slot->show();
}

void PresetBrowser::deleteSelected()
{
    if (! canDelete())
        return;
    // The paths are fixed before the question appears, so selecting something else meanwhile does
    // not change what gets deleted.
    pendingPaths = getSelectedItemPaths();
    showAlert (deleteAlert, Trelvik::AlertWindow::createYesCancelAlert (collection->getName(), deleteQuestion, this));
}

void PresetBrowser::performDelete()
{
    // The browser goes to the folder of the first item, since the path shown so far may be one of
    // those deleted. Without pending paths the parent is empty, and revealing that resets the
    // columns.
    const auto parent = pendingPaths.isEmpty() ? juce::String() : parentOf (pendingPaths[0]);
    if (! collection->deleteItems (pendingPaths))
        showError (notTrashedError);
    if (! pathToReveal.equalsIgnoreCase (parent))
    {
        pathToReveal = parent;
        triggerAsyncUpdate();
    }
}

void PresetBrowser::dropItems (ColumnBrowser::ListColumn* source, const juce::String& targetFolder)
{
    auto* folder = dynamic_cast<PresetDirectoryColumn*> (source);
    if (targetFolder.isEmpty() || ! juce::File (targetFolder).isDirectory() || folder == nullptr)
        return;

    moveTarget = targetFolder;
    // Takes the dragged rows, which need not be the selected ones.
    pendingPaths = collectItemPaths (*folder, folder->getDraggedItems());
    confirmMove();
}

void PresetBrowser::confirmMove()
{
    if (pendingPaths.isEmpty())
        return;

    const auto& first = pendingPaths[0];
    // Dropping a folder on itself, or an item into the folder it already lies in, ends without a
    // question. Testing the first item is enough to stop here, as all items come from one column.
    if ((juce::File (first).isDirectory() && first.equalsIgnoreCase (moveTarget))
        || parentOf (first).equalsIgnoreCase (moveTarget))
        return;

    // Only collects the conflicts; nothing is moved yet. Dropping /P/A on /P/A/B sets intoItself,
    // a folder whose name is taken in the target sets sameName, and a preset that would overwrite
    // a file sets existingPresets.
    bool existingPresets = false, intoItself = false, sameName = false;
    const juce::File target (moveTarget);

    for (const auto& path : pendingPaths)
    {
        if (parentOf (path).equalsIgnoreCase (moveTarget))
            continue;
        const juce::File item (path);
        if (item.isDirectory())
        {
            if (moveTarget.equalsIgnoreCase (path) || PresetPaths::liesBelow (moveTarget, path))
                intoItself = true;
            else if (SafePath::child (target, item.getFileName()).exists())
                sameName = true;
        }
        else if (path.isNotEmpty() && SafePath::child (target, item.getFileName()).existsAsFile())
        {
            existingPresets = true;
        }
    }

    auto alert = Trelvik::AlertWindow::createYesCancelAlert (collection->getName(), moveQuestion, this);
    // alertWindowResult reads these by position, 0 to 2, so the order must stay the same in both
    // places.
    alert->addValue (existingPresets);
    alert->addValue (intoItself);
    alert->addValue (sameName);
    showAlert (moveAlert, std::move (alert));
}

// The alert's address tells which question was answered. A cancel matches no branch, so nothing
// happens.
void PresetBrowser::alertWindowResult (Trelvik::AlertWindow* alert, int resultCode)
{
    if (alert == nullptr)
        return;

    if (alert == moveAlert.get() && resultCode == Trelvik::AlertWindow::yes)
    {
        const bool existingPresets = alert->getValue (0);
        const bool intoItself = alert->getValue (1);
        const bool sameName = alert->getValue (2);

        // A folder conflict rules out the whole move and is tested first. Presets that would be
        // overwritten only lead to a second question, and the move then waits for that answer.
        if (intoItself || sameName)
            showAlert (errorAlert, Trelvik::AlertWindow::createOkAlert (collection->getName(),
                                                                        intoItself ? intoItselfError : sameNameError, this));
        else if (existingPresets)
            showAlert (replaceAlert,
                       Trelvik::AlertWindow::createReplaceCancelAlert (collection->getName(), replaceQuestion, this));
        else
            performMove();
    }
    else if (alert == replaceAlert.get() && resultCode == Trelvik::AlertWindow::replace)
    {
        performMove();
    }
    else if (alert == deleteAlert.get() && resultCode == Trelvik::AlertWindow::yes)
    {
        performDelete();
    }
}

void PresetBrowser::performMove()
{
    // Where the plugin's current preset will end up is worked out before anything moves, because
    // the directory test needs the items at their old places.
    auto current = processor->getPresetFile (collection);
    bool movedCurrent = false;
    const juce::File target (moveTarget);

    for (const auto& path : pendingPaths)
    {
        if (juce::File (path).isDirectory() && PresetPaths::liesBelow (current, path))
        {
            // The names are on disk already: each part keeps its name.
            const auto moved = SafePath::child (target, juce::File (path).getFileName());
            // If /P/A moves into /P/B and the current preset is /P/A/x, the rest after the
            // folder's path is "/x"; without its leading slash it is put below /P/B/A, giving
            // /P/B/A/x.
            current = SafePath::below (moved, current.substring (path.length()).trimCharactersAtStart ("/")).getFullPathName();
            break;
        }
        if (current.equalsIgnoreCase (path))
        {
            current = SafePath::child (target, juce::File (current).getFileName()).getFullPathName();
            movedCurrent = true;
            break;
        }
    }

    if (! collection->moveItems (pendingPaths, target))
        showError (notMovedError);
    processor->selectPresetFile (collection, current);

    // movedCurrent is set only if the current preset was itself dragged. If it merely lay inside a
    // dragged folder, the target folder is still revealed.
    if (! movedCurrent && ! pathToReveal.equalsIgnoreCase (moveTarget))
    {
        pathToReveal = moveTarget;
        triggerAsyncUpdate();
    }
}
