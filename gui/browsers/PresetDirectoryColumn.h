#pragma once

#include "gui/browsers/PresetBrowser.h"
#include "presets/PresetFolderNode.h"

// One folder of the collection as a list: its sub-folders first, then its
// preset files. The folder's node is looked up anew by every operation, so a
// rebuilt collection never leaves the column pointing at a deleted node.
class PresetBrowser::PresetDirectoryColumn : public ColumnBrowser::ListColumn
{
public:
    PresetDirectoryColumn (PresetBrowser& browser, const juce::String& folderPath);

    const juce::String& getFolderPath() const noexcept { return folderPath; }
    PresetBrowser& getBrowser() const noexcept { return browser; }
    PresetFolderNode* getNode() const;
    int getNumFolders() const;
    // The path of a sub-folder or preset row; empty for any other row.
    juce::String getItemPath (int row) const;

    bool isDescendantOf (Column* other) override;
    bool isChildOf (Column* other) override;
    std::unique_ptr<Column> createParentColumn() override;
    void refresh() override;

    int getNumItems() override;
    juce::String getItemText (int row) override;
    juce::Image getItemIcon (int row, bool selected) override;
    bool isFolder (int row) override;
    std::unique_ptr<Column> createColumnForItem (int row) override;
    std::unique_ptr<ListColumn> clone() override;
    void itemOpened (int row) override;
    void renameItem (int row, const juce::String& newName) override;

    using ListColumn::isInterestedInDragSource;
    bool isInterestedInDragSource (ListColumn* source) override;
    bool canDropOnItem (ListColumn* source, int row) override;
    bool canInsertBefore (ListColumn*, int) override { return false; }
    bool canInsertAfter (ListColumn*, int) override { return false; }
    void itemsDropped (ListColumn* source) override;
    void itemsDroppedOnItem (ListColumn* source, int row) override;

    // Whether the other column is a folder column of the same processor.
    bool isSameKind (Column* other) const;

private:
    PresetBrowser& browser;
    const juce::String folderPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetDirectoryColumn)
};
