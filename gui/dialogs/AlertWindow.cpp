/*
 * Builds message boxes from a list of result codes, sizes them to their text and buttons, and
 * reports the pressed button. The create functions all go through create(), which adds a button
 * per code; each addition measures the alert and lays it out again. A click looks up the code
 * stored at the button's index, hides the alert and posts the answer to the caller.
 */
#include "gui/dialogs/AlertWindow.h"
#include "gui/widgets/DefaultLookAndFeel.h"

namespace Trelvik
{
juce::String AlertWindow::getButtonText (int resultCode)
{
    // Indexed by result code, so the order must match the Result enum: saveAs is 5 and gives "Save
    // as". A code outside 0 to 7 gives an empty text.
    static const char* const texts[] = { "Cancel", "No", "Yes", "OK", "Overwrite", "Save as", "Discard", "Replace" };
    return juce::isPositiveAndBelow (resultCode, (int) std::size (texts)) ? juce::String (texts[resultCode]) : juce::String();
}

std::unique_ptr<AlertWindow> AlertWindow::create (const juce::String& title, const juce::String& message, Caller* caller,
                                                  std::initializer_list<int> results)
{
    auto alert = std::make_unique<AlertWindow>();
    alert->setTitle (title);
    alert->label.setText (message, juce::dontSendNotification);
    alert->measure();
    for (int code : results)
        alert->addButton (getButtonText (code), code);
    // A plain pointer that the alert doesn't own: the caller must stay alive as long as an answer
    // can still arrive. Null is allowed and means that nobody is told.
    alert->caller = caller;
    return alert;
}

std::unique_ptr<AlertWindow> AlertWindow::createOkAlert (const juce::String& title, const juce::String& message, Caller* caller)
{
    return create (title, message, caller, { ok });
}

std::unique_ptr<AlertWindow> AlertWindow::createYesNoAlert (const juce::String& title, const juce::String& message,
                                                            Caller* caller)
{
    return create (title, message, caller, { yes, no });
}

std::unique_ptr<AlertWindow> AlertWindow::createYesCancelAlert (const juce::String& title, const juce::String& message,
                                                                Caller* caller)
{
    return create (title, message, caller, { yes, cancel });
}

std::unique_ptr<AlertWindow> AlertWindow::createSaveOverwriteDiscardAlert (const juce::String& title, const juce::String& message,
                                                                           Caller* caller)
{
    // The list order is the button order: button 0 answers 5, button 1 answers 4 and button 2
    // answers 6.
    return create (title, message, caller, { saveAs, overwrite, discard });
}

std::unique_ptr<AlertWindow> AlertWindow::createReplaceCancelAlert (const juce::String& title, const juce::String& message,
                                                                    Caller* caller)
{
    return create (title, message, caller, { replace, cancel });
}

AlertWindow::AlertWindow()
{
    row.setAlignment (2);
    label.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (label);
    addAndMakeVisible (row);
    AlertWindow::lookAndFeelChanged();
}

AlertWindow::~AlertWindow()
{
    for (auto* b : buttons)
        b->removeListener (this);
}

void AlertWindow::addButton (const juce::String& text, int resultCode)
{
    // The array owns the button; the row only shows it as a child.
    auto* button = buttons.add (new TextButtonEx (text, 0));
    button->addListener (this);
    // addChildComponent() doesn't make its child visible, so this is needed for the button to
    // appear.
    button->setVisible (true);
    row.addChildComponent (button);
    // Kept in step with buttons: buttonClicked() uses one index for both arrays.
    resultCodes.add (resultCode);
    measure();
    // Called explicitly because a longer row may leave the alert's size unchanged under a wide
    // message, and JUCE calls resized() only when the size changes. The row must still move to
    // stay at the right edge.
    resized();
}

void AlertWindow::measureWithin (std::optional<juce::Rectangle<int>> area)
{
    // Without an editor yet the message is measured in one line; shown, the
    // alert keeps its margin inside the editor, and a long message (a name or
    // path quoted) wraps there instead of pushing the buttons out of sight.
    const int frameWidth = 2 * frameSize, frameHeight = 2 * frameSize + (isTitleBarVisible() ? titleBarSpace : 0);
    // The 10 is the gap between message and buttons that resized() takes off again; change both
    // together.
    const int buttonsHeight = row.getHeight() + 10;
    int textWidth = label.getOneLineWidth();
    // In an area 400 wide with a frame of 10 in all, the limit is 400 - 20 - 10 = 370: a message
    // of 600 pixels is cut to 370 here and wraps, while one of 200 keeps its width.
    if (area.has_value())
        textWidth = juce::jmin (textWidth, area->getWidth() - 2 * marginInEditor - frameWidth);
    // Never narrower than the buttons. The height comes after this, since it depends on the final
    // width.
    const int width = juce::jmax (textWidth, row.getWidth());
    int textHeight = label.getHeightFor (width);
    if (area.has_value())
        textHeight = juce::jmin (textHeight, area->getHeight() - 2 * marginInEditor - frameHeight - buttonsHeight);
    // At least one line of text is reserved, even for an empty message or a very low area.
    setContentSize (width, buttonsHeight + juce::jmax (textHeight, (int) std::ceil (label.getFont().getHeight())));
}

void AlertWindow::lookAndFeelChanged()
{
    WindowComponent::lookAndFeelChanged();
    if (auto* lf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
    {
        label.setFont (lf->getDefaultFont());
        measure();
    }
}

void AlertWindow::resized()
{
    WindowComponent::resized();
    juce::Rectangle<int> content;
    getContentBounds (content);
    // Buttons are taken off the bottom first, so the message gets what is left above them.
    auto strip = content.removeFromBottom (row.getHeight());
    content.removeFromBottom (10);
    row.setTopLeftPosition (strip.getRight() - row.getWidth(), strip.getY());
    label.setBounds (content);
    repaint();
}

void AlertWindow::parentHierarchyChanged()
{
    WindowComponent::parentHierarchyChanged();
    // getLookAndFeel() searches up through the parents, so a new parent can bring another font as
    // well as another area to fit into. This leads to lookAndFeelChanged(), which measures again.
    sendLookAndFeelChange();
}

void AlertWindow::buttonClicked (juce::Button* button)
{
    WindowComponent::buttonClicked (button);

    int index = -1;
    for (int i = 0; i < buttons.size() && index < 0; ++i)
        if (buttons.getUnchecked (i) == button)
            index = i;
    // A button that isn't one of the answer buttons has been dealt with by the base class and
    // gives no result.
    if (index < 0)
        return;

    hide();
    // The pressed button is still on the call stack: the answer goes out on a
    // later message, so the owner may delete or replace this alert in it.
    const int code = resultCodes[index];
    juce::Component::SafePointer<AlertWindow> alert (this);
    juce::MessageManager::callAsync ([alert, code] {
        // The safe pointer turns null if the alert was deleted in the meantime; the answer is then
        // dropped.
        if (alert != nullptr && alert->caller != nullptr)
            alert->caller->alertWindowResult (alert.getComponent(), code);
    });
}
} // namespace Trelvik
