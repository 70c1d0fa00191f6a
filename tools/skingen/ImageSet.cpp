/*
 * Collects the outputs in memory and brings a folder in line with them. The encoded bytes cover
 * pictures and text and decide what is written; the decoded pictures are kept only for get. Call
 * writeTo after everything has been added, since it deletes files the set does not hold.
 */
#include "ImageSet.h"
#include <cstdio>

juce::MemoryBlock ImageSet::encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    png.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

void ImageSet::add (const juce::String& fileName, const juce::Image& image)
{
    // Catches a reused name in debug builds; elsewhere the later picture replaces the earlier.
    jassert (! contains (fileName));
    images[fileName] = image;
    encoded[fileName] = encodePng (image);
}

void ImageSet::addText (const juce::String& fileName, const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the terminating zero, which must not reach the file.
    encoded[fileName] = juce::MemoryBlock (utf8.getAddress(), utf8.sizeInBytes() - 1);
}

bool ImageSet::contains (const juce::String& fileName) const { return encoded.count (fileName) != 0; }

juce::Image ImageSet::get (const juce::String& fileName) const
{
    auto it = images.find (fileName);
    return it == images.end() ? juce::Image() : it->second;
}

bool ImageSet::writeTo (const juce::File& folder) const
{
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "skingen: cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return false;
    }

    // Subfolders and names starting with a dot are left alone.
    for (const auto& old : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (! contains (old.getFileName()) && ! old.getFileName().startsWithChar ('.'))
            old.deleteFile();

    for (const auto& [name, bytes] : encoded)
    {
        const auto file = folder.getChildFile (name);
        juce::MemoryBlock existing;
        if (file.existsAsFile() && file.loadFileAsData (existing) && existing == bytes)
            continue;
        if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
        {
            std::fprintf (stderr, "skingen: cannot write %s\n", file.getFullPathName().toRawUTF8());
            return false;
        }
    }
    return true;
}
