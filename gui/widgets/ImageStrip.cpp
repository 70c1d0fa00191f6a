#include "gui/widgets/ImageStrip.h"

namespace ImageStrip
{
int frameHeight (const juce::Image& image, int frames) noexcept
{
    if (! image.isValid())
        return 0;
    return image.getHeight() / juce::jmax (1, frames);
}

bool isUsable (const juce::Image& image, int frameWidth, int frameHeight) noexcept
{
    return image.isValid() && frameWidth > 0 && frameHeight > 0 && frameWidth <= image.getWidth()
           && frameHeight <= image.getHeight();
}

bool isOpaque (const juce::Image& image)
{
    if (! image.isValid())
        return false;
    if (! image.hasAlphaChannel())
        return true;
    // The alpha byte is the same premultiplied or not: read it in place
    // rather than unpremultiplying every pixel into a colour.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const bool argb = data.pixelFormat == juce::Image::ARGB;
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
        {
            const auto* pixel = data.getPixelPointer (x, y);
            const auto alpha = argb ? reinterpret_cast<const juce::PixelARGB*> (pixel)->getAlpha() : *pixel;
            if (alpha != 0xff)
                return false;
        }
    return true;
}

void drawFrame (juce::Graphics& g, const juce::Image& image, int frame, int frameWidth, int frameHeight, int x, int y)
{
    if (! isUsable (image, frameWidth, frameHeight) || frame < 0)
        return;
    // 64-bit: a huge frame index must not wrap into the strip.
    const auto top = (juce::int64) frame * frameHeight;
    if (top + frameHeight > image.getHeight())
        return;
    // Images take the context's opacity: a translucent colour left by earlier
    // drawing (the keyboard's background) must not fade the frame.
    g.setOpacity (1.0f);
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        // Scaled: the frame is resampled from its own rows only.
        g.drawImage (image, x, y, frameWidth, frameHeight, 0, (int) top, frameWidth, frameHeight);
        return;
    }
    // Unscaled, the same pixels as an image fill: the renderer copies it
    // into each repainted rectangle, where drawing the image would first
    // cut an outline of the whole image to the scattered repainted areas.
    const juce::Graphics::ScopedSaveState state (g);
    g.setTiledImageFill (image, x, y - (int) top, 1.0f);
    g.fillRect (x, y, frameWidth, frameHeight);
}
} // namespace ImageStrip
