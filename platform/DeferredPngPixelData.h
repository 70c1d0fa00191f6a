#pragma once

#include <juce_graphics/juce_graphics.h>
#include <cstddef>
#include <mutex>
#include <optional>

// The pixels of a PNG that is decoded the first time anything reads, draws or
// copies them. Until then only the header has been read: size and pixel format
// are known at once, so widgets lay themselves out from a skin without paying
// for pictures a closed editor never shows. Decoding gives exactly what the
// framework's decoder gives; bytes that turn out not to decode give a clear
// image of the announced size and format.
class DeferredPngPixelData : public juce::ImagePixelData
{
public:
    struct Header
    {
        int width = 0, height = 0;
        // As the framework's decoder decides it: an alpha channel in the
        // colour type, or a usable transparency chunk before the pixel data.
        bool hasAlpha = false;
    };

    // The header of a PNG; nothing when the bytes do not start like one.
    static std::optional<Header> readHeader (const void* data, std::size_t size);

    // An image over the PNG's bytes, which must stay alive and unchanged as
    // long as the image (embedded resources do); invalid when the header
    // cannot be read.
    static juce::Image createImage (const void* data, std::size_t size);

    DeferredPngPixelData (const Header& header, const void* data, std::size_t size);

    bool isDecoded() const;

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;
    Ptr clone() override;
    std::unique_ptr<juce::ImageType> createType() const override;
    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode mode) override;

private:
    juce::ImagePixelData& decoded();

    const void* const bytes;
    const std::size_t numBytes;
    mutable std::mutex decodeLock;
    Ptr pixels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeferredPngPixelData)
};
