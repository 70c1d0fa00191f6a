#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

// Shows a processor's editor inside a window the host owns (an X11 window
// handed over by the editor-open opcode). One EditorWindow lives from the
// host opening the editor to closing it; the processor's editor object
// itself is deleted with it, so a processor that wants its editor state to
// survive keeps that state in its own component and hands out a thin
// juce::AudioProcessorEditor around it.
class EditorWindow : public juce::Component,
                     private juce::ComponentListener
{
public:
    // Takes ownership of the editor.
    explicit EditorWindow (std::unique_ptr<juce::AudioProcessorEditor> editor);
    ~EditorWindow() override;

    // Puts the window into the host's native parent window.
    void attachTo (void* hostWindowHandle);

    juce::AudioProcessorEditor* getEditor() const { return editor.get(); }

    // Called when the editor changes its own size; the wrapper asks the host
    // to resize its window. Not called while the host is resizing us.
    std::function<void (int width, int height)> onEditorResized;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool attached = false;
};
