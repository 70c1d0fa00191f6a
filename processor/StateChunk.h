#pragma once

#include <juce_core/juce_core.h>
#include <memory>

// The binary form in which the host keeps the plug-in's state:
//
//   offset 0      4 bytes  "VC2!" (0x21324356 little-endian)
//   offset 4      4 bytes  n, the length of the XML text, little-endian
//   offset 8      n bytes  the document as single-line UTF-8, no declaration
//   offset 8 + n  2 bytes  a zero byte and one pad byte
//
// Projects saved by earlier releases hold exactly this, so the layout is
// written by hand rather than by the framework's helper (which differs).
class StateChunk
{
public:
    static constexpr juce::uint32 magicNumber = 0x21324356;
    static constexpr int headerSize = 8;

    // Replaces the block's content with the chunk of the element.
    static void write (const juce::XmlElement& element, juce::MemoryBlock& destination);

    // The element of a chunk; null for a block that is too short, has
    // another magic number, a length of zero or less or beyond the block's
    // end, or text that does not parse. A chunk without its closing zero
    // byte (as the framework's reader allows) is accepted.
    static std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);
};
