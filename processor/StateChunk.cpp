/*
 * Packs the plug-in's state into one binary block and unpacks it again. The text is built first
 * because its byte count goes into the header; reading checks size, magic number and length in
 * turn before the parser sees a byte.
 */
#include "processor/StateChunk.h"
#include "platform/XmlReader.h"

void StateChunk::write (const juce::XmlElement& element, juce::MemoryBlock& destination)
{
    juce::MemoryOutputStream text;
    element.writeTo (text, juce::XmlElement::TextFormat().singleLine().withoutHeader());

    const auto length = (juce::uint32) text.getDataSize();

    destination.setSize (0);
    juce::MemoryOutputStream out (destination, false);
    out.writeInt ((int) magicNumber);
    out.writeInt ((int) length);
    out.write (text.getData(), text.getDataSize());
    out.writeByte (0);
    out.writeByte (0);
}

std::unique_ptr<juce::XmlElement> StateChunk::read (const void* data, int sizeInBytes)
{
    // A block of just the eight header bytes holds no text, so it is refused too.
    if (data == nullptr || sizeInBytes <= headerSize)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);

    if ((juce::uint32) juce::ByteOrder::littleEndianInt (bytes) != magicNumber)
        return nullptr;

    // Read as signed, so a huge stored length turns negative and fails the next test. A 20-byte
    // block leaves 12 bytes of text: 12 passes, 13 does not.
    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    // A length past the end means a cut-off chunk: refuse it rather than
    // guess at what the rest held.
    if (length <= 0 || length > sizeInBytes - headerSize)
        return nullptr;

    return XmlReader::parseUtf8 (bytes + headerSize, (size_t) length);
}
