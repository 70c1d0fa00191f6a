/*
 * Keeps event ids set through addAction, picks one by the modifier keys on a click and passes it
 * to notifyEventFired. An id of -1 marks a kind of click without an event. The tooltip depends on
 * Ctrl, so it is refreshed both when the mouse enters and when a modifier key changes. Painting
 * uses strip frame 1 while pressed and 0 otherwise, or a plain box with the button's name.
 */
#include "gui/widgets/GFXButton.h"
#include "gui/widgets/ButtonActions.h"
#include "gui/widgets/FallbackLook.h"
#include "parameters/XmlHelpers.h"

GFXButton::GFXButton (const juce::String& name) : juce::Button (name)
{
    // A click leaves the keyboard to the host: Space or Return must not press it.
    setWantsKeyboardFocus (false);
    setClickingTogglesState (false);
    setTriggeredOnMouseDown (false);
    // Measured with the same font size that paintButton draws with, plus 8 pixels of room; change
    // the two together.
    if (name.isNotEmpty())
        setSize (juce::Font (12.0f).getStringWidth (name) + 8, 18);
    else
        setSize (18, 18);
}

void GFXButton::addAction (const juce::String& type, int uid, const juce::String& displayName)
{
    // A later action of the same type replaces the earlier one, and other types are ignored. The
    // right click's name is not kept because the tooltip has no use for it.
    if (type == "onClick")
    {
        clickUid = uid;
        clickName = displayName;
    }
    else if (type == "onClickWithCtrl")
    {
        ctrlClickUid = uid;
        ctrlClickName = displayName;
    }
    else if (type == "onRightClick")
    {
        rightClickUid = uid;
    }
}

void GFXButton::loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                             BasePluginEditor* editor)
{
    using namespace XmlHelpers;
    BaseGFXController::loadFromXml (element, parameters, events, editor);
    if (hasTagName (element, "Button"))
    {
        setTriggeredOnMouseDown (
            ButtonActions::readTriggerOnPress (getAttribute (element, "clickEvent", "onRelease"), getTriggeredOnMouseDown()));
        const auto repeat = getAttribute (element, "autorepeat", "no");
        // Held down, the button clicks again after 1000 ms and then every 100 ms; a negative first
        // delay turns repeating off. Any other text keeps the current setting.
        if (repeat == "yes")
            setRepeatSpeed (1000, 100, -1);
        else if (repeat == "no")
            setRepeatSpeed (-1, -1, -1);
    }
    applySkinBounds (*this);
    repaint();
}

void GFXButton::clicked (const juce::ModifierKeys& mods)
{
    const int uid = ButtonActions::chooseUid (mods, clickUid, ctrlClickUid, rightClickUid);
    if (uid != -1)
        notifyEventFired (uid);
}

void GFXButton::updateTooltip (const juce::ModifierKeys& mods)
{
    // Without a Ctrl event the tooltip stays on the plain click's name even while Ctrl is held.
    setTooltip (mods.isCtrlDown() && ctrlClickUid != -1 ? ctrlClickName : clickName);
}

void GFXButton::mouseEnter (const juce::MouseEvent& e)
{
    // The base class tracks hovering here, which painting relies on, so this call must stay.
    juce::Button::mouseEnter (e);
    updateTooltip (e.mods);
}

void GFXButton::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    juce::Button::modifierKeysChanged (mods);
    updateTooltip (mods);
}

void GFXButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    // Dragging off a held button shows it released again.
    const bool pressed = isMouseOver && isButtonDown;
    if (hasStrip())
    {
        drawFrame (g, pressed ? 1 : 0);
        return;
    }
    g.setColour (FallbackLook::grey (pressed ? 0.4f : 0.9f));
    g.fillRect (g.getClipBounds());
    g.setColour (juce::Colours::black);
    g.drawRect (getLocalBounds(), 1);
    if (getButtonText().isNotEmpty())
    {
        g.setFont (juce::Font (12.0f));
        g.setColour (isEnabled() ? juce::Colours::black : juce::Colour (128, 128, 128));
        g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
    }
}
