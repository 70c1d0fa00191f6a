// A PNG image that decodes on first use must be the image the framework's
// decoder makes at once: the same size and pixel format (decided from the
// header before any pixel is read) and the same pixels, byte for byte.
#include "platform/DeferredPngPixelData.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

std::uint32_t crc32 (const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0xffffffffu)
{
    for (std::size_t i = 0; i < n; ++i)
    {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc;
}

void put32 (Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back ((std::uint8_t) (v >> shift));
}

void chunk (Bytes& out, const char* type, const Bytes& data)
{
    put32 (out, (std::uint32_t) data.size());
    const auto start = out.size();
    out.insert (out.end(), type, type + 4);
    out.insert (out.end(), data.begin(), data.end());
    put32 (out, crc32 (out.data() + start, out.size() - start) ^ 0xffffffffu);
}

enum class Where
{
    none,
    beforePalette,
    beforeData,
    afterData
};

struct Case
{
    const char* name;
    int colourType;
    int paletteEntries;
    int transparencyLength;
    Where where;
};

// A 5 x 3 PNG of 8-bit samples with varied values; a palette, when asked
// for, of paletteEntries colours, and a transparency chunk of the given
// length where asked.
Bytes makePng (const Case& c)
{
    constexpr int w = 5, h = 3;
    const int channels = c.colourType == 2 ? 3 : c.colourType == 4 ? 2 : c.colourType == 6 ? 4 : 1;

    Bytes png = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    Bytes header;
    put32 (header, w);
    put32 (header, h);
    header.insert (header.end(), { 8, (std::uint8_t) c.colourType, 0, 0, 0 });
    chunk (png, "IHDR", header);

    Bytes transparency;
    for (int i = 0; i < c.transparencyLength; ++i)
        transparency.push_back ((std::uint8_t) (40 * i + 7));
    if (c.where == Where::beforePalette)
        chunk (png, "tRNS", transparency);
    if (c.paletteEntries > 0)
    {
        Bytes palette;
        for (int i = 0; i < 3 * c.paletteEntries; ++i)
            palette.push_back ((std::uint8_t) (23 * i + 11));
        chunk (png, "PLTE", palette);
    }
    if (c.where == Where::beforeData)
        chunk (png, "tRNS", transparency);

    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream zlib (compressed);
        for (int y = 0; y < h; ++y)
        {
            zlib.writeByte (0); // no filter
            for (int i = 0; i < w * channels; ++i)
            {
                const int v = 61 * y + 29 * i + 3;
                zlib.writeByte ((char) (c.colourType == 3 ? v % juce::jmax (1, c.paletteEntries) : v & 0xff));
            }
        }
    }
    Bytes data ((const std::uint8_t*) compressed.getData(),
                (const std::uint8_t*) compressed.getData() + compressed.getDataSize());
    chunk (png, "IDAT", data);
    if (c.where == Where::afterData)
        chunk (png, "tRNS", transparency);
    chunk (png, "IEND", {});
    return png;
}

// Same size, format and bytes of every pixel.
void expectSameImage (const juce::Image& actual, const juce::Image& expected, const char* name)
{
    ASSERT_TRUE (expected.isValid()) << name;
    ASSERT_TRUE (actual.isValid()) << name;
    ASSERT_EQ (actual.getFormat(), expected.getFormat()) << name;
    ASSERT_EQ (actual.getWidth(), expected.getWidth()) << name;
    ASSERT_EQ (actual.getHeight(), expected.getHeight()) << name;
    const juce::Image::BitmapData a (actual, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData e (expected, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < expected.getHeight(); ++y)
        ASSERT_EQ (std::memcmp (a.getLinePointer (y), e.getLinePointer (y), (size_t) (expected.getWidth() * e.pixelStride)), 0)
            << name << " row " << y;
}

DeferredPngPixelData& deferred (const juce::Image& image)
{
    auto* data = dynamic_cast<DeferredPngPixelData*> (image.getPixelData());
    EXPECT_NE (data, nullptr);
    return *data;
}
} // namespace

