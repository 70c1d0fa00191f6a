/*
 * Presents one folder of the collection as rows and turns what is done to a row into a new column,
 * a preset load, a rename or a drop. Rows below the number of sub-folders are folders, and the
 * rest are presets counted on from there; nearly everything here rests on that split, with
 * getItemPath() turning a row into a path. How columns relate to each other is decided from their
 * paths alone. Renames go to the collection and drops to the browser, and after a rename the
 * browser is told which path to reveal.
 */
#include "gui/browsers/PresetDirectoryColumn.h"
#include "gui/browsers/PresetInfoColumn.h"
#include "gui/widgets/InterfaceImages.h"
#include "presets/PresetCollection.h"
#include "presets/PresetFileName.h"
#include "presets/PresetPaths.h"
#include "processor/BasePlugin.h"

PresetBrowser::PresetDirectoryColumn::PresetDirectoryColumn (PresetBrowser& ownerBrowser, const juce::String& path)
    : ListColumn (ownerBrowser), browser (ownerBrowser), folderPath (path)
{}

PresetFolderNode* PresetBrowser::PresetDirectoryColumn::getNode() const
{
    // Null when the collection has no folder at this path; the callers then act as for an empty
    // list.
    return browser.getCollection()->findFolder (folderPath);
}

int PresetBrowser::PresetDirectoryColumn::getNumFolders() const
{
    auto* node = getNode();
    return node != nullptr ? node->getNumChildren() : 0;
}

juce::String PresetBrowser::PresetDirectoryColumn::getItemPath (int row) const
{
    auto* node = getNode();
    if (node == nullptr || row < 0)
        return {};
    // With 3 sub-folders, row 2 is the third folder and row 5 is the file with index 2.
    const int folders = node->getNumChildren();
    return row < folders ? node->getChildPath (row) : node->getFile (row - folders);
}

bool PresetBrowser::PresetDirectoryColumn::isSameKind (Column* other) const
{
    auto* column = dynamic_cast<PresetDirectoryColumn*> (other);
    // Processors are compared, not browsers, so a drag between two browsers of one processor is
    // accepted. A null column gives false.
    return column != nullptr && column->browser.getProcessor() == browser.getProcessor();
}

bool PresetBrowser::PresetDirectoryColumn::isDescendantOf (Column* other)
{
    // isSameKind() has to come first: the static_cast relies on the type it has checked.
    return isSameKind (other) && PresetPaths::liesBelow (folderPath, static_cast<PresetDirectoryColumn*> (other)->folderPath);
}

bool PresetBrowser::PresetDirectoryColumn::isChildOf (Column* other)
{
    // Only the direct parent counts: "/p/Bass/Deep" is a child of "/p/Bass" but not of "/p".
    return isSameKind (other)
           && juce::File (folderPath)
                  .getParentDirectory()
                  .getFullPathName()
                  .equalsIgnoreCase (static_cast<PresetDirectoryColumn*> (other)->folderPath);
}

std::unique_ptr<ColumnBrowser::Column> PresetBrowser::PresetDirectoryColumn::createParentColumn()
{
    const auto parent = juce::File (folderPath).getParentDirectory().getFullPathName();
    // A file system root is its own parent, which ends the climb there. Usually it ends sooner, at
    // the collection's top folder, whose parent the collection does not know.
    if (parent == folderPath || browser.getCollection()->findFolder (parent) == nullptr)
        return nullptr;
    return std::make_unique<PresetDirectoryColumn> (browser, parent);
}

void PresetBrowser::PresetDirectoryColumn::refresh()
{
    // The base class refreshes the list first; then the row that leads to the next column is
    // selected again. It is found by path, because its number may have shifted: one more
    // sub-folder moves each preset down a row.
    ListColumn::refresh();

    auto* node = getNode();
    auto* following = getNextColumn();
    if (node == nullptr || following == nullptr)
        return;

    int row = -1;
    if (auto* folder = dynamic_cast<PresetDirectoryColumn*> (following))
    {
        row = node->indexOfChild (folder->folderPath);
    }
    else if (auto* info = dynamic_cast<PresetInfoColumn*> (following))
    {
        const auto& files = node->getFiles();
        for (int i = 0; i < files.size(); ++i)
            if (files[i].equalsIgnoreCase (info->getPresetPath()))
            {
                // File indexes start after the folders: with 3 sub-folders, file 2 is row 5.
                row = node->getNumChildren() + i;
                break;
            }
    }

    // A row that is selected already is left alone, and so is a wider selection that includes it.
    // No match leaves the row at -1 and the selection as it is.
    if (row >= 0 && ! getList().isRowSelected (row))
        showItemSelected (row);
}

