/*
 * Paints the icons, button faces and other small dialog pictures in code and stores each in an
 * ImageSet under its file name. addAll is the way in: it runs through the icon numbers, sizes and
 * states, then calls the other painters in turn. An icon takes two steps: iconGlyph builds a shape
 * in a unit square, then iconImage paints a button face and fills the shape on top. No state is
 * kept between calls, so the painters could run in another order, but a file name must be added
 * only once.
 */
#include "DialogImages.h"
#include "Drawing.h"
#include "notes/VelocityCurves.h"

using juce::Colour;
using juce::Path;

namespace
{
// Shared by the icon buttons and the text buttons. The raised face runs from light to dark
// downwards and the pressed one from dark to light, and that reversal is what makes a pressed
// button look sunken.
const Colour glyphColour (0xff101010);
const Colour faceTop (0xfff2f2f2), faceBottom (0xffc9c9c9);
const Colour pressedTop (0xffb4b4b4), pressedBottom (0xffd6d6d6);
const Colour faceOutline (0xff7d7d7d);

// The result is an open line with no area, so filling it directly shows nothing. The glyphs pass
// it through Drawing::stroke first.
Path lineFromTo (float x1, float y1, float x2, float y2)
{
    Path p;
    p.startNewSubPath (x1, y1);
    p.lineTo (x2, y2);
    return p;
}

Path sheet (float x, float y, float w, float h)
{
    // A page with a folded top-right corner, as an outline shape.
    Path outline;
    // The same length is cut from the top edge and the right edge, so the fold is always at 45
    // degrees. For x 0.12, y 0.08 and w 0.5 the fold is 0.15, and the cut runs from (0.47, 0.08)
    // to (0.62, 0.23).
    const float fold = w * 0.3f;
    outline.startNewSubPath (x, y);
    outline.lineTo (x + w - fold, y);
    outline.lineTo (x + w, y + fold);
    outline.lineTo (x + w, y + h);
    outline.lineTo (x, y + h);
    outline.closeSubPath();
    return outline;
}

Path triangle (float x1, float y1, float x2, float y2, float x3, float y3)
{
    Path p;
    p.addTriangle (x1, y1, x2, y2, x3, y3);
    return p;
}

// Returns one shape, never both: the body with its tab when open is false, or the front flap alone
// when it is true. A caller that wants an open folder adds the two itself. All offsets are
// fractions of w and h, so the helper works in unit-square glyphs and in pixels alike.
Path folderShape (float x, float y, float w, float h, bool open)
{
    Path p;
    const float tab = w * 0.4f, tabH = h * 0.16f;
    p.startNewSubPath (x, y + tabH);
    p.lineTo (x + w * 0.06f, y);
    p.lineTo (x + tab, y);
    p.lineTo (x + tab + w * 0.08f, y + tabH);
    p.lineTo (x + w, y + tabH);
    p.lineTo (x + w, y + h);
    p.lineTo (x, y + h);
    p.closeSubPath();
    if (open)
    {
        // The front flap leans forward, drawn as a second outline over the body.
        Path flap;
        flap.startNewSubPath (x + w * 0.18f, y + h * 0.4f);
        // The flap reaches 8% of w past the body's right edge, so the caller has to leave room
        // there. In the "open" glyph that is 0.06 + 0.78 * 1.08 = 0.90, still inside the unit
        // square.
        flap.lineTo (x + w * 1.08f, y + h * 0.4f);
        flap.lineTo (x + w * 0.9f, y + h);
        flap.lineTo (x, y + h);
        flap.closeSubPath();
        return flap;
    }
    return p;
}
} // namespace

juce::String DialogImages::iconName (int icon, int size, bool down)
{
    // Padding to two digits keeps the names of one size in numeric order when sorted: 5 becomes
    // "05" and so comes before "12".
    return "Icon" + juce::String (size) + "_" + juce::String (icon).paddedLeft ('0', 2) + (down ? "_Down" : "") + ".png";
}

