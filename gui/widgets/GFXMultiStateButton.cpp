/*
 * Shows one of several states and fires an event when clicked. The click handler does not touch
 * the state, which changes through a parameter update or setState. The skin's state count and
 * style fix the strip's layout: one frame for each state in 2D, a released and pressed pair in 3D.
 * Without a strip, a box with a dot that grows with the state is drawn instead.
 */
#include "gui/widgets/GFXMultiStateButton.h"
#include "gui/widgets/ButtonActions.h"
#include "gui/widgets/FallbackLook.h"
#include "gui/widgets/ImageStrip.h"
#include "parameters/XmlHelpers.h"
#include "platform/ResourceLoader.h"
#include <cmath>

GFXMultiStateButton::GFXMultiStateButton (const juce::String& name) : juce::Button (name)
{
    // A click leaves the keyboard to the host: Space or Return must not press it.
    setWantsKeyboardFocus (false);
    // The state shown lives in this class, so the framework's own on/off toggle stays unused.
    setClickingTogglesState (false);
    setTriggeredOnMouseDown (false);
}

void GFXMultiStateButton::addAction (const juce::String& type, int uid, const juce::String&)
{
    if (type == "onClick")
        clickUid = uid;
    else if (type == "onClickWithCtrl")
        ctrlClickUid = uid;
    else if (type == "onRightClick")
        rightClickUid = uid;
}

void GFXMultiStateButton::loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                                       BasePluginEditor* editor)
{
    using namespace XmlHelpers;
    GUIController::loadFromXml (element, parameters, events, editor);
    loadPos (element);
    loadSize (element);
    if (hasTagName (element, "MultiStateButton"))
    {
        const auto styleText = getAttribute (element, "style", "2D");
        if (styleText == "2D")
            style = style2D;
        else if (styleText == "3D")
            style = style3D;
        // A missing count, or one below 2, keeps the current number of states.
        const int count = getIntAttribute (element, "states");
        if (count > 1)
            states = count;

        if (auto* gfx = getChildByName (element, "gfx"))
        {
            juce::Image loaded;
            // If the image cannot be loaded, the previous one and its frame count stay in use.
            if (loadResourceImage (getAttribute (*gfx, "resource"), loaded) && loaded.isValid())
            {
                image = loaded;
                // Needs the style and count read above: 3 states make 3 frames in 2D and 6 in 3D.
                framesNum = style == style3D ? 2 * states : states;
                setFrameSize (image.getWidth(), ImageStrip::frameHeight (image, framesNum));
            }
        }
        setTriggeredOnMouseDown (
            ButtonActions::readTriggerOnPress (getAttribute (element, "clickEvent", "onRelease"), getTriggeredOnMouseDown()));
        setRadioGroupId (getIntAttribute (element, "radioGroupId"));
    }
    repaint();
}

void GFXMultiStateButton::updateFromParameter (Parameter* p)
{
    if (p == nullptr)
        return;
    float x = p->getNormalisedValue();
    x = std::isnan (x) ? 0.0f : juce::jlimit (0.0f, 1.0f, x);
    // Spreads 0..1 evenly over the states: with 3 of them, 0.5 gives floor (2 * 0.5 + 0.5) = 1.
    setState ((int) std::floor ((float) (states - 1) * x + 0.5f));
}

void GFXMultiStateButton::frameSizeChanged() { setSize (frameWidth, frameHeight); }

void GFXMultiStateButton::positionChanged() { setTopLeftPosition (skinX, skinY); }

void GFXMultiStateButton::setState (int s)
{
    if (s == state)
        return;
    state = s;
    repaint();
}

void GFXMultiStateButton::clicked (const juce::ModifierKeys& mods)
{
    const int uid = ButtonActions::chooseUid (mods, clickUid, ctrlClickUid, rightClickUid);
    // A click with no event set for it yields -1 and does nothing.
    if (uid != -1)
        notifyEventFired (uid);
}

// In 3D a state's pressed frame follows its released one, so state 2 uses frames 4 and 5. The lit
// blink phase shows state 0 instead, and in 3D it still answers to a press.
int GFXMultiStateButton::getFrameToShow (bool isMouseOver, bool isButtonDown) const
{
    const int pressed = isMouseOver && isButtonDown ? 1 : 0;
    if (isBlinkPhaseOn())
        return style == style3D ? pressed : 0;
    return style == style3D ? 2 * state + pressed : state;
}

void GFXMultiStateButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    if (hasStrip())
    {
        drawFrame (g, getFrameToShow (isMouseOver, isButtonDown));
        return;
    }
    // The state is the editor's and may lie outside 0..states-1: the dot stays inside the box.
    const float share = juce::jlimit (0.0f, 1.0f, (float) state / (float) juce::jmax (1, states - 1));
    // The dot runs from 2 to 12 pixels, so even state 0 shows one: state 1 of 3 gives 0.5 * 10 + 2
    // = 7.
    FallbackLook::drawStateBox (g, getWidth(), getHeight(), FallbackLook::grey (isMouseOver && isButtonDown ? 0.4f : 0.9f),
                                share * 10.0f + 2.0f);
}
