// The synthesizer module as a host meets it: slot names and display texts,
// the echo of changes, and the state chunk's bytes, round trip and refusal
// of damaged chunks. Skipped when the module was not built.
#include "tools/vsthost/HostedVstPlugin.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <cstdlib>

namespace
{
juce::File morvantaModule() { return juce::File (MORVANTA_PLUGIN); }

// ASSERT macros return without a value and so cannot be used in a function that returns one. The
// helper records the failure with EXPECT, and each caller asserts on the pointer before using it.
std::unique_ptr<HostedVstPlugin> loadMorvanta()
{
    juce::String error;
    auto plugin = HostedVstPlugin::load (morvantaModule().getFullPathName(), error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

// The plug-in hands out a pointer to its own buffer, so the bytes are copied at once and survive
// later chunk calls. A size of 0 or less, or a null pointer, becomes an empty block.
juce::MemoryBlock bankChunk (HostedVstPlugin& p)
{
    void* data = nullptr;
    const auto size = p.dispatch (vst::opGetChunk, vst::chunkBank, 0, &data);
    return size > 0 && data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

// Frames a text as a state chunk: four magic bytes, the length as a little-endian 32-bit integer,
// the text, two zero bytes. The length counts UTF-8 bytes and leaves out the framing, so 100 bytes
// of text make a chunk of 110.
juce::MemoryBlock encode (const juce::String& xml)
{
    const auto text = xml.toStdString();
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("VC2!", 4);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.writeByte (0);
    return block;
}

// Counts the automation notes gathered since the last call. Taking the notes also discards them,
// so a call with its result ignored serves as a reset.
int countAutomation (HostedVstPlugin& p)
{
    int n = 0;
    for (auto& note : p.takeHostNotes())
        n += note.kind == HostedVstPlugin::HostNote::automate ? 1 : 0;
    return n;
}
} // namespace

class MorvantaHostBoundary : public ::testing::Test
{
protected:
    // A skip in SetUp keeps the test body from running, so the tests need no check of their own
    // for the module file.
    void SetUp() override
    {
        if (! morvantaModule().existsAsFile())
            GTEST_SKIP() << "Morvanta.so not built";
    }
};

TEST_F (MorvantaHostBoundary, FreshSlotsAndTheStateChunkLayout)
{
    auto p = loadMorvanta();
    ASSERT_NE (p, nullptr);
    // Host indices start at 0 and the names at 1. A slot with nothing assigned shows its raw value
    // with eight decimals.
    EXPECT_EQ (p->getText (vst::opGetParamName, 0), "Parameter 1");
    EXPECT_EQ (p->getText (vst::opGetParamName, 127), "Parameter 128");
    EXPECT_EQ (p->getParameter (0), 0.0f);
    EXPECT_EQ (p->getText (vst::opGetParamDisplay, 0), "0.00000000");

    const auto chunk = bankChunk (*p);
    // 10 bytes are framing alone. This must be an ASSERT, because the reads below would run past
    // the end of an empty chunk.
    ASSERT_GT (chunk.getSize(), 10u);
    const auto* bytes = static_cast<const unsigned char*> (chunk.getData());
    EXPECT_EQ (juce::String::toHexString (bytes, 4, 1), "56 43 32 21");
    // The text starts at byte 8, after magic and length. With n = 500 the chunk has 510 bytes and
    // the first closing zero is byte 508.
    const auto n = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (chunk.getSize(), (size_t) n + 10);
    EXPECT_EQ (bytes[8 + n], 0);
    EXPECT_FALSE (juce::String::fromUTF8 ((const char*) bytes + 8, (int) n).contains ("<?xml"));

    // Only the bank form is offered here; a request for the program form answers size 0.
    void* program = nullptr;
    EXPECT_EQ (p->dispatch (vst::opGetChunk, vst::chunkProgram, 0, &program), 0);
}

TEST_F (MorvantaHostBoundary, AHostChunkRestoresValuesAndSlotsAndGarbageChangesNothing)
{
    auto a = loadMorvanta();
    ASSERT_NE (a, nullptr);

    const auto chunk = bankChunk (*a);
    // Skips the 8 header bytes and leaves off the 2 closing zeros, 10 in all, so that only the XML
    // reaches the parser.
    auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 ((const char*) chunk.getData() + 8, (int) chunk.getSize() - 10));
    ASSERT_NE (xml, nullptr);
    for (auto* param : xml->getChildElement (0)->getChildIterator())
        if (param->getStringAttribute ("name") == "Layer 1 VCF Frequency")
            param->setAttribute ("value", "0.500000000");
    auto* map = xml->getChildByName ("HostParametersMap");
    ASSERT_NE (map, nullptr);
    // hostParam counts from 1, while the host's calls count from 0: the assignment to slot 2 is
    // read back below at index 1, where the 0.5 edited in above must appear.
    for (auto [slot, name] : { std::pair { 1, "Master Volume" }, { 2, "Layer 1 VCF Frequency" }, { 3, "FX 3 Mode" } })
    {
        auto* assign = map->createNewChildElement ("assign");
        assign->setAttribute ("hostParam", slot);
        assign->setAttribute ("pluginParam", name);
    }
    ASSERT_NE (xml->getChildByName ("MidiControlMap"), nullptr);
    const auto edited = encode (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));

    auto b = loadMorvanta();
    ASSERT_NE (b, nullptr);
    b->dispatch (vst::opSetChunk, vst::chunkBank, (vst::IntPtr) edited.getSize(), const_cast<void*> (edited.getData()));
    EXPECT_EQ (b->getText (vst::opGetParamName, 0), "Master Volume");
    EXPECT_EQ (b->getText (vst::opGetParamDisplay, 0), "25 %");
    EXPECT_EQ (b->getText (vst::opGetParamDisplay, 1), "194.54 Hz");
    EXPECT_EQ (b->getText (vst::opGetParamDisplay, 2), "0/100 % (Thin/Fat)");
    EXPECT_FLOAT_EQ (b->getParameter (1), 0.5f);

    // A host write to an occupied slot is not echoed back.
    countAutomation (*b);
    // The count above threw away whatever the restore had queued, so the 0 below speaks for this
    // write alone. The display is not linear: 0.8 reads as 64 %, its square.
    b->setParameter (0, 0.8f);
    EXPECT_EQ (countAutomation (*b), 0);
    EXPECT_EQ (b->getText (vst::opGetParamDisplay, 0), "64 %");

    // Round trip through another instance gives the same bytes.
    const auto saved = bankChunk (*b);
    auto c = loadMorvanta();
    ASSERT_NE (c, nullptr);
    c->dispatch (vst::opSetChunk, vst::chunkBank, (vst::IntPtr) saved.getSize(), const_cast<void*> (saved.getData()));
    // Equal bytes ask for more than equal values: the order of the elements and the number
    // formatting must survive a load and a save too.
    EXPECT_EQ (bankChunk (*c), saved);

    // Damaged chunks change nothing.
    juce::MemoryBlock wrongMagic (saved);
    static_cast<char*> (wrongMagic.getData())[0] = 'W';
    juce::MemoryBlock overLong (saved);
    // Element 1 is the length field, bytes 4 to 7. Setting it to the whole chunk's size claims 8
    // bytes more than follow the header.
    static_cast<juce::uint32*> (overLong.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) saved.getSize());
    auto notXml = encode ("not a state at all");
    juce::MemoryBlock cut (saved.getData(), saved.getSize() / 2);
    // Correctly framed and well-formed, but under other element names. Were it accepted, the 0.1
    // for Master Volume would alter the saved bytes.
    auto renamed = encode (
        R"(<PluginState><Preset name="parametersstate"><param name="Master Volume" value="0.1"/></Preset></PluginState>)");
    // The answers are not looked at. One comparison after the loop covers all five blocks, since a
    // change made by any of them would show in the next saved chunk.
    for (auto* block : { &wrongMagic, &overLong, &notXml, &cut, &renamed })
        c->dispatch (vst::opSetChunk, vst::chunkBank, (vst::IntPtr) block->getSize(), block->getData());
    EXPECT_EQ (bankChunk (*c), saved);
}
