#pragma once

#include "gui/widgets/TextButtonEx.h"
#include "gui/dialogs/WindowComponent.h"
#include "gui/dialogs/WrappedLabel.h"
#include <atomic>

class Tessaron;

// Offers to unpack the factory preset archive into the empty preset folders
// on the first start. A worker thread unpacks entry by entry into a hidden
// staging folder and moves the files in at the end, so an interrupted run
// leaves the first start as it was; a 50 ms timer shows its progress and,
// once it has ended, rescans the collections on the message thread and shows
// the outcome. The editor owns one and shows it when Tessaron::hasPresetFiles
// answers false. Closing it asks the worker to end and waits for it: every
// step of the worker is bounded and looks at the request, no thread is killed.
class InstallFactoryPresetsWindow : public WindowComponent, public juce::Timer, private juce::Thread
{
public:
    explicit InstallFactoryPresetsWindow (Tessaron& processor);
    ~InstallFactoryPresetsWindow() override;

    // Start shown and enabled, OK hidden; shown centred and modal.
    void show();

    TextButtonEx& getStartButton() noexcept { return startButton; }
    TextButtonEx& getOkButton() noexcept { return okButton; }
    const juce::Label& getProgressLabel() const noexcept { return progressLabel; }
    const juce::Label& getStatusLabel() const noexcept { return statusLabel; }
    bool isInstalling() const { return isThreadRunning(); }
    // The bytes the last run has unpacked so far, damaged entries included:
    // its work, which the archive's unpack bound holds whatever the entries claim.
    juce::int64 getUnpackedBytes() const noexcept { return unpackedBytes.load(); }
    // The progress after `unpacked` of `total` entries, 0..100, truncated.
    static int getPercent (int unpacked, int total);

    bool isBackgroundDimmed() override { return true; }
    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;
    void resized() override;

protected:
    // Called by the worker after each entry, once the percent is published.
    virtual void entryFinished (int /*index*/) {}
    bool isStopRequested() const { return threadShouldExit(); }
    // Asks the worker to end and waits for it. A subclass overriding the hook
    // calls it in its own destructor, as the worker may be inside the hook.
    void stopWorker();

private:
    void run() override;
    juce::String getOutcomeText() const;

    Tessaron& processor;
    TextButtonEx startButton { "Start", 0 };
    TextButtonEx okButton { "OK", 0 };
    juce::Label introLabel, progressLabel;
    WrappedLabel statusLabel; // an error quotes the archive's path, which wraps

    // Taken on the message thread before the worker starts.
    juce::File archive, settingsFolder;
    juce::StringPairArray kindExtensions;

    juce::CriticalSection lock;
    juce::String currentEntry; // under lock
    std::atomic<int> percent { 0 };
    std::atomic<int> done { 0 };
    std::atomic<juce::int64> unpackedBytes { 0 };
    // Written by the worker before it ends, read once it has ended.
    bool archiveMissing = false;
    bool archiveEmpty = false;
    bool archiveDamaged = false;
    int failedEntries = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstallFactoryPresetsWindow)
};
