/*
 * Paints the two kinds of picture that come straight from the layout table: a panel's backdrop and
 * a keyboard key's strip of frames. Both start from a blank image of the widget's or key's size
 * and lay flat fills and gradients over each other, so the order of the drawing calls decides what
 * stays visible. The backdrop goes from surface to section boxes to captions, and the same title
 * test decides both where a strip is drawn and which colour a caption gets. The key strip encodes
 * the pressed state of the key and its neighbours in the frame number. Nothing is kept between
 * calls.
 */
#include "PanelPainter.h"
#include "DotMatrixFont.h"
#include "Drawing.h"
#include "SkinPalette.h"

using juce::Colour;

namespace
{
// Rows from the top of a section box that count as its title area; both the caption test and the
// drawn strip use it, so they stay in step.
constexpr int titleHeight = 12;
}

// A caption is a title when its glyph rows fit wholly into the first titleHeight rows of a section
// of the same panel. With a section top at 100, the glyphs must lie within rows 100 to 111. Only
// the caption's starting point is tested sideways, not its width.
bool PanelPainter::isTitle (const LayoutTable& table, const LayoutCaption& c)
{
    for (const auto& s : table.sections)
        if (s.panel == c.panel && c.position.y >= s.bounds.getY()
            && c.position.y + DotMatrixFont::glyphHeight <= s.bounds.getY() + titleHeight && s.bounds.contains (c.position))
            return true;
    return false;
}

juce::Image PanelPainter::paint (const LayoutTable& table, const LayoutWidget& panel)
{
    const auto origin = panel.bounds.getPosition();
    auto image = Drawing::newImage (panel.bounds.getWidth(), panel.bounds.getHeight());
    juce::Graphics g (image);
    // This gradient is set in the image's own coordinates, so it has to be filled before the
    // origin moves.
    g.setGradientFill (juce::ColourGradient::vertical (SkinPalette::background.brighter (0.04f), 0.0f,
                                                       SkinPalette::background.darker (0.08f), (float) image.getHeight()));
    g.fillAll();
    // Table positions are in the outermost panel's coordinates. For a panel at (100, 50), a
    // section at (110, 60) now lands on pixel (10, 10) of the picture.
    g.setOrigin (-origin);

    for (const auto& s : table.sections)
    {
        if (s.panel != panel.name)
            continue;
        const auto box = s.bounds.toFloat();
        g.setColour (SkinPalette::sectionBorder);
        // The border is a full box in the border colour; the fill drawn next, one pixel smaller on
        // each side, leaves only its rim showing.
        g.fillRoundedRectangle (box, 4.0f);
        g.setGradientFill (juce::ColourGradient::vertical (SkinPalette::sectionFill.brighter (0.03f), box.getY(),
                                                           SkinPalette::sectionFill.darker (0.05f), box.getBottom()));
        g.fillRoundedRectangle (box.reduced (1.0f), 3.0f);
        g.setColour (SkinPalette::sectionHighlight);
        g.drawHorizontalLine (s.bounds.getY() + 1, box.getX() + 3.0f, box.getRight() - 3.0f);

        // The title strip: only when a title caption sits in it.
        for (const auto& c : table.captions)
            if (c.panel == panel.name && isTitle (table, c) && s.bounds.contains (c.position))
            {
                // One strip is enough however many title captions the box holds, hence the break
                // below. Only the top corners are rounded, to follow the box.
                juce::Path strip;
                strip.addRoundedRectangle (box.getX() + 1.0f, box.getY() + 1.0f, box.getWidth() - 2.0f, (float) titleHeight, 3.0f,
                                           3.0f, true, true, false, false);
                g.setColour (SkinPalette::titleStrip);
                g.fillPath (strip);
                break;
            }
    }

    // Captions come after all the boxes, otherwise a box fill would cover them.
    for (const auto& c : table.captions)
        if (c.panel == panel.name)
            DotMatrixFont::draw (g, c.text, c.position.x, c.position.y,
                                 isTitle (table, c) ? SkinPalette::titleText : SkinPalette::caption);
    return image;
}

