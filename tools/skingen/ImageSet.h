#pragma once

#include <juce_graphics/juce_graphics.h>
#include <map>

// The named outputs of one generator run: pictures and text files. Writing
// touches only files whose bytes changed and removes stale ones, so the
// embedding step and everything linked after it rebuild only when needed.
class ImageSet
{
public:
    void add (const juce::String& fileName, const juce::Image& image);
    void addText (const juce::String& fileName, const juce::String& text);

    bool contains (const juce::String& fileName) const;
    juce::Image get (const juce::String& fileName) const;
    const std::map<juce::String, juce::MemoryBlock>& files() const { return encoded; }

    // Writes every file into folder; false (with a message on stderr) on failure.
    bool writeTo (const juce::File& folder) const;

    static juce::MemoryBlock encodePng (const juce::Image& image);

private:
    std::map<juce::String, juce::MemoryBlock> encoded;
    std::map<juce::String, juce::Image> images;
};