// The caller fills the returned path in one go, so line work has to be turned into areas with
// Drawing::stroke before it is added. A number with no case gives an empty path, which leaves a
// button face without a glyph. A new case also needs numIcons raised, because addAll stops there.
Path DialogImages::iconGlyph (int icon)
{
    const float t = 0.11f; // stroke width of outline glyphs
    Path p;
    switch (icon)
    {
        case 0: // close
            p.addPath (Drawing::stroke (lineFromTo (0.2f, 0.2f, 0.8f, 0.8f), 0.16f));
            p.addPath (Drawing::stroke (lineFromTo (0.8f, 0.2f, 0.2f, 0.8f), 0.16f));
            break;
        case 1: // copy
            // Both pages are outlines in one path, so neither hides the other where they overlap.
            p.addPath (Drawing::stroke (sheet (0.12f, 0.08f, 0.5f, 0.62f), t, false));
            p.addPath (Drawing::stroke (sheet (0.38f, 0.3f, 0.5f, 0.62f), t, false));
            break;
        case 2: // cut
        {
            Path rings;
            rings.addEllipse (0.1f, 0.62f, 0.28f, 0.28f);
            rings.addEllipse (0.62f, 0.62f, 0.28f, 0.28f);
            p.addPath (Drawing::stroke (rings, t));
            // The blades mirror each other about x = 0.5 (0.33 with 0.67, 0.72 with 0.28), as do
            // the rings, and each blade runs from beside its ring to the opposite top corner.
            p.addPath (Drawing::stroke (lineFromTo (0.33f, 0.66f, 0.72f, 0.08f), t));
            p.addPath (Drawing::stroke (lineFromTo (0.67f, 0.66f, 0.28f, 0.08f), t));
            break;
        }
        case 3: // paste
        {
            Path board;
            board.addRoundedRectangle (0.14f, 0.14f, 0.6f, 0.76f, 0.06f);
            p.addPath (Drawing::stroke (board, t, false));
            // The clip is solid and centred on the board: 0.3 + 0.14 and 0.14 + 0.3 both give
            // 0.44. It starts at y 0.06, above the board's top edge at 0.14.
            p.addRoundedRectangle (0.3f, 0.06f, 0.28f, 0.16f, 0.04f);
            p.addPath (Drawing::stroke (sheet (0.44f, 0.36f, 0.44f, 0.56f), t, false));
            break;
        }
        case 4: // clear
            p.addPath (Drawing::stroke (sheet (0.18f, 0.08f, 0.6f, 0.84f), t, false));
            p.addPath (Drawing::stroke (lineFromTo (0.34f, 0.38f, 0.62f, 0.7f), t));
            p.addPath (Drawing::stroke (lineFromTo (0.62f, 0.38f, 0.34f, 0.7f), t));
            break;
        // Here y grows downwards, so the tip at y 0.76 makes this arrow point down. Cases 6, 7 and
        // 8 point up, left and right.
        case 5: p = triangle (0.16f, 0.28f, 0.84f, 0.28f, 0.5f, 0.76f); break;
        case 6: p = triangle (0.16f, 0.72f, 0.84f, 0.72f, 0.5f, 0.24f); break;
        case 7: p = triangle (0.72f, 0.16f, 0.72f, 0.84f, 0.24f, 0.5f); break;
        case 8: p = triangle (0.28f, 0.16f, 0.28f, 0.84f, 0.76f, 0.5f); break;
        case 9:
            // The two bars cross in the middle, and the path's default non-zero winding keeps that
            // square filled. Case 10 repeats the first bar with the same numbers, so plus and
            // minus line up.
            p.addRectangle (0.16f, 0.42f, 0.68f, 0.16f);
            p.addRectangle (0.42f, 0.16f, 0.16f, 0.68f);
            break;
        case 10: p.addRectangle (0.16f, 0.42f, 0.68f, 0.16f); break;
        case 11: // new folder
            p.addPath (Drawing::stroke (folderShape (0.06f, 0.3f, 0.7f, 0.56f, false), t, false));
            // The star sits over the folder's top-right corner, which is why this folder starts as
            // low as y 0.3.
            p.addPath (Drawing::star ({ 0.76f, 0.24f }, 0.22f, 0.08f));
            break;
        case 12: // delete
        {
            p.addRectangle (0.14f, 0.18f, 0.72f, 0.1f);
            p.addRectangle (0.38f, 0.08f, 0.24f, 0.1f);
            Path bin;
            // The outline is left open at the top and stroked with butt ends. The walls therefore
            // begin near y 0.34 and leave a thin gap below the lid, which ends at 0.28.
            bin.startNewSubPath (0.22f, 0.34f);
            bin.lineTo (0.28f, 0.92f);
            bin.lineTo (0.72f, 0.92f);
            bin.lineTo (0.78f, 0.34f);
            p.addPath (Drawing::stroke (bin, t, false));
            p.addPath (Drawing::stroke (lineFromTo (0.42f, 0.44f, 0.43f, 0.8f), 0.07f));
            p.addPath (Drawing::stroke (lineFromTo (0.58f, 0.44f, 0.57f, 0.8f), 0.07f));
            break;
        }
        case 13: // refresh
        {
            const float pi = juce::MathConstants<float>::pi;
            Path arc1, arc2;
            // Arc angles run clockwise from the top. Each arc covers 0.9 pi and the second starts
            // half a turn after the first, which leaves two gaps of 0.1 pi between them.
            arc1.addCentredArc (0.5f, 0.5f, 0.32f, 0.32f, 0.0f, -0.35f * pi, 0.55f * pi, true);
            arc2.addCentredArc (0.5f, 0.5f, 0.32f, 0.32f, 0.0f, 0.65f * pi, 1.55f * pi, true);
            p.addPath (Drawing::stroke (arc1, t, false));
            p.addPath (Drawing::stroke (arc2, t, false));
            // Arrow heads at the arcs' ends, pointing along the direction of travel.
            auto head = [&] (float angle) {
                // Turns an arc angle into a point on the circle. As the angle is measured from the
                // top, x takes the sine and y the negated cosine, so angle 0 gives (0.5, 0.18).
                const float cx = 0.5f + 0.32f * std::sin (angle), cy = 0.5f - 0.32f * std::cos (angle);
                Path h = triangle (-0.13f, 0.0f, 0.13f, 0.0f, 0.0f, 0.16f);
                h.applyTransform (juce::AffineTransform::rotation (angle + pi * 0.5f).translated (cx, cy));
                p.addPath (h);
            };
            head (0.55f * pi);
            head (1.55f * pi);
            break;
        }
        case 14: // settings
        {
            Path gear;
            const int teeth = 8;
            for (int i = 0; i < teeth * 4; ++i)
            {
                // Each tooth takes four points 11.25 degrees apart, two on the outer radius and
                // then two on the inner one. The half step back puts points 0 and 1 at about -5.6
                // and +5.6 degrees, so the first tooth is centred at the top.
                const float a = juce::MathConstants<float>::twoPi * ((float) i - 0.5f) / (float) (teeth * 4);
                const float r = (i % 4) < 2 ? 0.42f : 0.3f;
                const float x = 0.5f + r * std::sin (a), y = 0.5f - r * std::cos (a);
                if (i == 0)
                    gear.startNewSubPath (x, y);
                else
                    gear.lineTo (x, y);
            }
            gear.closeSubPath();
            gear.addEllipse (0.37f, 0.37f, 0.26f, 0.26f);
            // Even-odd filling is what turns the inner circle into a hole. The flag belongs to the
            // path, so the gear is assigned to p rather than added with addPath, which would bring
            // over only the outline and lose the setting.
            gear.setUsingNonZeroWinding (false);
            p = gear;
            break;
        }
        case 15: // open
            p.addPath (Drawing::stroke (folderShape (0.06f, 0.2f, 0.78f, 0.64f, false), t, false));
            // The body is an outline and the flap is solid, so the flap stands out as the front of
            // the folder.
            p.addPath (folderShape (0.06f, 0.2f, 0.78f, 0.64f, true));
            break;
        case 16: // save
        {
            Path disk;
            disk.startNewSubPath (0.12f, 0.12f);
            disk.lineTo (0.74f, 0.12f);
            disk.lineTo (0.88f, 0.26f);
            disk.lineTo (0.88f, 0.88f);
            disk.lineTo (0.12f, 0.88f);
            disk.closeSubPath();
            p.addPath (Drawing::stroke (disk, t, false));
            p.addRectangle (0.3f, 0.12f, 0.36f, 0.22f);
            // The lambda only wraps the label's rectangle in a Path, since Drawing::stroke takes a
            // path. The label uses a thinner line, 0.08 instead of t.
            p.addPath (Drawing::stroke (
                [] {
                    Path l;
                    l.addRectangle (0.26f, 0.54f, 0.48f, 0.3f);
                    return l;
                }(),
                0.08f, false));
            break;
        }
        default: break;
    }
    return p;
}

