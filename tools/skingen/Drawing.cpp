/*
 * Provides the pixel and path helpers that the painters build on. newImage fixes the format of the
 * pictures made here; stack and crop rely on it, as they create their result with newImage and
 * fill it through copyPixels. The path helpers leave their input alone and return a new shape.
 */
#include "Drawing.h"
#include <cstring>

namespace Drawing
{
juce::Image newImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

void copyPixels (juce::Image& destination, int dx, int dy, const juce::Image& source, int sx, int sy, int w, int h)
{
    // Rows are copied as raw bytes with a length taken from the source's pixel size, so both
    // pictures must share one pixel format. Nothing here clips the block: it has to lie inside
    // both pictures. Going row by row allows for different line strides.
    const juce::Image::BitmapData from (source, sx, sy, w, h);
    juce::Image::BitmapData to (destination, dx, dy, w, h, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) (w * from.pixelStride));
}

juce::Image stack (const juce::Array<juce::Image>& frames)
{
    // With no frames there is no size to take, so the result is a null image.
    if (frames.isEmpty())
        return {};
    const int w = frames[0].getWidth(), h = frames[0].getHeight();
    auto strip = newImage (w, h * frames.size());
    for (int i = 0; i < frames.size(); ++i)
        copyPixels (strip, 0, i * h, frames[i], 0, 0, w, h);
    return strip;
}

juce::Image crop (const juce::Image& image, juce::Rectangle<int> area)
{
    auto out = newImage (area.getWidth(), area.getHeight());
    copyPixels (out, 0, 0, image, area.getX(), area.getY(), area.getWidth(), area.getHeight());
    return out;
}

juce::Path place (const juce::Path& unitPath, juce::Rectangle<float> area)
{
    auto p = unitPath;
    // Scaling comes first, so the offset is not scaled too. With an area at (6.6, 5.6) of size
    // 13.8, the unit centre (0.5, 0.5) lands on (13.5, 12.5).
    p.applyTransform (juce::AffineTransform::scale (area.getWidth(), area.getHeight()).translated (area.getX(), area.getY()));
    return p;
}

juce::Path stroke (const juce::Path& path, float thickness, bool roundEnds)
{
    juce::Path out;
    // Round ends reach half the thickness past the line's end points; butt ends stop at them.
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved,
                          roundEnds ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt)
        .createStrokedPath (out, path);
    return out;
}

void dropShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, int radius, juce::Point<int> offset)
{
    juce::DropShadow (colour, radius, offset).drawForPath (g, shape);
}

juce::Path eighthNotePair (juce::Rectangle<float> a)
{
    // Two tilted heads, two stems and a slanted beam, in area a.
    juce::Path p;
    const float hw = a.getWidth() * 0.34f, hh = a.getHeight() * 0.2f;
    // Keeps the stems at least one unit wide when the area is small.
    const float stem = juce::jmax (1.0f, a.getWidth() * 0.09f);
    auto head = [&] (float cx, float cy) {
        juce::Path e;
        e.addEllipse (-hw / 2, -hh / 2, hw, hh);
        e.applyTransform (juce::AffineTransform::rotation (-0.45f).translated (cx, cy));
        p.addPath (e);
    };
    const float leftX = a.getX() + hw * 0.5f, rightX = a.getRight() - hw * 0.5f;
    const float leftY = a.getBottom() - hh * 0.55f, rightY = a.getBottom() - hh * 0.55f - a.getHeight() * 0.12f;
    head (leftX, leftY);
    head (rightX, rightY);
    const float lx = leftX + hw * 0.5f - stem, rx = rightX + hw * 0.5f - stem;
    // The slope equals the height difference between the two heads, so both stems have the same
    // length.
    const float top = a.getY(), beam = a.getHeight() * 0.16f, slope = a.getHeight() * 0.12f;
    p.addRectangle (lx, top + slope, stem, leftY - top - slope);
    p.addRectangle (rx, top, stem, rightY - top);
    juce::Path b;
    b.startNewSubPath (lx, top + slope);
    b.lineTo (rx + stem, top);
    b.lineTo (rx + stem, top + beam);
    b.lineTo (lx, top + slope + beam);
    b.closeSubPath();
    p.addPath (b);
    // The parts overlap, and non-zero winding fills the overlaps instead of cutting holes.
    p.setUsingNonZeroWinding (true);
    return p;
}

juce::Path star (juce::Point<float> c, float outer, float inner)
{
    juce::Path p;
    // addStar takes the inner radius before the outer one, the reverse of this function's order.
    p.addStar (c, 5, inner, outer, 0.0f);
    return p;
}
} // namespace Drawing
