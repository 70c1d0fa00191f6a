#pragma once

#include "parameters/ListenerArray.h"
#include <juce_gui_basics/juce_gui_basics.h>

// A text editor that, while it has the keyboard focus, lifts itself out of
// the editor window into a temporary window at the same place on the screen:
// hosts often keep key presses from reaching a plug-in's window. Its place
// hidden meanwhile (the host hid the editor's window) cancels the edit, as
// Escape does: no window of ours stays on the screen without its editor.
class ModalTextEditor : public juce::TextEditor, private juce::TextEditor::Listener, private juce::ComponentListener
{
public:
    class ModalListener
    {
    public:
        virtual ~ModalListener() = default;
        virtual void modalTextChanged (ModalTextEditor*) {}
        // Editing ended with a text that differs from the one it began with.
        virtual void modalTextCommitted (ModalTextEditor*) {}
        // Escape restored the text it began with.
        virtual void modalTextCancelled (ModalTextEditor*) {}
        // The editor went back into its parent.
        virtual void modalEditingFinished (ModalTextEditor*) {}
    };

    explicit ModalTextEditor (const juce::String& name);
    ~ModalTextEditor() override;

    void addModalListener (ModalListener* listener) { modalListeners.add (listener); }
    void removeModalListener (ModalListener* listener) { modalListeners.remove (listener); }

    bool isEditingOnDesktop() const { return isOnDesktop(); }

    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void componentVisibilityChanged (juce::Component&) override { cancelUnlessPlaceShows(); }
    void componentParentHierarchyChanged (juce::Component&) override { cancelUnlessPlaceShows(); }
    void cancelUnlessPlaceShows();

    template <typename Callback>
    void tellListeners (Callback&& callback);

    ListenerArray<ModalListener> modalListeners;
    juce::Component::SafePointer<juce::Component> rememberedParent;
    juce::Rectangle<int> rememberedBounds;
    juce::String rememberedText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalTextEditor)
};
