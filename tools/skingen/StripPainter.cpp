#include "StripPainter.h"
#include "DotMatrixFont.h"
#include "Drawing.h"
#include "SkinPalette.h"

using juce::Colour;
using juce::Path;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// A recessed LCD box: dark shadow top-left, light edge bottom-right.
void lcdBox (juce::Graphics& g, juce::Rectangle<int> r)
{
    g.setColour (SkinPalette::lcdBackground);
    g.fillRect (r);
    g.setColour (Colour (0xff0e0a04));
    g.drawHorizontalLine (r.getY(), (float) r.getX(), (float) r.getRight());
    g.drawVerticalLine (r.getX(), (float) r.getY(), (float) r.getBottom());
    g.setColour (Colour (0xff4a4f58));
    g.drawHorizontalLine (r.getBottom() - 1, (float) r.getX(), (float) r.getRight());
    g.drawVerticalLine (r.getRight() - 1, (float) r.getY(), (float) r.getBottom());
}

void buttonBody (juce::Graphics& g, juce::Rectangle<float> r, bool pressed, float corner = 3.0f)
{
    g.setColour (SkinPalette::buttonBorder);
    g.fillRoundedRectangle (r, corner);
    const auto inner = r.reduced (1.0f);
    g.setGradientFill (juce::ColourGradient::vertical (
        pressed ? SkinPalette::buttonBottom.darker (0.2f) : SkinPalette::buttonTop, inner.getY(),
        pressed ? SkinPalette::buttonTop.darker (0.25f) : SkinPalette::buttonBottom, inner.getBottom()));
    g.fillRoundedRectangle (inner, corner - 1.0f);
    if (! pressed)
    {
        g.setColour (Colour (0x30ffffff));
        g.drawHorizontalLine ((int) inner.getY(), inner.getX() + 1.0f, inner.getRight() - 1.0f);
    }
}

juce::Path iconShape (const juce::String& icon, juce::Rectangle<float> r)
{
    Path p;
    const float cx = r.getCentreX(), cy = r.getCentreY();
    if (icon == "prev")
        p.addTriangle (cx + 2.0f, cy - 3.5f, cx + 2.0f, cy + 3.5f, cx - 2.5f, cy);
    else if (icon == "next")
        p.addTriangle (cx - 2.0f, cy - 3.5f, cx - 2.0f, cy + 3.5f, cx + 2.5f, cy);
    else if (icon == "menu")
        p.addTriangle (cx - 5.0f, cy - 2.5f, cx + 5.0f, cy - 2.5f, cx, cy + 3.5f);
    else if (icon == "browse")
    {
        // A folder.
        p.startNewSubPath (cx - 4.5f, cy - 3.0f);
        p.lineTo (cx - 1.5f, cy - 3.0f);
        p.lineTo (cx - 0.5f, cy - 2.0f);
        p.lineTo (cx + 4.5f, cy - 2.0f);
        p.lineTo (cx + 4.5f, cy + 3.5f);
        p.lineTo (cx - 4.5f, cy + 3.5f);
        p.closeSubPath();
    }
    else if (icon == "save")
    {
        Path disk;
        disk.addRectangle (cx - 4.0f, cy - 4.0f, 8.0f, 8.0f);
        disk.addRectangle (cx - 2.0f, cy - 4.0f, 4.0f, 3.0f);
        disk.addRectangle (cx - 2.5f, cy + 1.0f, 5.0f, 3.0f);
        disk.setUsingNonZeroWinding (false);
        p = disk;
    }
    else if (icon == "copy")
    {
        p.addPath (Drawing::stroke (
            [&] {
                Path s;
                s.addRectangle (cx - 4.5f, cy - 4.0f, 6.0f, 6.0f);
                return s;
            }(),
            1.0f, false));
        p.addRectangle (cx - 1.5f, cy - 1.0f, 6.0f, 6.0f);
    }
    else if (icon == "paste")
    {
        p.addPath (Drawing::stroke (
            [&] {
                Path s;
                s.addRectangle (cx - 4.0f, cy - 3.5f, 8.0f, 8.0f);
                return s;
            }(),
            1.0f, false));
        p.addRectangle (cx - 2.0f, cy - 5.0f, 4.0f, 2.5f);
        p.addRectangle (cx - 2.0f, cy - 0.5f, 4.0f, 1.0f);
        p.addRectangle (cx - 2.0f, cy + 1.5f, 4.0f, 1.0f);
    }
    else if (icon == "settings")
    {
        for (int i = 0; i < 8; ++i)
        {
            Path tooth;
            tooth.addRectangle (-1.0f, -5.0f, 2.0f, 3.0f);
            tooth.applyTransform (juce::AffineTransform::rotation ((float) i * pi / 4.0f).translated (cx, cy));
            p.addPath (tooth);
        }
        Path ring;
        ring.addEllipse (cx - 3.5f, cy - 3.5f, 7.0f, 7.0f);
        p.addPath (Drawing::stroke (ring, 2.0f, false));
    }
    return p;
}
} // namespace

