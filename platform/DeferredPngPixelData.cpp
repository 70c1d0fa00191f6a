/*
 * Reads a PNG's size and alpha from the chunks before its pixel data, and puts the full decode off
 * until pixels are needed. createImage passes the result of readHeader to the constructor, which
 * fixes size and format in the base class. Drawing contexts, clones and bitmap access then go
 * through decoded, which fills the inner pixel data once under decodeLock and forwards to it.
 */
#include "platform/DeferredPngPixelData.h"
#include <cstdint>
#include <cstring>

namespace
{
constexpr std::uint8_t pngSignature[8] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
constexpr std::size_t chunkOverhead = 12; // length, type, checksum
// Larger pictures are left to the decoder at once: no skin strip comes near.
constexpr std::uint32_t maxSide = 1u << 16;

std::uint32_t bigEndian32 (const std::uint8_t* p) noexcept
{
    // Each byte is widened before the shift, because 0x80 shifted by 24 would not fit a signed
    // int.
    return (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8) | std::uint32_t (p[3]);
}

bool isChunk (const std::uint8_t* chunk, const char* type) noexcept { return std::memcmp (chunk + 4, type, 4) == 0; }

// libpng keeps the first transparency chunk only when its length suits the
// colour type (and, for a palette, follows the palette and fits it).
bool isUsableTransparency (int colourType, std::uint32_t length, std::uint32_t paletteEntries) noexcept
{
    switch (colourType)
    {
        // Grey needs one two-byte sample and RGB three. A palette takes one byte per entry, so 16
        // entries allow lengths 1 to 16, and a chunk ahead of its palette meets a count of 0 and
        // fails.
        case 0: return length == 2;
        case 2: return length == 6;
        case 3: return length > 0 && length <= paletteEntries && length <= 256;
        default: return false;
    }
}
} // namespace

std::optional<DeferredPngPixelData::Header> DeferredPngPixelData::readHeader (const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*> (data);
    // 8 signature bytes, 12 of overhead and 13 of IHDR data make 33, so the fixed reads below stay
    // inside the buffer.
    constexpr std::size_t headerEnd = sizeof (pngSignature) + chunkOverhead + 13;
    if (p == nullptr || size < headerEnd || std::memcmp (p, pngSignature, sizeof (pngSignature)) != 0)
        return std::nullopt;

    const auto* ihdr = p + sizeof (pngSignature);
    if (bigEndian32 (ihdr) != 13 || ! isChunk (ihdr, "IHDR"))
        return std::nullopt;
    const auto width = bigEndian32 (ihdr + 8);
    const auto height = bigEndian32 (ihdr + 12);
    const int colourType = ihdr[17];
    if (width == 0 || height == 0 || width > maxSide || height > maxSide)
        return std::nullopt;
    if (colourType != 0 && colourType != 2 && colourType != 3 && colourType != 4 && colourType != 6)
        return std::nullopt;

    Header header;
    header.width = (int) width;
    header.height = (int) height;
    // Bit 4 marks an alpha channel, which colour types 4 and 6 have.
    header.hasAlpha = (colourType & 4) != 0;

    // Only chunks before the pixel data can change the decoder's choice.
    std::uint32_t paletteEntries = 0;
    bool sawTransparency = false;
    // Eight bytes must remain for a chunk's length and type to be readable.
    for (std::size_t pos = headerEnd; pos + 8 <= size;)
    {
        const auto* chunk = p + pos;
        const auto length = bigEndian32 (chunk);
        if (isChunk (chunk, "IDAT") || isChunk (chunk, "IEND"))
            break;
        // Subtracting from what is left avoids overflow with a huge length. With 40 bytes left, a
        // length of 28 passes, leaving 4 for the checksum; 29 is refused.
        if (length > size - pos - 8 || size - pos - 8 - length < 4)
            return std::nullopt;
        if (isChunk (chunk, "PLTE") && paletteEntries == 0)
            paletteEntries = length / 3;
        else if (isChunk (chunk, "tRNS") && ! sawTransparency)
        {
            sawTransparency = true;
            header.hasAlpha = header.hasAlpha || isUsableTransparency (colourType, length, paletteEntries);
        }
        pos += chunkOverhead + length;
    }
    // Data that ends between chunks without IDAT still gives a header.
    return header;
}

juce::Image DeferredPngPixelData::createImage (const void* data, std::size_t size)
{
    const auto header = readHeader (data, size);
    if (! header.has_value())
        return {};
    // The image holds the new object by reference count, so nothing here deletes it.
    return juce::Image (new DeferredPngPixelData (*header, data, size));
}

DeferredPngPixelData::DeferredPngPixelData (const Header& header, const void* data, std::size_t size)
    : juce::ImagePixelData (header.hasAlpha ? juce::Image::ARGB : juce::Image::RGB, header.width, header.height),
      bytes (data),
      numBytes (size)
{
    // What the framework's decoder records on the images it makes.
    userData.set ("originalImageHadAlpha", header.hasAlpha);
}

bool DeferredPngPixelData::isDecoded() const
{
    // Waits for a decode already running on another thread.
    const std::lock_guard<std::mutex> lock (decodeLock);
    return pixels != nullptr;
}

juce::ImagePixelData& DeferredPngPixelData::decoded()
{
    const std::lock_guard<std::mutex> lock (decodeLock);
    if (pixels == nullptr)
    {
        auto image = juce::ImageFileFormat::loadFrom (bytes, numBytes);
        // The format was announced before decoding, so a decoder that chose differently is
        // converted to match.
        if (image.isValid() && image.getFormat() != pixelFormat)
            image = image.convertedToFormat (pixelFormat);
        // The clear replacement also keeps pixels from staying null, so a failed decode is not
        // tried again.
        if (! image.isValid() || image.getWidth() != width || image.getHeight() != height)
            image = juce::Image (pixelFormat, width, height, true);
        pixels = image.getPixelData();
    }
    // The reference outlives the lock, which works because pixels is not replaced once set.
    return *pixels;
}

std::unique_ptr<juce::LowLevelGraphicsContext> DeferredPngPixelData::createLowLevelContext()
{
    return decoded().createLowLevelContext();
}

// The copy is made from the decoded pixels, so cloning forces the decode.
juce::ImagePixelData::Ptr DeferredPngPixelData::clone() { return decoded().clone(); }

std::unique_ptr<juce::ImageType> DeferredPngPixelData::createType() const
{
    // The decoder makes software images on this platform.
    return std::make_unique<juce::SoftwareImageType>();
}

void DeferredPngPixelData::initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                                                 juce::Image::BitmapData::ReadWriteMode mode)
{
    // The bitmap is set up by the inner pixel data, so writes through it land there and later
    // reads see them.
    decoded().initialiseBitmapData (bitmap, x, y, mode);
}