// Keys may share a picture: the first key row that names it supplies the size, the neighbour
// counts and the frame count for the whole strip. Without such a row the result is a null image.
juce::Image KeyPainter::paint (const LayoutTable& table, const juce::String& imageName)
{
    const LayoutKey* key = nullptr;
    for (const auto& k : table.keys)
        if (k.image == imageName)
        {
            key = &k;
            break;
        }
    if (key == nullptr)
        return {};

    auto neighbour = [&table] (int note) -> const LayoutKey* {
        for (const auto& k : table.keys)
            if (k.note == note)
                return &k;
        return nullptr;
    };
    // Height alone tells black keys from white ones; the shade code below repeats the same limit
    // of 200 for neighbours.
    const bool black = key->bounds.getHeight() < 200;
    const int w = key->bounds.getWidth(), h = key->bounds.getHeight();
    // The upper half of the frames shows the key pressed, and the rest of the number holds one bit
    // per neighbour. SkinValidator::checkKeys requires 2^(left+right+1) frames, so half is at
    // least 1 and the modulo below is defined.
    const int half = key->frames / 2;

    juce::Array<juce::Image> frames;
    for (int f = 0; f < key->frames; ++f)
    {
        const bool down = f >= half;
        const int bits = f % half;
        auto image = Drawing::newImage (w, h);
        juce::Graphics g (image);
        if (black)
        {
            g.setColour (Colour (0xff0c0d0f));
            g.fillRect (0, 0, w, h);
            // A pressed key shows a shorter lip and a longer top. With h = 100 and the key up, the
            // top fills rows 0 to 88, the lip 89 to 98, and row 99 stays dark.
            const int lip = down ? 4 : 10;
            g.setGradientFill (
                juce::ColourGradient::horizontal (down ? SkinPalette::blackKeyDown : SkinPalette::blackKey.brighter (0.25f), 0.0f,
                                                  down ? SkinPalette::blackKeyDown : SkinPalette::blackKey, (float) w));
            g.fillRect (2, 0, w - 4, h - lip - 1);
            g.setColour (SkinPalette::blackKeyLip);
            g.fillRect (2, h - lip - 1, w - 4, lip);
            g.setColour (Colour (0x30ffffff));
            g.fillRect (3, 0, 2, h - lip - 2);
        }
        else
        {
            g.setGradientFill (
                juce::ColourGradient::vertical (down ? SkinPalette::whiteKeyDownTop : SkinPalette::whiteKeyTop, 0.0f,
                                                down ? SkinPalette::whiteKeyDownBottom : SkinPalette::whiteKeyBottom, (float) h));
            g.fillRect (0, 0, w - 1, h);
            g.setColour (SkinPalette::keySeparator);
            g.drawVerticalLine (w - 1, 0.0f, (float) h);
            if (down)
            {
                g.setColour (Colour (0x40000000));
                g.fillRect (0, 0, w - 1, 2);
            }
            else
            {
                g.setColour (Colour (0xfffcfcf8));
                g.fillRect (0, h - 6, w - 1, 5);
                g.setColour (Colour (0xffb8b8b0));
                g.drawHorizontalLine (h - 7, 0.0f, (float) w - 1.0f);
            }

            // A pressed neighbour casts a shade on the side it touches.
            auto shade = [&] (int offset) {
                auto* n = neighbour (key->note + offset);
                if (n == nullptr)
                    return;
                g.setColour (Colour (0x33000000));
                if (n->bounds.getHeight() < 200)
                {
                    // The overlap is moved into this key's coordinates; the shade falls on the
                    // three rows just below the black key's lower end.
                    const auto overlap =
                        n->bounds.getIntersection (key->bounds).translated (-key->bounds.getX(), -key->bounds.getY());
                    if (! overlap.isEmpty())
                        g.fillRect (overlap.getX(), overlap.getBottom(), overlap.getWidth(), 3);
                }
                else if (offset < 0)
                    g.fillRect (0, 0, 3, h);
                else
                    g.fillRect (w - 4, 0, 3, h);
            };
            // Bits run from the lowest neighbouring note upward, leaving out the key itself. With
            // left = 1 and right = 2 there are 16 frames; frame 13 is pressed with bits 5, so bit
            // 0 shades for note - 1 and bit 2 for note + 2, while note + 1 is up.
            for (int j = 1; j <= key->left; ++j)
                if ((bits >> (key->left - j)) & 1)
                    shade (-j);
            for (int j = 1; j <= key->right; ++j)
                if ((bits >> (key->left + j - 1)) & 1)
                    shade (j);
        }
        frames.add (image);
    }
    return Drawing::stack (frames);
}
