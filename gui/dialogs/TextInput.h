/*
 * Declares a field whose editor is made on demand, so a window with many fields pays for those
 * that are used. The text lives in the field, and getText gives the same answer whether an editor
 * exists or not.
 */
#pragma once

#include "gui/dialogs/ModalTextEditor.h"
#include "gui/widgets/InterfaceFonts.h"

// A field that shows a text and, on a click (or a double click), opens a
// ModalTextEditor over itself. Owners learn of commits as modal listeners.
class TextInput : public juce::Component, public ModalTextEditor::ModalListener
{
public:
    // The values must stay distinct from the colour ids of other components, since JUCE looks
    // colours up by number.
    enum ColourIds
    {
        backgroundColourId = 0x0F005000,
        textColourId = 0x0F005001,
        outlineColourId = 0x0F005002,
        editingOutlineColourId = 0x0F005003
    };

    TextInput();
    ~TextInput() override;

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }
    void setFont (const juce::Font& newFont);
    const juce::Font& getFont() const noexcept { return font; }
    void setIndent (int newIndent);
    void setEditOnSingleClick (bool shouldEdit) { editOnSingleClick = shouldEdit; }
    void setEditOnDoubleClick (bool shouldEdit) { editOnDoubleClick = shouldEdit; }
    void setJustification (juce::Justification newJustification);

    void addModalListener (ModalTextEditor::ModalListener* listener);

    void showEditor();
    void createEditor();
    // Null until createEditor or showEditor has run; the field keeps ownership.
    ModalTextEditor* getEditor() const noexcept { return editor.get(); }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    void modalTextChanged (ModalTextEditor* e) override;
    void modalTextCancelled (ModalTextEditor* e) override;
    void modalEditingFinished (ModalTextEditor* e) override;

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    // Not owned: a listener must stay alive until createEditor has emptied this list.
    juce::Array<ModalTextEditor::ModalListener*> pendingListeners;
    juce::String text;
    std::unique_ptr<ModalTextEditor> editor;
    juce::Font font { InterfaceFonts::text() };
    juce::Justification justification = juce::Justification::centredLeft;
    int indent = 5;
    // The two flags are independent, and with both off the field opens through showEditor alone.
    bool editOnSingleClick = true;
    bool editOnDoubleClick = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextInput)
};
