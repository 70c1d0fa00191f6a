#pragma once

#include "gui/browsers/PresetBrowser.h"
#include "gui/dialogs/ComponentRow.h"
#include "gui/widgets/TextButtonEx.h"
#include "gui/dialogs/WindowComponent.h"
#include "presets/PresetCollection.h"
#include "processor/BasePlugin.h"

// The dialog that browses one preset collection: file buttons on top, the
// browser, "Restore default" and "OK" below. It follows the processor: a
// newly loaded preset of its collection is revealed, and a rebuilt
// collection is revealed again.
class PresetBrowserWindow : public WindowComponent, public BasePlugin::Listener, public PresetCollection::Listener
{
public:
    PresetBrowserWindow (BasePlugin* processor, PresetCollection* collection);
    ~PresetBrowserWindow() override;

    // Only the root column, active.
    void resetBrowser();
    // Shows the window inside the editor with the collection's current preset
    // revealed (its folder while the default preset is current).
    void open();
    // Shows a preset file or a folder (case ignored when comparing).
    void setCurrentPresetPath (const juce::String& path);

    virtual void updateTitle();
    void updateButtons();

    PresetBrowser& getBrowser() noexcept { return browser; }
    BasePlugin* getProcessor() const noexcept { return processor; }
    PresetCollection* getCollection() const noexcept { return collection; }
    juce::ImageButton& getNewFolderButton() noexcept { return newFolderButton; }
    juce::ImageButton& getCopyButton() noexcept { return copyButton; }
    juce::ImageButton& getDeleteButton() noexcept { return deleteButton; }
    juce::ImageButton& getRescanButton() noexcept { return rescanButton; }
    TextButtonEx& getRestoreDefaultButton() noexcept { return restoreDefaultButton; }
    TextButtonEx& getOkButton() noexcept { return okButton; }

    bool isBackgroundDimmed() override { return true; }
    void lookAndFeelChanged() override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;

    // May arrive on any thread: only the message thread reads the processor.
    void presetLoaded (PresetCollection* collection) override;
    void presetCollectionChanged (PresetCollection* collection) override;

protected:
    // The area between the file buttons and the bottom strip, worked out from
    // the window's size alone: a layout nested in another one finds it whole.
    juce::Rectangle<int> getBrowserArea() const;

private:
    // Follows the processor's current preset on the message thread.
    struct PresetFollower : public juce::AsyncUpdater
    {
        explicit PresetFollower (PresetBrowserWindow& w) : window (w) {}
        void handleAsyncUpdate() override { window.followCurrentPreset(); }
        PresetBrowserWindow& window;
    };

    void followCurrentPreset();
    void revealCurrentFolder();

    BasePlugin* const processor;
    PresetCollection* const collection;
    PresetBrowser browser;
    ComponentRow fileButtonRow, okRow;
    juce::ImageButton newFolderButton { "New Folder" }, copyButton { "Copy" }, deleteButton { "Delete" },
        rescanButton { "Rescan" };
    TextButtonEx okButton { "OK", 2 };
    TextButtonEx restoreDefaultButton { "Restore default", 2 };
    PresetFollower follower { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserWindow)
};