// Paints from back to front: shadow, face, outline, highlight, glyph. A pressed button gets
// neither shadow nor highlight, and its glyph moves slightly right and down.
juce::Image DialogImages::iconImage (int icon, int size, bool down)
{
    auto image = Drawing::newImage (size, size);
    juce::Graphics g (image);
    const float s = (float) size;
    const float inset = s >= 40 ? 3.0f : 2.0f;
    // The body sits one pixel above centre to leave room for the shadow below. At size 27 it
    // covers 2 to 25 across and 1 to 24 down, leaving 3 pixels underneath; at size 43 it is 37
    // pixels square with 4 underneath.
    const auto body = juce::Rectangle<float> (inset, inset - 1.0f, s - 2 * inset, s - 2 * inset);
    const float corner = s * 0.16f;

    Path square;
    square.addRoundedRectangle (body, corner);
    if (! down)
        Drawing::dropShadow (g, square, Colour (0x60000000), (int) inset + 1, { 0, 1 });

    g.setGradientFill (juce::ColourGradient::vertical (down ? pressedTop : faceTop, body.getY(),
                                                       down ? pressedBottom : faceBottom, body.getBottom()));
    g.fillPath (square);
    g.setColour (down ? Colour (0xff5e5e5e) : faceOutline);
    g.strokePath (square, juce::PathStrokeType (1.0f));
    if (! down)
    {
        g.setColour (Colour (0x90ffffff));
        // The highlight lies just inside the top edge and is shortened at both ends so that it
        // stays clear of the rounded corners.
        g.drawHorizontalLine ((int) body.getY() + 1, body.getX() + corner * 0.6f, body.getRight() - corner * 0.6f);
    }

    // A fifth of the width is taken off every side, so the 23-pixel body of the small icon leaves
    // a glyph area of 13.8 pixels.
    const auto glyphArea = body.reduced (body.getWidth() * 0.2f).translated (down ? 0.5f : 0.0f, down ? 1.0f : 0.0f);
    g.setColour (glyphColour);
    g.fillPath (Drawing::place (iconGlyph (icon), glyphArea));
    return image;
}

