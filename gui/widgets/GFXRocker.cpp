/*
 * Turns a press on one half of the widget into a "less" or "more" event and shows that half as
 * pressed until release. Loading fills the four event ids through addAction and picks the
 * orientation; mouseDown then chooses the half and the id, and the drag and release handlers
 * change only what is drawn. No parameter is written here, so any effect on a value is up to the
 * listeners that receive the event.
 */
#include "gui/widgets/GFXRocker.h"
#include "gui/widgets/FallbackLook.h"
#include "parameters/XmlHelpers.h"

GFXRocker::GFXRocker (const juce::String& name) : juce::Component (name) {}

void GFXRocker::addAction (const juce::String& actionType, int uid, const juce::String&)
{
    // An id stays at -1 until its action is read. Other action types are ignored, and a repeated
    // type replaces the earlier id.
    if (actionType == "onLessClick")
        lessUid = uid;
    else if (actionType == "onMoreClick")
        moreUid = uid;
    else if (actionType == "onLessClickWithCtrl")
        lessCtrlUid = uid;
    else if (actionType == "onMoreClickWithCtrl")
        moreCtrlUid = uid;
}

void GFXRocker::loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                             BasePluginEditor* editor)
{
    using namespace XmlHelpers;
    BaseGFXController::loadFromXml (element, parameters, events, editor);
    if (hasTagName (element, "Rocker"))
    {
        // A missing attribute means vertical, while a text that matches neither word keeps the
        // current type. The comparison is case-sensitive.
        const auto typeText = getAttribute (element, "type", "vertical");
        if (typeText == "vertical")
            type = vertical;
        else if (typeText == "horizontal")
            type = horizontal;
    }
    applySkinBounds (*this);
    repaint();
}

void GFXRocker::mouseDown (const juce::MouseEvent& e)
{
    dragOutside = false;
    // y grows downwards, so the upper half is "more". At height 40, y 19 gives "more" and y 20
    // "less"; at width 40, x 21 gives "more" and x 20 "less".
    const bool more = type == vertical ? e.y < getHeight() / 2 : e.x > getWidth() / 2;
    const bool ctrl = e.mods.isCtrlDown();
    int uid;
    if (more)
    {
        pressedHalf = morePressed;
        uid = ctrl ? moreCtrlUid : moreUid;
    }
    else
    {
        pressedHalf = lessPressed;
        uid = ctrl ? lessCtrlUid : lessUid;
    }
    // A Ctrl press without a Ctrl action fires nothing; it does not fall back to the plain event.
    if (uid != -1)
        notifyEventFired (uid);
    repaint();
}

void GFXRocker::mouseDrag (const juce::MouseEvent& e)
{
    // pressedHalf is kept, so dragging back inside shows the pressed half again. The event is not
    // repeated.
    dragOutside = ! getLocalBounds().contains (e.getPosition());
    repaint();
}

void GFXRocker::mouseUp (const juce::MouseEvent&)
{
    dragOutside = false;
    pressedHalf = nonePressed;
    repaint();
}

void GFXRocker::paint (juce::Graphics& g)
{
    if (hasStrip())
    {
        drawFrame (g, getFrameToShow());
        return;
    }
    const int w = getWidth();
    const int h = getHeight();
    g.setColour (FallbackLook::grey (0.9f));
    g.fillRect (g.getClipBounds());
    const auto shade = [&] (bool pressed) { g.setColour (FallbackLook::grey (pressed ? 0.5f : 0.7f)); };
    if (type == vertical)
    {
        shade (pressedHalf == morePressed);
        // Both halves stop one pixel short of the middle: at height 40 they fill rows 0 to 18 and
        // 21 to 39, leaving a two-pixel gap.
        g.fillRect (0, 0, w, h / 2 - 1);
        shade (pressedHalf == lessPressed);
        g.fillRect (0, h / 2 + 1, w, h / 2 - 1);
    }
    else
    {
        shade (pressedHalf == lessPressed);
        g.fillRect (0, 0, w / 2 - 1, h);
        shade (pressedHalf == morePressed);
        g.fillRect (w / 2 + 1, 0, w / 2 - 1, h);
    }
    g.setColour (juce::Colours::black);
    g.drawRect (getLocalBounds(), 1);
}
