#pragma once

#include "gui/browsers/ListColumn.h"
#include "gui/dialogs/AlertWindow.h"

class BasePlugin;
class PresetBrowserWindow;
class PresetCollection;

// The column browser over one preset collection: folder columns from the root
// down and, last, an info column for a chosen preset. Choosing a preset row
// applies it. It reveals a given path by opening the columns down to it and
// carries out the file work of its window and of drag and drop, asking first
// where the user could lose something; the collection does the file work.
class PresetBrowser : public ColumnBrowser, private juce::AsyncUpdater, public Trelvik::AlertWindow::Caller
{
public:
    class PresetDirectoryColumn;
    class PresetInfoColumn;

    PresetBrowser (PresetBrowserWindow* window, BasePlugin* processor, PresetCollection* collection);
    ~PresetBrowser() override;

    BasePlugin* getProcessor() const noexcept { return processor; }
    PresetCollection* getCollection() const noexcept { return collection; }
    PresetBrowserWindow* getWindow() const noexcept { return window; }

    // Reveals the path on the message loop; the same path again (case
    // ignored) is skipped unless forced. Triggers coalesce.
    void setPathToReveal (const juce::String& path, bool force);
    void revealAgain();
    const juce::String& getPathToReveal() const noexcept { return pathToReveal; }
    // Reveals at once what a pending trigger would reveal.
    void revealNow();

    // The last folder column, or the one before a last info column.
    Column* getFolderColumn() const;
    juce::String getCurrentFolder() const;
    bool canDelete() const;
    bool canCopy() const;
    void copySelected();
    void deleteSelected();
    void dropItems (ColumnBrowser::ListColumn* source, const juce::String& targetFolder);
    // Tells the user why an operation was refused, in the error alert.
    void showError (const juce::String& message);

    // The alerts last asked (null when none of that kind was).
    Trelvik::AlertWindow* getDeleteAlert() const noexcept { return deleteAlert.get(); }
    Trelvik::AlertWindow* getMoveAlert() const noexcept { return moveAlert.get(); }
    Trelvik::AlertWindow* getReplaceAlert() const noexcept { return replaceAlert.get(); }
    Trelvik::AlertWindow* getErrorAlert() const noexcept { return errorAlert.get(); }

    std::unique_ptr<Column> createRootColumn() override;
    void columnsChanged() override;
    void alertWindowResult (Trelvik::AlertWindow* alert, int resultCode) override;

    static inline const juce::String deleteQuestion { "Do you really want to delete selected items?" };
    static inline const juce::String moveQuestion { "Do you really want to move selected items?" };
    static inline const juce::String intoItselfError { "You can not move directory to itself or to its subdirectory." };
    static inline const juce::String notTrashedError {
        "Some of the selected items could not be moved to the trash; they were kept."
    };
    static inline const juce::String notMovedError { "Some of the selected items could not be moved; they were kept." };
    static inline const juce::String notCopiedError { "The preset could not be copied." };
    static inline const juce::String noNewFolderError { "A new folder could not be made here." };
    static inline const juce::String sameNameError { "Destination directory already contains subdirectory with the same name" };
    static inline const juce::String replaceQuestion { "Destination directory already contains some of moved presets.\n"
                                                       "Do you want to replace them?" };

private:
    void handleAsyncUpdate() override;
    void revealPath (const juce::String& path);
    juce::StringArray getSelectedItemPaths() const;
    juce::StringArray collectItemPaths (PresetDirectoryColumn& column, const juce::SparseSet<int>& rows) const;
    void confirmMove();
    void performMove();
    void performDelete();
    void showAlert (std::unique_ptr<Trelvik::AlertWindow>& slot, std::unique_ptr<Trelvik::AlertWindow> alert);
    PresetDirectoryColumn* findSelectingColumn() const;

    PresetBrowserWindow* const window;
    BasePlugin* const processor;
    PresetCollection* const collection;
    juce::String pathToReveal;
    std::unique_ptr<Trelvik::AlertWindow> deleteAlert, moveAlert, replaceAlert, errorAlert;
    juce::StringArray pendingPaths;
    juce::String moveTarget;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
