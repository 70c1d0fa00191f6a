// The state chunk's byte layout, reading back what we and the framework
// write, and refusing every kind of damaged block.
#include "processor/StateChunk.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// The umlauts take two bytes each in UTF-8 and the ampersand is escaped, so a length counted in
// characters or a lost escape shows up when the text is read back.
std::unique_ptr<juce::XmlElement> sampleState()
{
    return juce::XmlDocument::parse (juce::String::fromUTF8 (R"(<PluginState application="Morvanta">
        <Preset name="ParametersState" id="0"><param name="Master Volume" value="0.500000000"/></Preset>
        <Other text="Grüße &amp; ünïcode"/>
    </PluginState>)"));
}

// Bytes 4 to 7 hold the length of the text, least significant byte first. The block must be at
// least eight bytes long.
juce::uint32 readLength (const juce::MemoryBlock& block)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4);
}
} // namespace

TEST (StateChunk, LayoutIsMagicLengthSingleLineTextZeroAndPad)
{
    const auto xml = sampleState();
    juce::MemoryBlock block;
    // Three bytes are fewer than the header needs, so write has to resize the block as well as
    // overwrite it.
    block.setSize (3);
    block.fillWith (0xff); // old content must not survive
    StateChunk::write (*xml, block);

    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    ASSERT_GT (block.getSize(), 10u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);

    const auto n = readLength (block);
    // Eight header bytes, n bytes of text, the zero and one pad byte make n + 10. The value of the
    // pad is not checked.
    EXPECT_EQ (block.getSize(), (size_t) n + 10);
    EXPECT_EQ (bytes[8 + n], 0);

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) n);
    EXPECT_TRUE (text.startsWith ("<PluginState ")) << text;
    EXPECT_FALSE (text.contains ("<?xml"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
}

TEST (StateChunk, ReadsBackOwnAndFrameworkChunks)
{
    const auto xml = sampleState();

    juce::MemoryBlock own;
    StateChunk::write (*xml, own);
    auto back = StateChunk::read (own.getData(), (int) own.getSize());
    ASSERT_NE (back, nullptr);
    // With false the order of the attributes counts too.
    EXPECT_TRUE (back->isEquivalentTo (xml.get(), false));
    EXPECT_EQ (back->getChildByName ("Other")->getStringAttribute ("text"), juce::String::fromUTF8 ("Grüße & ünïcode"));

    // Without the two closing bytes, as the framework's reader allows.
    back = StateChunk::read (own.getData(), (int) own.getSize() - 2);
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (back->isEquivalentTo (xml.get(), false));

    juce::MemoryBlock framework;
    juce::AudioProcessor::copyXmlToBinary (*xml, framework);
    back = StateChunk::read (framework.getData(), (int) framework.getSize());
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (back->isEquivalentTo (xml.get(), false));
}

TEST (StateChunk, DamagedBlocksGiveNoElement)
{
    juce::MemoryBlock good;
    StateChunk::write (*sampleState(), good);
    const auto n = readLength (good);

    // Index 1 of the 32-bit view is bytes 4 to 7. The block keeps its size, so length and text no
    // longer agree.
    auto withLength = [&] (juce::int32 length) {
        juce::MemoryBlock b (good);
        static_cast<juce::uint32*> (b.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) length);
        return b;
    };
    auto withMagic = [&] (char c) {
        juce::MemoryBlock b (good);
        static_cast<char*> (b.getData())[3] = c;
        return b;
    };
    // Magic and length are right here, so the text itself has to be the reason for the refusal.
    auto withText = [] (const char* text) {
        juce::MemoryBlock b;
        juce::MemoryOutputStream out (b, false);
        out.writeInt ((int) StateChunk::magicNumber);
        out.writeInt ((int) strlen (text));
        out.write (text, strlen (text));
        out.writeByte (0);
        out.writeByte (0);
        return b;
    };

    // A size of -1 stands for the whole block; zero and above go to read as they are.
    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        int size;
    };
    std::vector<Case> cases;
    cases.push_back ({ "header only", good, 8 });
    cases.push_back ({ "empty", good, 0 });
    cases.push_back ({ "wrong magic", withMagic ('?'), -1 });
    cases.push_back ({ "length zero", withLength (0), -1 });
    cases.push_back ({ "negative length", withLength (-5), -1 });
    // After the header n + 2 bytes remain, the text with its zero and pad, so n + 3 is the first
    // length that reaches outside the block.
    cases.push_back ({ "length past the end", withLength ((juce::int32) n + 3), -1 });
    // Of n bytes in total n - 8 follow the header, yet the length still promises n.
    cases.push_back ({ "cut off", good, (int) n });
    cases.push_back ({ "not xml", withText ("this is no state"), -1 });
    cases.push_back ({ "unclosed", withText ("<PluginState><Preset>"), -1 });

    for (auto& c : cases)
    {
        const int size = c.size >= 0 ? c.size : (int) c.block.getSize();
        EXPECT_EQ (StateChunk::read (c.block.getData(), size), nullptr) << c.what;
    }

    // The size is 100, so a check of the size alone would not catch the null pointer.
    EXPECT_EQ (StateChunk::read (nullptr, 100), nullptr);
}
