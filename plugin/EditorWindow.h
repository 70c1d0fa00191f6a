#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

// Shows a processor's editor inside a window the host owns (an X11 window
// handed over by the editor-open opcode). One EditorWindow lives from the
// host opening the editor to closing it; the processor's editor object
// itself is deleted with it, so a processor that wants its editor state to
// survive keeps that state in its own component and hands out a thin
// juce::AudioProcessorEditor around it.
//
// The host keeps its keys: the window selects key events only while a text
// field inside is being edited, so X hands every other key pressed over the
// editor to the host's windows. A click makes the framework take the X
// keyboard focus; once the gesture ends the window gives it back to whoever
// had it before the pointer came in, and no control but a text field being
// edited keeps the framework's focus. While the host hides its window without
// closing the editor (unmapped, or its top-level window withdrawn), this
// window is hidden too, and the windows its editor opened are cancelled; so
// it is, with the editor and its refresh, for good, once the X server has gone.
class EditorWindow : public juce::Component, private juce::ComponentListener, private juce::FocusChangeListener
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

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void focusOfChildComponentChanged (FocusChangeType) override;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void globalFocusChanged (juce::Component* focused) override;
    void watchWindowSystem();
    void stopWatchingWindowSystem();
    void loseWindowSystem();
    void showWithHost (bool shown);
    void rememberHostFocus();
    void followKeyboardHolder();
    void claimNewWindows();
    void selectKeyEvents (bool wanted);
    void returnKeyboardToHost();

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool attached = false;
    unsigned long hostWindow = 0; // the X window the host gave us
    unsigned long hostFocus = 0; // the X focus before the pointer came in
    int hostFocusRevert = 0;
    bool hostFocusKnown = false;
    bool keysSelected = true; // the framework creates its windows selecting them
    int displayWatch = -1; // a copy of the X connection, watched while attached
};