// Draws the whole capsule at the sum of the three widths and then cuts it up, so the pieces meet
// without a seam in shading. For 28, 15, 31, 15 the capsule picture is 61 wide: columns 0 to 14
// become the left end, 46 to 60 the right end, and column 30 is repeated 31 times for the middle.
// The height is part of each name, which keeps the sets of different heights apart.
void DialogImages::addTextButtonFaces (ImageSet& out, int height, int leftWidth, int middleWidth, int rightWidth)
{
    const int width = leftWidth + middleWidth + rightWidth;
    const auto prefix = "TextButton" + juce::String (height) + "_";

    auto face = [&] (bool pressed) {
        auto image = Drawing::newImage (width, height);
        juce::Graphics g (image);
        const auto body = juce::Rectangle<float> (2.0f, 1.5f, (float) width - 4.0f, (float) height - 5.0f);
        Path capsule;
        // A radius of half the body's height makes both ends full half circles.
        capsule.addRoundedRectangle (body, body.getHeight() * 0.5f);
        if (! pressed)
            Drawing::dropShadow (g, capsule, Colour (0x58000000), 2, { 0, 1 });
        g.setGradientFill (juce::ColourGradient::vertical (pressed ? pressedTop : faceTop, body.getY(),
                                                           pressed ? pressedBottom : faceBottom, body.getBottom()));
        g.fillPath (capsule);
        g.setColour (Colour (0xffffffff).withAlpha (pressed ? 0.35f : 0.9f));
        // The white line is drawn half a pixel lower and before the dark outline, so only its
        // lower edge shows: as a shine inside the top and a light rim under the bottom. Drawn
        // afterwards, it would cover the outline.
        g.strokePath (capsule, juce::PathStrokeType (1.0f), juce::AffineTransform::translation (0.0f, 0.5f));
        g.setColour (pressed ? Colour (0xff5e5e5e) : faceOutline);
        g.strokePath (capsule, juce::PathStrokeType (1.0f));
        return image;
    };

    for (bool pressed : { false, true })
    {
        const auto image = face (pressed);
        const auto suffix = juce::String (pressed ? "Down" : "");
        out.add (prefix + "Left" + suffix + ".png", Drawing::crop (image, { 0, 0, leftWidth, height }));
        // The middle stretches, so every column is the capsule's centre column.
        auto middle = Drawing::newImage (middleWidth, height);
        for (int x = 0; x < middleWidth; ++x)
            Drawing::copyPixels (middle, x, 0, image, width / 2, 0, 1, height);
        out.add (prefix + "Middle" + suffix + ".png", middle);
        out.add (prefix + "Right" + suffix + ".png", Drawing::crop (image, { width - rightWidth, 0, rightWidth, height }));
    }

    // One gloss serves both states, so it is made outside the loop. It covers only the upper half:
    // at height 28 it fills rows 2 to 13, fading from half-opaque white.
    auto gloss = Drawing::newImage (middleWidth, height);
    {
        juce::Graphics g (gloss);
        g.setGradientFill (
            juce::ColourGradient::vertical (Colour (0x80ffffff), 2.0f, Colour (0x00ffffff), (float) height * 0.55f));
        g.fillRect (0, 2, middleWidth, height / 2 - 2);
    }
    out.add (prefix + "Gloss.png", gloss);
}