TEST (DeferredPngPixelData, DecodesOnFirstUseIntoTheFrameworksImage)
{
    // The decoder keeps an alpha channel for a colour type with alpha, or for
    // a transparency chunk that suits the colour type, stands before the
    // pixel data and (for a palette) after the palette and within it.
    const Case cases[] = {
        { "grey", 0, 0, 0, Where::none },
        { "grey, transparent grey", 0, 0, 2, Where::beforeData },
        { "grey, transparency of the wrong length", 0, 0, 3, Where::beforeData },
        { "rgb", 2, 0, 0, Where::none },
        { "rgb, transparent colour", 2, 0, 6, Where::beforeData },
        { "rgb, transparency after the pixels", 2, 0, 6, Where::afterData },
        { "palette", 3, 4, 0, Where::none },
        { "palette, one transparent entry", 3, 4, 1, Where::beforeData },
        { "palette, transparency longer than the palette", 3, 4, 5, Where::beforeData },
        { "palette, transparency before the palette", 3, 4, 2, Where::beforePalette },
        { "grey and alpha", 4, 0, 0, Where::none },
        { "rgba", 6, 0, 0, Where::none },
        { "rgba, transparency chunk ignored", 6, 0, 6, Where::beforeData },
    };
    for (const auto& c : cases)
    {
        const auto png = makePng (c);
        const auto image = DeferredPngPixelData::createImage (png.data(), png.size());
        const auto eager = juce::ImageFileFormat::loadFrom (png.data(), png.size());
        ASSERT_TRUE (image.isValid()) << c.name;
        // Size and format come from the header alone.
        EXPECT_EQ (image.getFormat(), eager.getFormat()) << c.name;
        EXPECT_EQ (image.getBounds(), eager.getBounds()) << c.name;
        EXPECT_EQ ((bool) image.getProperties()->getWithDefault ("originalImageHadAlpha", {}),
                   (bool) eager.getProperties()->getWithDefault ("originalImageHadAlpha", {}))
            << c.name;
        EXPECT_FALSE (deferred (image).isDecoded()) << c.name;
        expectSameImage (image, eager, c.name);
        EXPECT_TRUE (deferred (image).isDecoded()) << c.name;
    }
}

TEST (DeferredPngPixelData, DrawsAndCopiesLikeTheDecodedImage)
{
    const auto png = makePng ({ "rgba", 6, 0, 0, Where::none });
    const auto eager = juce::ImageFileFormat::loadFrom (png.data(), png.size());

    // Drawn onto a canvas, clipped, and copied: the copy owns decoded pixels.
    const auto draw = [] (const juce::Image& source) {
        juce::Image canvas (juce::Image::ARGB, 12, 9, true);
        juce::Graphics g (canvas);
        g.fillAll (juce::Colour (0xff203040));
        g.drawImageAt (source, 3, 2);
        g.drawImageAt (source.getClippedImage ({ 1, 1, 3, 2 }), 0, 6);
        return canvas;
    };
    const auto lazyDrawn = DeferredPngPixelData::createImage (png.data(), png.size());
    expectSameImage (draw (lazyDrawn), draw (eager), "drawn");

    const auto lazyCopied = DeferredPngPixelData::createImage (png.data(), png.size());
    auto copy = lazyCopied.createCopy();
    EXPECT_EQ (dynamic_cast<DeferredPngPixelData*> (copy.getPixelData()), nullptr);
    expectSameImage (copy, eager, "copied");

    // Drawing into it writes into its decoded pixels.
    auto target = DeferredPngPixelData::createImage (png.data(), png.size());
    auto reference = eager.createCopy();
    for (auto* image : { &target, &reference })
    {
        juce::Graphics g (*image);
        g.setColour (juce::Colours::red);
        g.fillRect (1, 1, 2, 1);
    }
    expectSameImage (target, reference, "drawn into");
}

TEST (DeferredPngPixelData, BytesWithoutAPngHeaderGiveNoImage)
{
    const char* notPng = "not a png";
    EXPECT_FALSE (DeferredPngPixelData::createImage (notPng, std::strlen (notPng)).isValid());
    auto png = makePng ({ "rgb", 2, 0, 0, Where::none });
    EXPECT_FALSE (DeferredPngPixelData::createImage (png.data(), 20).isValid());
    auto badHeader = png;
    badHeader[12] = 'X'; // the first chunk must be the header chunk
    EXPECT_FALSE (DeferredPngPixelData::createImage (badHeader.data(), badHeader.size()).isValid());
}
