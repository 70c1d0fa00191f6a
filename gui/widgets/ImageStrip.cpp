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
    return image.isValid() && frameWidth > 0 && frameHeight > 0
           && frameWidth <= image.getWidth() && frameHeight <= image.getHeight();
}

void drawFrame (juce::Graphics& g, const juce::Image& image, int frame,
                int frameWidth, int frameHeight, int x, int y)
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
    g.drawImage (image, x, y, frameWidth, frameHeight, 0, (int) top, frameWidth, frameHeight);
}
} // namespace ImageStrip
