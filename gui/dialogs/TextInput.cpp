/*
 * Shows a text in a rounded field and lends it to a ModalTextEditor while the user edits. The
 * field's own text, font and indent are the lasting copies, and the setters pass changes on to the
 * editor once it exists. The editor is built on the first showEditor and afterwards hidden and
 * shown again. What is typed comes back through the modal callbacks into setText, and paint takes
 * the editor's visibility as the sign that editing is on.
 */
#include "gui/dialogs/TextInput.h"
#include "gui/widgets/RoundedDrawing.h"

TextInput::TextInput()
{
    setColour (backgroundColourId, juce::Colour (0xFFE3E3E3));
    setColour (textColourId, juce::Colours::black);
    setColour (outlineColourId, juce::Colours::white);
    setColour (editingOutlineColourId, juce::Colour (0xBFFF4500));
    // This already calls resized, before any editor exists, which is one reason for the null check
    // there.
    setSize (0, 20);
}

// Deregisters before the members are destroyed, so that the editor cannot call into a
// half-destroyed field.
TextInput::~TextInput()
{
    if (editor != nullptr)
        editor->removeModalListener (this);
}

// Also the way back from the editor, through modalTextChanged. The false keeps the editor from
// sending a change message for a text it is being given, which would otherwise lead back here.
void TextInput::setText (const juce::String& newText)
{
    if (newText == text)
        return;
    text = newText;
    if (editor != nullptr)
        editor->setText (text, false);
    repaint();
}

void TextInput::setFont (const juce::Font& newFont)
{
    if (newFont == font)
        return;
    font = newFont;
    if (editor != nullptr)
        editor->setFont (font);
    repaint();
}

void TextInput::setIndent (int newIndent)
{
    if (newIndent == indent)
        return;
    indent = newIndent;
    if (editor != nullptr)
        editor->setIndents (indent, 4);
    repaint();
}

void TextInput::setJustification (juce::Justification newJustification)
{
    if (newJustification == justification)
        return;
    justification = newJustification;
    repaint();
}

// Listeners may be added before the first click: they wait in pendingListeners until createEditor
// hands them over. A null listener is dropped while there is no editor.
void TextInput::addModalListener (ModalTextEditor::ModalListener* listener)
{
    if (editor != nullptr)
        editor->addModalListener (listener);
    else if (listener != nullptr)
        pendingListeners.addIfNotAlreadyThere (listener);
}

void TextInput::createEditor()
{
    // Later calls keep the existing editor and so its listeners.
    if (editor != nullptr)
        return;

    editor = std::make_unique<ModalTextEditor> (getName());
    editor->addModalListener (this);
    editor->setFont (font);
    editor->setText (text, false);
    editor->setBounds (getLocalBounds().withTop (-2));
    editor->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xFFD3D3D3));
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    for (auto* l : pendingListeners)
        editor->addModalListener (l);
    // From here on addModalListener goes straight to the editor, so the waiting list has done its
    // work.
    pendingListeners.clear();
    // Added hidden; showEditor makes it visible, and until then paint draws the text itself.
    addChildComponent (editor.get());
}

void TextInput::showEditor()
{
    createEditor();
    editor->selectAll();
    editor->setVisible (true);
    editor->toFront (true);
    repaint();
}

void TextInput::mouseDown (const juce::MouseEvent&)
{
    if (editOnSingleClick)
        showEditor();
}

void TextInput::mouseDoubleClick (const juce::MouseEvent&)
{
    if (editOnDoubleClick)
        showEditor();
}

void TextInput::modalTextChanged (ModalTextEditor* e) { setText (e->getText()); }

void TextInput::modalTextCancelled (ModalTextEditor* e) { modalTextChanged (e); }

// Takes over no text, as the other two callbacks do that. The editor is hidden, not deleted, so
// its listeners and colours are still there for the next showEditor.
void TextInput::modalEditingFinished (ModalTextEditor*)
{
    editor->setVisible (false);
    repaint();
}

void TextInput::resized()
{
    if (editor != nullptr)
        editor->setBounds (getLocalBounds());
}

void TextInput::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    const auto background = findColour (backgroundColourId);
    if (! background.isTransparent())
    {
        g.setColour (background);
        fillRoundedRectangleArea (g, bounds.reduced (1), 3.5f);
    }

    const bool editing = editor != nullptr && editor->isVisible();
    const auto outline = findColour (editing ? editingOutlineColourId : outlineColourId);
    if (! outline.isTransparent())
    {
        g.setColour (outline);
        drawInsetRoundedRectangle (g, bounds, 4.0f, 1.0f);
    }

    // The visible editor draws the text on its transparent background; drawing it here too would
    // show it twice.
    if (editing)
        return;

    g.setColour (findColour (textColourId));
    g.setFont (font);
    // The indent is taken off both sides: a field 100 wide with indent 5 leaves 90 pixels from x =
    // 5. Text that is too long ends in an ellipsis.
    g.drawText (text, juce::Rectangle<int> (indent, 0, getWidth() - 2 * indent, getHeight()), justification, true);
}
