/*
 * Keeps a two-state button and its bound parameter in step and draws the state from an image strip
 * or as a plain box. A click flips the button first and then writes the new state to the
 * parameter; updates from the parameter set the button silently. A press also records its position
 * and state in the shared drag group, if there is one, and later drags are handed to that group.
 */
#include "gui/widgets/GFXToggleButton.h"
#include "gui/widgets/ButtonActions.h"
#include "gui/widgets/FallbackLook.h"
#include "gui/widgets/ImageStrip.h"
#include "gui/widgets/ToggleButtonDragGroup.h"
#include "parameters/XmlHelpers.h"
#include "platform/ResourceLoader.h"

GFXToggleButton::GFXToggleButton (const juce::String& name) : juce::Button (name)
{
    // A click leaves the keyboard to the host: Space or Return must not press it.
    setWantsKeyboardFocus (false);
    // JUCE flips the toggle state before it calls clicked(), which relies on this by writing the
    // state it finds.
    setClickingTogglesState (true);
    setTriggeredOnMouseDown (false);
}

// Leaves the group, which would otherwise keep a pointer to a deleted button.
GFXToggleButton::~GFXToggleButton() { setDragGroup (nullptr); }

void GFXToggleButton::loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                                   BasePluginEditor* editor)
{
    using namespace XmlHelpers;
    GUIController::loadFromXml (element, parameters, events, editor);
    loadPos (element);
    loadSize (element);
    if (hasTagName (element, "ToggleButton"))
    {
        const auto styleText = getAttribute (element, "style", "2D");
        if (styleText == "2D")
            style = style2D;
        else if (styleText == "3D")
            style = style3D;

        // Read after the style, because the style decides how many frames the image is cut into.
        // If the image cannot be loaded, the previous image and frame count stay.
        if (auto* gfx = getChildByName (element, "gfx"))
        {
            juce::Image loaded;
            if (loadResourceImage (getAttribute (*gfx, "resource"), loaded) && loaded.isValid())
            {
                image = loaded;
                framesNum = style == style3D ? 4 : 2;
                setFrameSize (image.getWidth(), ImageStrip::frameHeight (image, framesNum));
            }
        }
        setTriggeredOnMouseDown (
            ButtonActions::readTriggerOnPress (getAttribute (element, "clickEvent", "onRelease"), getTriggeredOnMouseDown()));
        // In JUCE, id 0 means no group; buttons under one parent that share another id switch each
        // other off.
        setRadioGroupId (getIntAttribute (element, "radioGroupId"));
    }
    repaint();
}

void GFXToggleButton::updateFromParameter (Parameter* p)
{
    // Without a notification JUCE does not call clicked(), so the value is not written back to the
    // parameter it came from.
    if (p != nullptr)
        setToggleState (p->getBoolValue(), juce::dontSendNotification);
}

void GFXToggleButton::frameSizeChanged() { setSize (frameWidth, frameHeight); }

void GFXToggleButton::positionChanged() { setTopLeftPosition (skinX, skinY); }

void GFXToggleButton::clicked()
{
    // Unbound, the button still flips on screen, but no value change is reported.
    if (auto* p = getParameter())
    {
        p->setBoolValue (getToggleState(), true);
        notifyValueChanged();
    }
}

void GFXToggleButton::mouseDown (const juce::MouseEvent& e)
{
    // The base handler runs first. A button that triggers on press has therefore already flipped
    // when its state is recorded below, while one that triggers on release still has its old
    // state.
    juce::Button::mouseDown (e);
    if (dragGroup != nullptr)
    {
        // Screen coordinates mean the same for each member of the group, unlike positions local to
        // one button.
        const auto screen = e.getScreenPosition();
        dragGroup->pressX = screen.x;
        dragGroup->pressY = screen.y;
        dragGroup->state = getToggleState();
    }
}

void GFXToggleButton::mouseDrag (const juce::MouseEvent& e)
{
    juce::Button::mouseDrag (e);
    if (dragGroup != nullptr)
        dragGroup->applyDrag (e.getScreenPosition());
}

void GFXToggleButton::setDragGroup (ToggleButtonDragGroup* group)
{
    // The old group is left before the new one is joined, so the button is not listed in both.
    // Null only leaves.
    if (dragGroup != nullptr)
        dragGroup->members.removeFirstMatchingValue (this);
    dragGroup = group;
    if (dragGroup != nullptr)
        dragGroup->members.addIfNotAlreadyThere (this);
}

void GFXToggleButton::setHighlighted (bool h)
{
    if (h == highlighted)
        return;
    highlighted = h;
    repaint();
}

int GFXToggleButton::getFrameToShow (bool isMouseOver, bool isButtonDown) const
{
    if (! isEnabled() || isBlinkPhaseOn())
        return 0;
    // Highlighting inverts the look and leaves the toggle state alone: a highlighted button that
    // is off shows as on, and one that is on shows as off.
    const int s = (getToggleState() != highlighted) ? 1 : 0;
    if (framesNum == 2)
        return s;
    // The frames come in pairs, at rest and pressed: off gives 0 and 1, on gives 2 and 3. The
    // pressed look needs the pointer over the button as well as the button down.
    if (framesNum == 4)
        return 2 * s + (isMouseOver && isButtonDown ? 1 : 0);
    return 0;
}

void GFXToggleButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    if (hasStrip())
    {
        drawFrame (g, getFrameToShow (isMouseOver, isButtonDown));
        return;
    }
    const auto area = getLocalBounds();
    g.setColour (FallbackLook::grey (0.7f));
    g.drawRect (area, 1);
    g.setColour (juce::Colours::black);
    g.drawFittedText (getToggleState() ? "On" : "Off", area, juce::Justification::centredTop, 2, 0.7f);
    const auto* p = getParameter();
    g.drawFittedText (p != nullptr ? p->getName() : juce::String(), area, juce::Justification::centredBottom, 2, 0.7f);

    // The box takes three quarters of the smaller side, after 32 pixels of height are set aside
    // for the two texts. At 100 by 72 that is 0.75 * 40 = 30, placed at left 35 and top 21.
    const int x = (int) (0.75f * (float) juce::jmin (getHeight() - 32, getWidth()));
    const int left = (int) ((float) getWidth() / 2.0f - (float) x / 2.0f);
    const int top = (int) ((float) getHeight() / 2.0f - (float) x / 2.0f);
    if (x <= 0)
        return;
    // Follows the same rule as getFrameToShow: disabled or in the blink phase looks off, and
    // highlighting inverts.
    const bool filled = isEnabled() && ! isBlinkPhaseOn() && (getToggleState() != highlighted);
    if (filled)
        g.fillRect (left, top, x, x);
    else
        g.drawRect (left, top, x, x, 1);
}