juce::Image StripPainter::knobFrame (int size, float position, bool bipolar)
{
    // Track ring with the value arc over it, a shaded body and a light pointer.
    auto image = Drawing::newImage (size, size);
    juce::Graphics g (image);
    const float s = (float) size;
    const float centre = s * 0.5f, radius = s * 0.5f - 1.0f;
    const float start = -0.75f * pi, end = 0.75f * pi;
    const float angle = start + (end - start) * position;
    const float ring = s >= 28 ? 2.5f : 2.0f;

    Path track;
    track.addCentredArc (centre, centre, radius - ring * 0.5f, radius - ring * 0.5f, 0.0f, start, end, true);
    g.setColour (SkinPalette::track);
    g.strokePath (track, juce::PathStrokeType (ring, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    const float from = bipolar ? 0.0f : start;
    if (std::abs (angle - from) > 0.001f)
    {
        Path value;
        value.addCentredArc (centre, centre, radius - ring * 0.5f, radius - ring * 0.5f, 0.0f, juce::jmin (from, angle),
                             juce::jmax (from, angle), true);
        g.setColour (SkinPalette::amber);
        g.strokePath (value, juce::PathStrokeType (ring, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    const float body = radius - ring - 1.5f;
    g.setColour (Colour (0x66000000));
    g.fillEllipse (centre - body, centre - body + 1.0f, body * 2.0f, body * 2.0f);
    g.setGradientFill (
        juce::ColourGradient::vertical (SkinPalette::knobTop, centre - body, SkinPalette::knobBottom, centre + body));
    g.fillEllipse (centre - body, centre - body, body * 2.0f, body * 2.0f);
    g.setColour (Colour (0xff1a1d21));
    g.drawEllipse (centre - body, centre - body, body * 2.0f, body * 2.0f, 0.8f);

    Path needle;
    needle.startNewSubPath (centre + body * 0.25f * std::sin (angle), centre - body * 0.25f * std::cos (angle));
    needle.lineTo (centre + body * 0.85f * std::sin (angle), centre - body * 0.85f * std::cos (angle));
    g.setColour (SkinPalette::pointer);
    g.strokePath (needle,
                  juce::PathStrokeType (s >= 28 ? 2.0f : 1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

juce::Image StripPainter::faderFrame (int width, int height, float position)
{
    auto image = Drawing::newImage (width, height);
    juce::Graphics g (image);
    const int capH = width >= 18 ? 10 : 8, capW = width - 2;
    const float travel = (float) (height - capH);
    const float capY = travel * (1.0f - position);
    const float slotX = (float) width * 0.5f - 2.0f;

    g.setColour (Colour (0xff15171a));
    g.fillRoundedRectangle (slotX, 2.0f, 4.0f, (float) height - 4.0f, 2.0f);
    g.setColour (Colour (0xff4a5059));
    for (int i = 0; i <= 4; ++i)
    {
        const int y = capH / 2 + (int) std::round (travel * (float) i / 4.0f);
        g.drawHorizontalLine (y, 0.0f, 3.0f);
        g.drawHorizontalLine (y, (float) width - 3.0f, (float) width);
    }
    // The lit part of the slot shows the value, like a knob's arc.
    g.setColour (SkinPalette::amber.withAlpha (0.8f));
    g.fillRect (slotX + 1.0f, capY + (float) capH * 0.5f, 2.0f,
                juce::jmax (0.0f, (float) height - 3.0f - capY - (float) capH * 0.5f));

    const juce::Rectangle<float> cap (1.0f, capY, (float) capW, (float) capH);
    g.setColour (Colour (0x80000000));
    g.fillRoundedRectangle (cap.translated (0.0f, 1.0f), 2.0f);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff6a717b), cap.getY(), Colour (0xff2e3238), cap.getBottom()));
    g.fillRoundedRectangle (cap, 2.0f);
    g.setColour (SkinPalette::amber);
    g.fillRect (cap.getX() + 2.0f, cap.getCentreY() - 0.5f, cap.getWidth() - 4.0f, 1.0f);
    return image;
}

juce::Image StripPainter::lcdFrame (int width, int height, const juce::String& text)
{
    auto image = Drawing::newImage (width, height);
    juce::Graphics g (image);
    lcdBox (g, image.getBounds());
    DotMatrixFont::drawCentred (g, text, image.getBounds(), SkinPalette::lcdText);
    return image;
}

juce::Image StripPainter::segmentsFrame (int width, int height, const juce::StringArray& texts, int selected)
{
    auto image = Drawing::newImage (width, height);
    juce::Graphics g (image);
    lcdBox (g, image.getBounds());
    const int n = juce::jmax (1, texts.size());
    for (int i = 0; i < n; ++i)
    {
        const int x0 = width * i / n, x1 = width * (i + 1) / n;
        const juce::Rectangle<int> seg (x0, 0, x1 - x0, height);
        if (i == selected)
        {
            g.setColour (SkinPalette::amber);
            g.fillRect (seg.reduced (1));
        }
        else if (i > 0)
        {
            g.setColour (Colour (0xff3a3026));
            g.drawVerticalLine (x0, 2.0f, (float) height - 2.0f);
        }
        DotMatrixFont::drawCentred (g, texts[i], seg,
                                    i == selected ? SkinPalette::lcdBackground : SkinPalette::lcdText.withAlpha (0.55f));
    }
    return image;
}

juce::Image StripPainter::ledFrame (int width, int height, bool on)
{
    auto image = Drawing::newImage (width, height);
    juce::Graphics g (image);
    buttonBody (g, image.getBounds().toFloat(), false);
    const float d = (float) height - 6.0f;
    const juce::Rectangle<float> led ((float) width * 0.5f - d * 0.5f - 0.5f, 3.0f, d + 1.0f, d);
    if (on)
    {
        g.setColour (SkinPalette::ledOn.withAlpha (0.35f));
        g.fillEllipse (led.expanded (1.5f));
    }
    g.setColour (on ? SkinPalette::ledOn : SkinPalette::ledOff);
    g.fillEllipse (led);
    if (on)
    {
        g.setColour (Colour (0x90ffffff));
        g.fillEllipse (led.getX() + led.getWidth() * 0.3f, led.getY() + 1.0f, led.getWidth() * 0.3f, led.getHeight() * 0.3f);
    }
    return image;
}

juce::Image StripPainter::stepFrame (int width, int height, bool on, juce::Colour colour)
{
    auto image = Drawing::newImage (width, height);
    juce::Graphics g (image);
    const auto r = image.getBounds().toFloat().reduced (1.0f, 1.0f);
    g.setColour (SkinPalette::buttonBorder);
    g.fillRoundedRectangle (r, 3.0f);
    if (on)
        g.setGradientFill (
            juce::ColourGradient::vertical (colour.brighter (0.25f), r.getY(), colour.darker (0.2f), r.getBottom()));
    else
        g.setGradientFill (
            juce::ColourGradient::vertical (SkinPalette::buttonTop, r.getY(), SkinPalette::buttonBottom, r.getBottom()));
    g.fillRoundedRectangle (r.reduced (1.0f), 2.0f);
    return image;
}

juce::Image StripPainter::pushFrame (int width, int height, const juce::String& label, bool lit, bool pressed)
{
    auto image = Drawing::newImage (width, height);
    juce::Graphics g (image);
    buttonBody (g, image.getBounds().toFloat(), pressed);
    const int shift = pressed ? 1 : 0;
    const auto area = image.getBounds().translated (0, shift);
    DotMatrixFont::drawCentred (g, label, area, lit ? SkinPalette::amber : SkinPalette::caption.withAlpha (0.85f));
    if (lit)
    {
        // A lit strip along the bottom edge marks the chosen state.
        g.setColour (SkinPalette::amber);
        g.fillRect (3, height - 3 + shift, width - 6, 1);
    }
    return image;
}

juce::Image StripPainter::iconButtonFrame (int width, int height, const juce::String& icon, bool pressed)
{
    auto image = Drawing::newImage (width, height);
    juce::Graphics g (image);
    buttonBody (g, image.getBounds().toFloat(), pressed);
    auto area = image.getBounds().toFloat().translated (0.0f, pressed ? 1.0f : 0.0f);
    g.setColour (pressed ? SkinPalette::amber : Colour (0xffdfe3e8));
    g.fillPath (iconShape (icon, area));
    return image;
}

juce::Image StripPainter::lampFrame (int width, int height, juce::Colour colour, bool on)
{
    auto image = Drawing::newImage (width, height);
    juce::Graphics g (image);
    const auto r = image.getBounds().toFloat();
    g.setColour (Colour (0xff121316));
    g.fillEllipse (r);
    g.setColour (on ? colour : colour.withMultipliedBrightness (0.28f).withMultipliedSaturation (0.7f));
    g.fillEllipse (r.reduced (1.0f));
    if (on)
    {
        g.setColour (Colour (0xa0ffffff));
        g.fillEllipse (r.getCentreX() - 1.0f, r.getY() + 1.5f, 1.5f, 1.5f);
    }
    return image;
}

juce::Image StripPainter::meterFrame (int width, int height, int level, int levels)
{
    // Segments light from the bottom: green, yellow in the top quarter, red in the top tenth.
    auto image = Drawing::newImage (width, height);
    juce::Graphics g (image);
    g.fillAll (Colour (0xff121316));
    const int segments = levels - 1;
    const float pitch = (float) (height - 2) / (float) segments;
    for (int i = 0; i < segments; ++i)
    {
        const float top = (float) height - 1.0f - pitch * (float) (i + 1);
        const float fraction = (float) (i + 1) / (float) segments;
        auto colour = fraction > 0.9f    ? SkinPalette::meterRed
                      : fraction > 0.75f ? SkinPalette::meterYellow
                                         : SkinPalette::meterGreen;
        g.setColour (i < level ? colour : colour.withMultipliedBrightness (0.2f));
        g.fillRect (juce::Rectangle<float> (1.0f, top + 0.5f, (float) width - 2.0f, pitch - 1.0f));
    }
    return image;
}

juce::Image StripPainter::channelFrame (int width, int height, int frame)
{
    auto image = Drawing::newImage (width, height);
    juce::Graphics g (image);
    lcdBox (g, image.getBounds());
    if (frame > 0)
        DotMatrixFont::drawCentred (g, frame == 1 ? juce::String ("ALL") : juce::String (frame - 1), image.getBounds(),
                                    SkinPalette::lcdText);
    return image;
}

juce::Image StripPainter::wheelFrame (int width, int height, float position, bool centred)
{
    // A ribbed cylinder in a dark slot; ribs and the index line roll with the value.
    auto image = Drawing::newImage (width, height);
    juce::Graphics g (image);
    g.setColour (Colour (0xff121316));
    g.fillRoundedRectangle (image.getBounds().toFloat(), 4.0f);
    const auto wheel = image.getBounds().toFloat().reduced (4.0f, 5.0f);
    g.setGradientFill (
        juce::ColourGradient::horizontal (Colour (0xff2a2d33), wheel.getX(), Colour (0xff2a2d33), wheel.getRight()));
    juce::ColourGradient shade (Colour (0xff1e2025), 0.0f, wheel.getY(), Colour (0xff1e2025), 0.0f, wheel.getBottom(), false);
    shade.addColour (0.5, Colour (0xff5a616b));
    g.setGradientFill (shade);
    g.fillRoundedRectangle (wheel, 3.0f);

    const float roll = (position - 0.5f) * pi * 0.9f;
    for (int i = -12; i <= 12; ++i)
    {
        const float a = roll + (float) i * pi / 14.0f;
        if (std::abs (a) >= pi * 0.5f)
            continue;
        const float y = wheel.getCentreY() - std::sin (a) * wheel.getHeight() * 0.5f;
        const float fade = std::cos (a);
        g.setColour (Colour (0xff0e0f12).withAlpha (0.35f + 0.5f * fade));
        g.fillRect (wheel.getX() + 1.0f, y - 0.5f, wheel.getWidth() - 2.0f, 1.0f);
    }
    const float ya = wheel.getCentreY() - std::sin (roll) * wheel.getHeight() * 0.5f;
    g.setColour (SkinPalette::amber);
    g.fillRect (wheel.getX() + 1.0f, ya - 1.0f, wheel.getWidth() - 2.0f, 2.0f);
    if (centred)
    {
        g.setColour (Colour (0x70ffffff));
        g.fillRect (0.0f, wheel.getCentreY() - 0.5f, 2.0f, 1.0f);
        g.fillRect ((float) width - 2.0f, wheel.getCentreY() - 0.5f, 2.0f, 1.0f);
    }
    return image;
}

juce::Image StripPainter::padlockFrame (int width, int height, bool locked)
{
    auto image = Drawing::newImage (width, height);
    juce::Graphics g (image);
    const float w = (float) width;
    Path shackle;
    const float lift = locked ? 0.0f : 2.0f, top = 1.5f - (locked ? 0.0f : 0.5f);
    const float r = w * 0.27f;
    shackle.startNewSubPath (w * 0.5f - r, 7.0f - lift);
    shackle.lineTo (w * 0.5f - r, top + r);
    shackle.addCentredArc (w * 0.5f, top + r, r, r, 0.0f, -pi * 0.5f, pi * 0.5f);
    shackle.lineTo (w * 0.5f + r, locked ? 7.0f : top + r + 1.0f);
    g.setColour (locked ? SkinPalette::amber : Colour (0xff7c848f));
    g.strokePath (shackle, juce::PathStrokeType (1.5f));
    const juce::Rectangle<float> body (1.0f, 6.5f, w - 2.0f, (float) height - 7.0f);
    g.setColour (locked ? SkinPalette::amber : Colour (0xff7c848f));
    g.fillRoundedRectangle (body, 1.5f);
    g.setColour (SkinPalette::sectionBorder);
    g.fillRect (w * 0.5f - 0.5f, body.getY() + 2.0f, 1.0f, 3.0f);
    return image;
}

juce::Image StripPainter::selectorFrame (int width, int height, const juce::String& text)
{
    auto image = Drawing::newImage (width, height);
    juce::Graphics g (image);
    lcdBox (g, image.getBounds());
    DotMatrixFont::draw (g, text, 5, (height - DotMatrixFont::glyphHeight) / 2, SkinPalette::lcdText);
    Path arrow;
    const float ax = (float) width - 10.0f, ay = (float) height * 0.5f;
    arrow.addTriangle (ax - 3.5f, ay - 2.0f, ax + 3.5f, ay - 2.0f, ax, ay + 2.5f);
    g.setColour (SkinPalette::lcdText);
    g.fillPath (arrow);
    return image;
}

juce::Image StripPainter::paint (const LayoutImage& li, int w, int h, int frames, juce::StringArray& errors)
{
    juce::Array<juce::Image> list;
    const auto& look = li.look;
    const auto text = [&li] (int i) { return li.texts[i]; };
    const float denominator = (float) juce::jmax (1, frames - 1);

    if (look == "knob" || look == "knob-bipolar")
        for (int i = 0; i < frames; ++i)
            list.add (knobFrame (w, (float) i / denominator, look == "knob-bipolar"));
    else if (look == "fader")
        for (int i = 0; i < frames; ++i)
            list.add (faderFrame (w, h, (float) i / denominator));
    else if (look == "bender" || look == "wheel")
        for (int i = 0; i < frames; ++i)
            list.add (wheelFrame (w, h, (float) i / denominator, look == "bender"));
    else if (look == "lcd")
        for (int i = 0; i < frames; ++i)
            list.add (lcdFrame (w, h, text (i)));
    else if (look == "segments")
        for (int i = 0; i < frames; ++i)
            list.add (segmentsFrame (w, h, li.texts, i));
    else if (look == "selector")
        for (int i = 0; i < frames; ++i)
            list.add (selectorFrame (w, h, text (i)));
    else if (look == "led")
        list = { ledFrame (w, h, false), ledFrame (w, h, true) };
    else if (look == "step")
    {
        const auto colour = text (0) == "green"  ? SkinPalette::green
                            : text (0) == "cyan" ? SkinPalette::cyan
                                                 : SkinPalette::amber;
        list = { stepFrame (w, h, false, colour), stepFrame (w, h, true, colour) };
    }
    else if (look == "push" || look == "push-inverted")
        // Two states, each normal then pressed; the inverted look is lit in state 0.
        for (int state = 0; state < frames / 2; ++state)
            for (bool pressed : { false, true })
                list.add (pushFrame (w, h, text (0), (state == 1) != (look == "push-inverted"), pressed));
    else if (look == "vowel")
        for (int state = 0; state < frames / 2; ++state)
            for (bool pressed : { false, true })
                list.add (pushFrame (w, h, text (state), true, pressed));
    else if (look == "label")
        list = { pushFrame (w, h, text (0), false, false), pushFrame (w, h, text (0), true, true) };
    else if (look == "icon")
        list = { iconButtonFrame (w, h, text (0), false), iconButtonFrame (w, h, text (0), true) };
    else if (look == "lamp")
    {
        const auto colour = text (0) == "green" ? SkinPalette::green
                            : text (0) == "red" ? SkinPalette::ledOn
                                                : SkinPalette::amber;
        list = { lampFrame (w, h, colour, false), lampFrame (w, h, colour, true) };
    }
    else if (look == "meter")
        for (int i = 0; i < frames; ++i)
            list.add (meterFrame (w, h, i, frames));
    else if (look == "channel")
        for (int i = 0; i < frames; ++i)
            list.add (channelFrame (w, h, i));
    else if (look == "padlock")
        list = { padlockFrame (w, h, false), padlockFrame (w, h, true) };
    else
    {
        errors.add (li.name + ": unknown look " + look);
        return {};
    }

    if (list.size() != frames)
    {
        errors.add (li.name + ": the look " + look + " gives " + juce::String (list.size()) + " frames, the widgets need "
                    + juce::String (frames));
        return {};
    }
    if (look == "segments")
        for (const auto& t : li.texts)
            if (DotMatrixFont::textWidth (t) > w / frames - 2)
                errors.add (li.name + ": \"" + t + "\" does not fit its segment");
    if ((look == "lcd" || look == "segments" || look == "selector") && li.texts.size() != frames)
        errors.add (li.name + ": " + juce::String (li.texts.size()) + " texts for " + juce::String (frames) + " frames");
    for (const auto& t : li.texts)
        if ((look == "lcd" || look == "push" || look == "label" || look == "selector") && DotMatrixFont::textWidth (t) > w - 2)
            errors.add (li.name + ": \"" + t + "\" does not fit " + juce::String (w) + " pixels");
    return Drawing::stack (list);
}