void DialogImages::addBoxesAndRadios (ImageSet& out)
{
    auto tick = [] {
        Path p;
        p.startNewSubPath (3.5f, 7.0f);
        p.lineTo (6.0f, 10.0f);
        p.lineTo (11.5f, 3.5f);
        return p;
    };

    for (bool ticked : { false, true })
    {
        auto image = Drawing::newImage (15, 14);
        juce::Graphics g (image);
        const juce::Rectangle<float> box (1.5f, 1.5f, 12.0f, 11.0f);
        // The gradient runs from grey to white downwards, the reverse of a raised button face, so
        // the box looks recessed. The radio circle below does the same.
        g.setGradientFill (
            juce::ColourGradient::vertical (Colour (0xffdcdcdc), box.getY(), Colour (0xffffffff), box.getBottom()));
        g.fillRoundedRectangle (box, 2.0f);
        g.setColour (Colour (0xff6a6a6a));
        g.drawRoundedRectangle (box, 2.0f, 1.0f);
        // No faint tick in the empty box: it would read as ticked.
        if (ticked)
        {
            g.setColour (Colour (0xff000000));
            g.strokePath (tick(), juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        out.add (ticked ? "CheckBoxTicked.png" : "CheckBox.png", image);
    }

    for (bool on : { false, true })
    {
        auto image = Drawing::newImage (15, 14);
        juce::Graphics g (image);
        const juce::Rectangle<float> circle (1.5f, 1.0f, 12.0f, 12.0f);
        g.setGradientFill (
            juce::ColourGradient::vertical (Colour (0xffdcdcdc), circle.getY(), Colour (0xffffffff), circle.getBottom()));
        g.fillEllipse (circle);
        g.setColour (Colour (0xff6a6a6a));
        g.drawEllipse (circle, 1.0f);
        if (on)
        {
            g.setColour (Colour (0xff000000));
            // Taking 3.5 off every side of the 12-pixel circle leaves a centred dot 5 pixels
            // across.
            g.fillEllipse (circle.reduced (3.5f));
        }
        out.add (on ? "RadioButtonOn.png" : "RadioButton.png", image);
    }
}

void DialogImages::addListIcons (ImageSet& out)
{
    for (bool selected : { false, true })
    {
        // The selected and normal icons share their shapes and differ only in this flat colour,
        // white or black.
        const auto colour = selected ? Colour (0xffffffff) : Colour (0xff000000);
        const auto suffix = juce::String (selected ? "Selected" : "");

        auto folder = Drawing::newImage (16, 16);
        {
            juce::Graphics g (folder);
            g.setColour (colour);
            g.fillPath (folderShape (1.0f, 2.5f, 14.0f, 11.0f, false));
        }
        out.add ("FolderIcon" + suffix + ".png", folder);

        auto notes = Drawing::newImage (16, 16);
        {
            juce::Graphics g (notes);
            g.setColour (colour);
            g.fillPath (Drawing::eighthNotePair ({ 1.5f, 1.5f, 13.0f, 13.0f }));
        }
        out.add ("PresetIcon" + suffix + ".png", notes);
    }
}

void DialogImages::addPadlocks (ImageSet& out)
{
    for (bool closed : { false, true })
    {
        auto image = Drawing::newImage (16, 16);
        juce::Graphics g (image);
        Path shackle;
        const float lift = closed ? 0.0f : 2.5f;
        shackle.startNewSubPath (4.5f, 8.0f - lift);
        shackle.lineTo (4.5f, 5.0f - lift);
        // The arc continues the current line instead of starting a new one. It runs from the left
        // over the top to the right, with radius 3.5 around x 8, so its ends meet the legs at x
        // 4.5 and 11.5.
        shackle.addCentredArc (8.0f, 5.0f - lift, 3.5f, 3.5f, 0.0f, -juce::MathConstants<float>::halfPi,
                               juce::MathConstants<float>::halfPi);
        shackle.lineTo (11.5f, closed ? 8.0f : 5.0f);
        g.setColour (Colour (0xff3a3a3a));
        g.strokePath (shackle, juce::PathStrokeType (1.8f));
        // Painted after the shackle. On the closed lock both legs end at y 8, half a pixel below
        // the body's top at 7.5, so the body hides their ends.
        const juce::Rectangle<float> body (2.5f, 7.5f, 11.0f, 7.5f);
        g.setGradientFill (juce::ColourGradient::vertical (closed ? Colour (0xfff0b440) : Colour (0xffdadada), body.getY(),
                                                           closed ? Colour (0xffb27315) : Colour (0xff9a9a9a), body.getBottom()));
        g.fillRoundedRectangle (body, 1.5f);
        g.setColour (Colour (0xff2a2a2a));
        g.drawRoundedRectangle (body, 1.5f, 1.0f);
        g.fillRect (7.5f, 10.0f, 1.0f, 2.5f);
        out.add (closed ? "PadlockClosed.png" : "PadlockOpen.png", image);
    }
}

void DialogImages::addStars (ImageSet& out)
{
    for (bool full : { false, true })
    {
        auto image = Drawing::newImage (16, 16);
        juce::Graphics g (image);
        // The centre is half a pixel low because a five-pointed star reaches further up than down:
        // 7.3 above the centre but only about 5.9 below. That leaves margins of about 1.2 at the
        // top and 1.6 at the bottom. Both states use the same shape, so only the colours change.
        const auto shape = Drawing::star ({ 8.0f, 8.5f }, 7.3f, 3.0f);
        g.setColour (full ? Colour (0xfff5c020) : Colour (0xffb8b8b8));
        g.fillPath (shape);
        g.setColour (full ? Colour (0xff7a4a0a) : Colour (0xff4a4a4a));
        g.strokePath (shape, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered));
        out.add (full ? "StarFull.png" : "StarEmpty.png", image);
    }
}

juce::Image DialogImages::watermark()
{
    auto image = Drawing::newImage (176, 203);
    juce::Graphics g (image);
    // Black at alpha 30 of 255, about 12%. The notes are filled as one path, so the places where
    // heads, stems and beam overlap do not come out darker.
    g.setColour (Colour::fromRGBA (0, 0, 0, 30));
    g.fillPath (Drawing::eighthNotePair ({ 14.0f, 18.0f, 148.0f, 170.0f }));
    return image;
}

// Paints one 85 x 85 frame for each curve and stacks them in index order, so curve c starts at row
// c * 85 of the strip.
juce::Image DialogImages::velocityCurves()
{
    const VelocityCurves curves;
    juce::Array<juce::Image> frames;
    for (int c = 0; c < VelocityCurves::numCurves; ++c)
    {
        auto frame = Drawing::newImage (85, 85);
        juce::Graphics g (frame);
        const juce::Rectangle<float> plot (4.5f, 4.5f, 76.0f, 76.0f);
        g.setColour (Colour (0xff1f2328));
        g.fillRoundedRectangle (plot.expanded (3.5f), 3.0f);
        g.setColour (Colour (0xff353a42));
        for (int i = 1; i < 4; ++i)
        {
            g.drawVerticalLine ((int) (plot.getX() + plot.getWidth() * i / 4), plot.getY(), plot.getBottom());
            g.drawHorizontalLine ((int) (plot.getY() + plot.getHeight() * i / 4), plot.getX(), plot.getRight());
        }
        g.setColour (Colour (0xff4a5059));
        // The diagonal is the reference for a linear response: a curve lies on it wherever its
        // entry equals i / 127.
        g.drawLine (plot.getX(), plot.getBottom(), plot.getRight(), plot.getY(), 1.0f);

        Path curve;
        for (int i = 0; i < VelocityCurves::numEntries; ++i)
        {
            // Index 0 falls on the left edge at 4.5 and index 127 on the right edge at 80.5. The y
            // value is subtracted from the bottom, so an entry of 0 lies on the lower edge and an
            // entry of 1 on the upper.
            const float x = plot.getX() + plot.getWidth() * (float) i / 127.0f;
            const float y = plot.getBottom() - plot.getHeight() * curves.getEntry (c, i);
            if (i == 0)
                curve.startNewSubPath (x, y);
            else
                curve.lineTo (x, y);
        }
        g.setColour (Colour (0xffe8a33d));
        g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        frames.add (frame);
    }
    return Drawing::stack (frames);
}

juce::Image DialogImages::pitchTrackingGrid()
{
    // 128 notes of 7 pixels over 896 columns; octave lines at every C.
    auto image = Drawing::newImage (897, 200);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff23272d), 0.0f, Colour (0xff1a1d22), 200.0f));
    g.fillAll();
    // Runs to 128 inclusive so that the last note gets a closing line at x = 896, which is why the
    // picture is one column wider than 128 * 7. Lines are drawn only at multiples of 12 and at
    // 128, so the dimmer colour is used for the closing line alone.
    for (int note = 0; note <= 128; ++note)
    {
        const int x = note * 7;
        g.setColour (note % 12 == 0 ? Colour (0xff4a5059) : Colour (0xff2b3037));
        if (note % 12 == 0 || note == 128)
            g.drawVerticalLine (juce::jmin (x, 896), 0.0f, 200.0f);
    }
    for (int i = 0; i <= 8; ++i)
    {
        // Eight steps of 25 end at 200, one row past the picture, so the last line is pulled back
        // to row 199. The brighter lines fall on rows 0, 100 and 199.
        const int y = juce::jmin (199, i * 25);
        g.setColour (i % 4 == 0 ? Colour (0xff4a5059) : Colour (0xff30353c));
        g.drawHorizontalLine (y, 0.0f, 897.0f);
    }
    return image;
}

