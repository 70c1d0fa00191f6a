#pragma once

// Shared helpers of the widget tests: the real parameter and event tables,
// skin snippets, rendering widgets into images and synthetic mouse events.
#include "fixture/TestStrips.h"
#include "parameters/EventsMap.h"
#include "gui/widgets/GUIController.h"
#include "parameters/ParameterManager.h"
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace widgettest
{
struct Tables
{
    Tables()
    {
        parameters.loadFromResource ("parameters.xml");
        events.loadFromResource ("events.xml");
        events.addBuiltInCommands();
    }

    Parameter* parameter (const juce::String& name) const
    {
        auto* p = parameters.findParameterByName (name);
        EXPECT_NE (p, nullptr) << name;
        return p;
    }

    // Reads a widget from a skin element written as text.
    void load (GUIController& widget, const juce::String& xml, BasePluginEditor* editor = nullptr)
    {
        auto element = juce::XmlDocument::parse (xml);
        ASSERT_NE (element, nullptr) << xml;
        widget.loadFromXml (*element, parameters, events, editor);
        if (auto* p = widget.getParameter())
            widget.updateFromParameter (p);
    }

    ParameterManager parameters;
    EventsMap events;
};

inline juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

inline bool anyPixelDrawn (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;
    return false;
}

// True when the region of `image` at (x, y) equals `expected` pixel by pixel.
inline bool showsImageAt (const juce::Image& image, const juce::Image& expected, int x = 0, int y = 0)
{
    if (x + expected.getWidth() > image.getWidth() || y + expected.getHeight() > image.getHeight())
        return false;
    for (int j = 0; j < expected.getHeight(); ++j)
        for (int i = 0; i < expected.getWidth(); ++i)
            if (image.getPixelAt (x + i, y + j) != expected.getPixelAt (i, j))
                return false;
    return true;
}

// Which frame of the named strip the image shows at (x, y); -1 for none.
inline int shownFrame (const juce::Image& image, const juce::String& strip, int x = 0, int y = 0)
{
    const auto& spec = teststrips::find (strip);
    for (int f = 0; f < spec.frames; ++f)
        if (showsImageAt (image, teststrips::frame (strip, f), x, y))
            return f;
    return -1;
}

inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::Point<float> downPosition,
                                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, downPosition, now, 1,
                             dragged);
}

// A press at `from`, drags through `path` and a release at the last point.
inline void drag (juce::Component& c, juce::Point<float> from, std::initializer_list<juce::Point<float>> path,
                  juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    c.mouseDown (mouseAt (c, from, from, mods));
    auto last = from;
    for (auto p : path)
    {
        c.mouseDrag (mouseAt (c, p, from, mods, true));
        last = p;
    }
    // A release still carries the button it lets go of.
    c.mouseUp (mouseAt (c, last, from, mods, true));
}

inline void click (juce::Component& c, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    c.mouseDown (mouseAt (c, centre, centre, mods));
    c.mouseUp (mouseAt (c, centre, centre, mods));
}

// Records every controller notification in order.
struct RecordingListener : GUIController::Listener
{
    void controllerChangeGestureBegin (GUIController*) override { log.add ("begin"); }
    void controllerChangeGestureEnd (GUIController*) override { log.add ("end"); }
    void controllerValueChanged (GUIController*) override { log.add ("value"); }
    void eventFired (GUIController*, int uid) override { log.add ("event " + juce::String (uid)); }
    juce::StringArray log;
};

// Records what the parameter's synchronous listeners hear.
struct ParameterProbe : Parameter::Listener
{
    explicit ParameterProbe (Parameter* p) : parameter (p) { parameter->addListener (this); }
    ~ParameterProbe() override { parameter->removeListener (this); }
    void parameterChanged (Parameter* p) override { log.add ("set " + juce::String (p->getNormalisedValue(), 3)); }
    void parameterChangeGestureBegin (Parameter*) override { log.add ("gesture begin"); }
    void parameterChangeGestureEnd (Parameter*) override { log.add ("gesture end"); }
    Parameter* parameter;
    juce::StringArray log;
};
} // namespace widgettest
