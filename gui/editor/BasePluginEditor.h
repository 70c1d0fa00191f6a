#pragma once

#include "gui/dialogs/ModalComponent.h"
#include <juce_gui_basics/juce_gui_basics.h>

class BasePlugin;

// The root component of the plug-in's user interface. The processor creates
// it once and keeps it for its whole life; the host's window only shows and
// hides it through an AudioProcessorEditorWrapper, so the editor keeps its
// state between window openings. It is invisible until the window first
// opens. Its timer runs for the editor's whole life and refreshes only while
// the editor is visible. Every dialog is shown inside it.
class BasePluginEditor : public juce::Component,
                         public juce::Timer,
                         public ModalComponent::Desktop
{
public:
    static constexpr int refreshIntervalMs = 25;

    explicit BasePluginEditor (BasePlugin* processor);
    ~BasePluginEditor() override;

    BasePlugin* getProcessor() const noexcept { return processor; }

    // The generic layout leaves a gap or starts a new row after a parameter.
    virtual bool isGapAfterParameter (int index);
    virtual bool isRowBreakAfterParameter (int index);
    // The periodic update, every 25 ms while the editor is visible.
    virtual void refresh();
    virtual bool isStatusBarVisible();
    virtual void createDebugPanel();
    // Called once by the processor after the generic controls were made.
    virtual void editorCreated();

    // Builds one control per host parameter when no skin was loaded.
    void createGenericControls();

    // Sets the content size; a parent (the host wrapper) follows it.
    void setEditorSize (int width, int height);
    int getContentHeight() const noexcept { return contentHeight; }

    // Dialogs are centred in the whole editor.
    void getModalArea (juce::Rectangle<int>& area) override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

private:
    BasePlugin* const processor;
    int contentHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasePluginEditor)
};