juce::Image DialogImages::windowIcon()
{
    auto image = Drawing::newImage (24, 24);
    juce::Graphics g (image);
    const juce::Rectangle<float> disc (1.5f, 1.5f, 21.0f, 21.0f);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xffff6a3a), disc.getY(), Colour (0xffc8321a), disc.getBottom()));
    g.fillEllipse (disc);
    g.setColour (Colour (0xff000000));
    g.drawEllipse (disc, 1.6f);
    Path wave;
    for (int i = 0; i <= 32; ++i)
    {
        const float x = 5.0f + 14.0f * (float) i / 32.0f;
        // One full sine period over 14 pixels. Subtracting makes the wave rise first: at i = 8 it
        // peaks at (8.5, 7.5), and at i = 24 it is lowest, at y 16.5.
        const float y = 12.0f - 4.5f * std::sin (juce::MathConstants<float>::twoPi * (float) i / 32.0f);
        if (i == 0)
            wave.startNewSubPath (x, y);
        else
            wave.lineTo (x, y);
    }
    // Uses the black set for the disc's outline above.
    g.strokePath (wave, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

void DialogImages::addAll (ImageSet& out)
{
    // 17 icons in two sizes and two states give 68 pictures.
    for (int size : { smallIconSize, largeIconSize })
        for (int icon = 0; icon < numIcons; ++icon)
            for (bool down : { false, true })
                out.add (iconName (icon, size, down), iconImage (icon, size, down));

    addTextButtonFaces (out, 28, 15, 31, 15);
    addTextButtonFaces (out, 32, 15, 44, 14);
    addBoxesAndRadios (out);
    addListIcons (out);
    addPadlocks (out);
    addStars (out);
    out.add ("Watermark.png", watermark());
    out.add ("VelocityCurves.png", velocityCurves());
    out.add ("PitchTrackingGrid.png", pitchTrackingGrid());
    out.add ("WindowIcon.png", windowIcon());
}
