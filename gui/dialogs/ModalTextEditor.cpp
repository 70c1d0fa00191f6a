#include "gui/dialogs/ModalTextEditor.h"
#include "gui/widgets/RepaintWatch.h"

ModalTextEditor::ModalTextEditor (const juce::String& name) : juce::TextEditor (name, 0)
{
    setPopupMenuEnabled (false);
    setSelectAllWhenFocused (true);
    setWantsKeyboardFocus (true);
    addListener (this);
}

ModalTextEditor::~ModalTextEditor()
{
    if (rememberedParent != nullptr)
        rememberedParent->removeComponentListener (this);
    removeListener (this);
}

template <typename Callback>
void ModalTextEditor::tellListeners (Callback&& callback)
{
    // A listener may delete the field that owns this editor.
    const SafePointer<ModalTextEditor> alive (this);
    modalListeners.callChecked ([&alive] { return alive == nullptr; },
                                [this, &callback] (ModalListener& l) { callback (l, this); });
}

void ModalTextEditor::focusGained (FocusChangeType cause)
{
    if (! isOnDesktop())
    {
        rememberedText = getText();
        rememberedBounds = getBounds();
        rememberedParent = getParentComponent();
        // A temporary window keeps the editor's place on the screen.
        addToDesktop (juce::ComponentPeer::windowIsTemporary, nullptr);
        // Only the editor's refresh paints the windows, and a repaint outside
        // the editor's own does not wake it: each one asked of the field on the
        // desktop is asked of the place it left as well.
        if (rememberedParent != nullptr)
            rememberedParent->addComponentListener (this);
        if (rememberedParent != nullptr)
            setCachedComponentImage (new RepaintWatch (*this, [home = rememberedParent, place = rememberedBounds] {
                if (home != nullptr)
                    home->repaint (place);
            }));
        grabKeyboardFocus();
    }
    juce::TextEditor::focusGained (cause);
    repaint();
}

void ModalTextEditor::focusLost (FocusChangeType cause)
{
    const SafePointer<ModalTextEditor> alive (this);
    const bool wasOnDesktop = isOnDesktop();
    if (wasOnDesktop)
        setCachedComponentImage (nullptr);
    if (wasOnDesktop && rememberedParent != nullptr)
    {
        rememberedParent->removeComponentListener (this);
        rememberedParent->addChildComponent (this, -1);
        setBounds (rememberedBounds);
        setHighlightedRegion ({});
    }

    if (getText() != rememberedText)
    {
        tellListeners ([] (ModalListener& l, ModalTextEditor* e) { l.modalTextCommitted (e); });
        if (alive == nullptr)
            return;
        rememberedText = getText();
    }

    if (wasOnDesktop)
    {
        tellListeners ([] (ModalListener& l, ModalTextEditor* e) { l.modalEditingFinished (e); });
        if (alive == nullptr)
            return;
    }

    juce::TextEditor::focusLost (cause);
    repaint();
}

void ModalTextEditor::textEditorTextChanged (juce::TextEditor&)
{
    tellListeners ([] (ModalListener& l, ModalTextEditor* e) { l.modalTextChanged (e); });
}

void ModalTextEditor::textEditorReturnKeyPressed (juce::TextEditor&) { focusLost (focusChangedDirectly); }

// Told while the framework walks the hidden components: the edit ends on a later cycle.
void ModalTextEditor::cancelUnlessPlaceShows()
{
    juce::MessageManager::callAsync ([self = SafePointer<ModalTextEditor> (this)] {
        if (self == nullptr || ! self->isOnDesktop() || self->rememberedParent == nullptr || self->rememberedParent->isShowing())
            return;
        // The focus goes first, through the framework: held while the field
        // hides, it would be handed to the hidden place it came from.
        self->setText (self->rememberedText, false);
        if (self->hasKeyboardFocus (false))
            self->giveAwayKeyboardFocus();
        if (self != nullptr)
            self->textEditorEscapeKeyPressed (*self);
    });
}

void ModalTextEditor::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    const SafePointer<ModalTextEditor> alive (this);
    setText (rememberedText, false);
    focusLost (focusChangedDirectly);
    if (alive != nullptr)
        tellListeners ([] (ModalListener& l, ModalTextEditor* e) { l.modalTextCancelled (e); });
}