int PresetBrowser::PresetDirectoryColumn::getNumItems()
{
    auto* node = getNode();
    return node != nullptr ? node->getNumChildren() + node->getNumFiles() : 0;
}

juce::String PresetBrowser::PresetDirectoryColumn::getItemText (int row)
{
    const auto path = getItemPath (row);
    if (path.isEmpty())
        return {};
    const juce::File file (path);
    // Folder names are shown whole, since cutting at the last dot would turn "Vol.2" into "Vol".
    return isFolder (row) ? file.getFileName() : file.getFileNameWithoutExtension();
}

juce::Image PresetBrowser::PresetDirectoryColumn::getItemIcon (int row, bool selected)
{
    // isFolder() tests the upper bound only, so without this check a negative row would get the
    // folder icon and one past the end the preset icon.
    if (row < 0 || row >= getNumItems())
        return {};
    if (isFolder (row))
        return InterfaceImages::load (selected ? "FolderIconSelected.png" : "FolderIcon.png");
    return InterfaceImages::load (selected ? "PresetIconSelected.png" : "PresetIcon.png");
}

bool PresetBrowser::PresetDirectoryColumn::isFolder (int row) { return row < getNumFolders(); }

std::unique_ptr<ColumnBrowser::Column> PresetBrowser::PresetDirectoryColumn::createColumnForItem (int row)
{
    const auto path = getItemPath (row);
    if (path.isEmpty())
        return nullptr;
    if (isFolder (row))
        return std::make_unique<PresetDirectoryColumn> (browser, path);
    return std::make_unique<PresetInfoColumn> (browser, path);
}

std::unique_ptr<ColumnBrowser::ListColumn> PresetBrowser::PresetDirectoryColumn::clone()
{
    return std::make_unique<PresetDirectoryColumn> (browser, folderPath);
}

void PresetBrowser::PresetDirectoryColumn::itemOpened (int row)
{
    // Opening a folder row loads nothing; its column comes from createColumnForItem().
    if (isFolder (row))
        return;
    const auto path = getItemPath (row);
    if (path.isNotEmpty())
        browser.getProcessor()->selectPresetFile (browser.getCollection(), path);
}

void PresetBrowser::PresetDirectoryColumn::renameItem (int row, const juce::String& newName)
{
    auto* node = getNode();
    if (node == nullptr || row < 0)
        return;

    auto* collection = browser.getCollection();
    // The folder count and the old path are taken before the collection is asked to rename, and
    // the node is not used afterwards, since a rename may rebuild the nodes.
    const int folders = node->getNumChildren();
    juce::String oldPath, newPath;

    if (row < folders)
    {
        oldPath = node->getChildPath (row);
        newPath = collection->renameFolder (juce::File (oldPath), newName);
    }
    else if (row - folders < node->getNumFiles())
    {
        oldPath = node->getFile (row - folders);
        newPath = collection->renamePreset (juce::File (oldPath), newName);
    }
    else
    {
        return;
    }

    // A name the naming rule refuses is explained; an unchanged one is not.
    const auto refusal = PresetFileName::check (newName);
    // For "Lead.x" both "Lead" and "Lead.x" count as unchanged.
    if (newPath.isEmpty() && refusal != PresetFileName::Refusal::none
        && newName != juce::File (oldPath).getFileNameWithoutExtension() && newName != juce::File (oldPath).getFileName())
        browser.showError (PresetFileName::describe (refusal, newName));

    // After a failed rename the old path is revealed. The call is forced because that path may be
    // the revealed one already.
    browser.setPathToReveal (newPath.isNotEmpty() ? newPath : oldPath, true);

    // A renamed preset also becomes the processor's choice under its new path; a renamed folder
    // selects nothing.
    if (row >= folders && newPath.isNotEmpty())
        browser.getProcessor()->selectPresetFile (collection, newPath);
}

bool PresetBrowser::PresetDirectoryColumn::isInterestedInDragSource (ListColumn* source) { return isSameKind (source); }

bool PresetBrowser::PresetDirectoryColumn::canDropOnItem (ListColumn* source, int row)
{
    // The lower bound is needed because isFolder() says yes to a negative row.
    return isInterestedInDragSource (source) && row >= 0 && isFolder (row);
}

void PresetBrowser::PresetDirectoryColumn::itemsDropped (ListColumn* source) { browser.dropItems (source, folderPath); }

void PresetBrowser::PresetDirectoryColumn::itemsDroppedOnItem (ListColumn* source, int row)
{
    // A drop on a folder row goes into that folder, while itemsDropped() targets the folder this
    // column lists.
    if (isFolder (row))
        browser.dropItems (source, getItemPath (row));
}
