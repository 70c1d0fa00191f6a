#pragma once

#include "gui/dialogs/ComponentRow.h"
#include "gui/dialogs/PanelComponent.h"
#include "gui/widgets/TextButtonEx.h"
#include "gui/dialogs/TextInput.h"
#include "gui/dialogs/WindowComponent.h"
#include "gui/dialogs/WrappedLabel.h"
#include <atomic>

class Tessaron;

// The "Presets" page of the options: the author written into saved presets,
// where the settings folder lies, and "Update presets", which writes the
// author into every preset file that is the user's own.
class TessaronPresetsSettingsComponent : public juce::Component,
                                         public juce::Button::Listener,
                                         public ModalTextEditor::ModalListener
{
public:
    // Walks the presets of the five kinds on a worker thread and rewrites the
    // author of each (Tessaron::updatePresetAuthor), showing the progress
    // every 50 ms. Hiding the window, with OK or its close button, stops the
    // walk first, so the worker never runs while the editor can be used.
    class UpdateAuthorWindow : public WindowComponent, public juce::Timer, private juce::Thread
    {
    public:
        explicit UpdateAuthorWindow (Tessaron& processor);
        ~UpdateAuthorWindow() override;

        void start();
        bool isUpdating() const { return isThreadRunning(); }

        TextButtonEx& getCancelButton() noexcept { return cancelButton; }
        TextButtonEx& getOkButton() noexcept { return okButton; }
        const juce::Label& getMessageLine() const noexcept { return messageLine; }
        const juce::Label& getProgressLine() const noexcept { return progressLine; }
        const juce::Label& getFileLine() const noexcept { return fileLine; }

        bool isBackgroundDimmed() override { return true; }
        void timerCallback() override;
        void buttonClicked (juce::Button* button) override;
        void resized() override;
        void childBoundsChanged (juce::Component* child) override;

    private:
        void run() override;
        void stopWalk();

        Tessaron& processor;
        ComponentRow buttons;
        TextButtonEx cancelButton { "Cancel", 0 };
        TextButtonEx okButton { "OK", 0 };
        juce::Label messageLine, progressLine, fileLine;

        juce::CriticalSection fileLock;
        juce::String fileText; // under fileLock
        std::atomic<int> percent { 0 };
        std::atomic<int> done { 0 };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateAuthorWindow)
    };

    explicit TessaronPresetsSettingsComponent (Tessaron& processor);
    ~TessaronPresetsSettingsComponent() override;

    TextInput& getAuthorField() noexcept { return authorField; }
    TextButtonEx& getUpdateButton() noexcept { return updateButton; }
    UpdateAuthorWindow& getUpdateWindow() noexcept { return window; }
    const juce::Label& getDirectoryLabel() const noexcept { return directoryLabel; }
    const PanelComponent& getPanel() const noexcept { return panel; }

    void modalTextCommitted (ModalTextEditor* editor) override;
    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

private:
    Tessaron& processor;
    PanelComponent panel { "Author" };
    TextButtonEx updateButton { "Update presets", 0 };
    TextInput authorField;
    ComponentRow row;
    UpdateAuthorWindow window;
    WrappedLabel directoryLabel; // a deep folder's path wraps

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessaronPresetsSettingsComponent)
};
