// The processor as the host sees it: the 128 slots with their display texts
// and echo, the host parameters map and its files, and the state chunk.
#include "processor/StateChunk.h"
#include "processor/Tessaron.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <vector>
#include "parameters/LayerParameterLayout.h"
#include "parameters/ParameterIds.h"

namespace
{
// Keeps what the processor sends to the host: each automated slot with its value in order of
// arrival, and a count of display updates. Begin and end of an edit are dropped, so no test here
// can depend on them.
struct RecordingSink : HostNotificationSink
{
    std::vector<std::pair<int, float>> automated;
    int displayUpdates = 0;
    void automate (int slot, float value) override { automated.emplace_back (slot, value); }
    void beginEdit (int) override {}
    void endEdit (int) override {}
    void updateDisplay() override { ++displayUpdates; }
};

// Google Test builds a new fixture for each test, so each starts with a fresh processor and its
// own folder, and nothing assigned in one test reaches the next.
class TessaronHost : public ::testing::Test
{
protected:
    Parameter* param (int index) { return plugin.parameterManager.getParameter (index); }
    Parameter* named (const char* name) { return plugin.parameterManager.findParameterByName (name); }

    // Starts from an empty block, so the bytes come from this call alone and two results can be
    // compared directly.
    juce::MemoryBlock chunkOf (Tessaron& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // Layer 3's copies that the state tests write.
    static constexpr int frequency3 = LayerParameterLayout::indexOfCopy (2, ParameterId::vcfFrequency);
    // The first argument counts layers from 0, so 2 is layer 3.
    static constexpr int channel3 = LayerParameterLayout::indexOfCopy (2, ParameterId::midiChannel);
    static constexpr int output3 = LayerParameterLayout::indexOfCopy (2, ParameterId::audioOutputNumber);

    Tessaron plugin;
    testsupport::TempFolder folder;
};
} // namespace

TEST_F (TessaronHost, FreshSlotsAreEmptyAndShowTheHostsValue)
{
    EXPECT_EQ (plugin.getNumParameters(), 128);
    EXPECT_EQ (plugin.getParameterName (0), "Parameter 1");
    // Slots count from 0 but their placeholder names from 1, so slot 127 is "Parameter 128".
    EXPECT_EQ (plugin.getParameterName (127), "Parameter 128");
    EXPECT_EQ (plugin.getParameter (0), 0.0f);
    EXPECT_EQ (plugin.getParameterText (0), "0.00000000");

    // A slot without a parameter still keeps the value the host wrote and shows it as a plain
    // number with eight decimals.
    plugin.setParameter (5, 0.25f);
    EXPECT_EQ (plugin.getParameter (5), 0.25f);
    EXPECT_EQ (plugin.getParameterText (5), "0.25000000");
    EXPECT_TRUE (plugin.isParameterAutomatable (0));
    EXPECT_TRUE (plugin.isParameterAutomatable (127));

    // Slots past either end: no name, no text, value 0, and writes are dropped.
    for (int slot : { -1, 128, 1000 })
    {
        plugin.setParameter (slot, 0.75f);
        EXPECT_FALSE (plugin.isParameterAutomatable (slot)) << slot;
        EXPECT_EQ (plugin.getParameterName (slot), "") << slot;
        EXPECT_EQ (plugin.getParameterText (slot), "") << slot;
        EXPECT_EQ (plugin.getParameter (slot), 0.0f) << slot;
    }
    // An index clamped into range instead of refused would have left 0.75 here: 128 and 1000 would
    // land in slot 127, and -1 in slot 0.
    EXPECT_EQ (plugin.getParameter (127), 0.0f);
    EXPECT_EQ (plugin.getParameter (0), 0.0f);
}

TEST_F (TessaronHost, OccupiedSlotsShowUnitTextsAndEchoOnlyChangesTheHostDidNotMake)
{
    RecordingSink sink;
    // The sink goes in before the first assignment, because the display updates of both
    // assignments are counted below.
    plugin.setHostNotificationSink (&sink);

    plugin.assignHostParameter (0, named ("Master Volume"));
    plugin.assignHostParameter (1, named ("Layer 1 VCF Frequency"));
    EXPECT_EQ (plugin.getParameterName (0), "Master Volume");
    EXPECT_EQ (plugin.getParameterText (0), "25 %");
    // At least one update per assignment; more are allowed.
    EXPECT_GE (sink.displayUpdates, 2);

    // This write comes from the host, so it must change the parameter without being sent back. The
    // text now carries the parameter's unit instead of the eight decimals of an empty slot.
    plugin.setParameter (1, 0.5f);
    EXPECT_EQ (plugin.getParameterText (1), "194.54 Hz");
    EXPECT_TRUE (sink.automated.empty());

    // The same parameter moved by MIDI learn goes back to the host.
    plugin.midiControl->assignController (7, named ("Layer 1 VCF Frequency"), false);
    // Channel 1, controller 7, value 127. The top of the controller's range becomes the normalised
    // value 1.0, reported once and for slot 1, where the parameter sits.
    plugin.midiControl->handleController (juce::MidiMessage::controllerEvent (1, 7, 127));
    ASSERT_EQ (sink.automated.size(), 1u);
    EXPECT_EQ (sink.automated[0].first, 1);
    EXPECT_EQ (sink.automated[0].second, 1.0f);

    // The same parameter into the same slot tells the host nothing; into
    // another slot it leaves the old one empty; a template parameter is no
    // host parameter at all.
    const auto* frequency = named ("Layer 1 VCF Frequency");
    // Taken right before the repeated assignment, so the comparison does not depend on how many
    // updates came earlier.
    const int updates = sink.displayUpdates;
    plugin.assignHostParameter (1, named ("Layer 1 VCF Frequency"));
    EXPECT_EQ (sink.displayUpdates, updates);
    plugin.assignHostParameter (5, named ("Layer 1 VCF Frequency"));
    EXPECT_EQ (plugin.getParameterName (1), "Parameter 2");
    EXPECT_EQ (plugin.getParameterName (5), "Layer 1 VCF Frequency");
    // The lookup from parameter to slot has to follow the move as well, or later changes would be
    // reported for slot 1.
    EXPECT_EQ (plugin.getHostSlots().getSlotOfParameter (frequency->getIndex()), 5);
    // The bare id is the template's index, not that of a layer's copy. Slot 6 therefore keeps its
    // placeholder name.
    plugin.assignHostParameter (6, param (ParameterId::vcfFrequency));
    EXPECT_EQ (plugin.getParameterName (6), "Parameter 7");

    // The sink is local to this test while the processor belongs to the fixture and outlives it,
    // so the pointer must be taken back before the sink is gone.
    plugin.setHostNotificationSink (nullptr);
}

TEST_F (TessaronHost, MapReadingFollowsTheEntriesInOrder)
{
    // hostParam counts from 1, so "3" means slot 2. Tags and attribute names match in any case, as
    // the mixed spelling here shows, and the blank in " 1" is skipped. Layer 2 Fader first gets
    // slot 2; its second entry, 300, takes it out again and has no slot to put it in.
    auto map = juce::XmlDocument::parse (R"(<hostparametersmap NAME="MORVANTA">
        <assign hostParam="1" pluginParam="Master Volume"/>
        <ASSIGN hostParam=" 1" pluginParam="Layer 1 Fader"/>
        <assign hostParam="3" pluginParam="Layer 2 Fader"/>
        <assign hostParam="300" pluginParam="Layer 2 Fader"/>
        <assign hostParam="4" pluginParam="Layer 1 Insert Effect"/>
        <assign hostParam="5" pluginParam="No Such Parameter"/>
        <assign hostParam="6" pluginParam="master volume"/>
        <assign hostParam="7" pluginParam="FX 1 Fader"/>
    </hostparametersmap>)");
    // Slot 10 does not occur in the map, so it shows whether reading replaces the old assignments
    // or merely adds to them.
    plugin.assignHostParameter (10, named ("FX 2 Fader"));
    plugin.readHostParametersMap (map.get());

    EXPECT_EQ (plugin.getParameterName (0), "Layer 1 Fader"); // the later entry wins
    EXPECT_EQ (plugin.getHostSlots().getSlotOfParameter (0), -1); // Master Volume lost its slot
    EXPECT_EQ (plugin.getParameterName (2), "Parameter 3"); // moved out of range: removed
    EXPECT_EQ (plugin.getParameterName (3), "Parameter 4"); // not automatable
    // The name in entry 5 belongs to no parameter. It is skipped, and the entries after it are
    // still read.
    EXPECT_EQ (plugin.getParameterName (4), "Parameter 5");
    EXPECT_EQ (plugin.getParameterName (5), "Parameter 6"); // names match exactly
    EXPECT_EQ (plugin.getParameterName (6), "FX 1 Fader");
    EXPECT_EQ (plugin.getParameterName (10), "Parameter 11"); // the old assignment is gone

    // Another plug-in's map, or another element, changes nothing.
    for (const char* foreign :
         { R"(<HostParametersMap name="Other"><assign hostParam="1" pluginParam="Master Volume"/></HostParametersMap>)",
           R"(<HostParametersMap><assign hostParam="1" pluginParam="Master Volume"/></HostParametersMap>)",
           R"(<MidiControlMap name="Morvanta"><assign hostParam="1" pluginParam="Master Volume"/></MidiControlMap>)" })
    {
        // The three differ in one point each: a wrong name, no name, a wrong tag. Each would put
        // Master Volume into slot 0, so slot 0 gives away a map that was wrongly accepted.
        plugin.readHostParametersMap (juce::XmlDocument::parse (foreign).get());
        EXPECT_EQ (plugin.getParameterName (0), "Layer 1 Fader") << foreign;
    }
    // This is what a failed parse hands over. It must leave the slots as they are, not clear them.
    plugin.readHostParametersMap (nullptr);
    EXPECT_EQ (plugin.getParameterName (6), "FX 1 Fader");
}

TEST_F (TessaronHost, MapFilesRoundTripAndFailedWritesKeepTheOldFile)
{
    plugin.assignHostParameter (0, named ("Master Volume"));
    // The first and the last slot together check both ends of the numbering in the file.
    plugin.assignHostParameter (127, named ("Layer 8 VCF Frequency"));
    const auto file = folder / "Mine.vkhpmap";
    ASSERT_TRUE (plugin.saveHostParametersMap (file.getFullPathName()));

    auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "HostParametersMap");
    EXPECT_EQ (xml->getStringAttribute ("name"), "Morvanta");
    // Just the two occupied slots are written, so the second element is slot 127, stored as "128".
    EXPECT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("hostParam"), "128");

    // A second processor with empty slots, so the names below can come from nowhere but the file.
    Tessaron other;
    other.loadHostParametersMap (file.getFullPathName());
    EXPECT_EQ (other.getParameterName (0), "Master Volume");
    EXPECT_EQ (other.getParameterName (127), "Layer 8 VCF Frequency");

    // A write that cannot happen answers false and leaves the old file.
    const auto before = file.loadFileAsString();
    // The slots now differ from the saved file, so a save that touched it by mistake would change
    // its text.
    plugin.clearHostParameters();
    // A plain file where the path needs a folder: nothing can be created below it, whatever rights
    // the test runs with.
    const auto blocker = folder / "blocker";
    ASSERT_TRUE (blocker.replaceWithText ("a file, not a folder"));
    EXPECT_FALSE (plugin.saveHostParametersMap (blocker.getChildFile ("x.vkhpmap").getFullPathName()));
    EXPECT_FALSE (plugin.saveHostParametersMap (""));
    EXPECT_EQ (file.loadFileAsString(), before);

    // Missing and unparsable files change nothing.
    plugin.assignHostParameter (3, named ("FX 1 Fader"));
    plugin.loadHostParametersMap ((folder / "missing.vkhpmap").getFullPathName());
    // The text breaks off before the attribute's value, so it cannot be parsed. A load that
    // cleared the slots before parsing would lose the assignment in slot 3.
    ASSERT_TRUE ((folder / "bad.vkhpmap").replaceWithText ("<HostParametersMap name="));
    plugin.loadHostParametersMap ((folder / "bad.vkhpmap").getFullPathName());
    EXPECT_EQ (plugin.getParameterName (3), "FX 1 Fader");
}

TEST_F (TessaronHost, AMapWriteThatFailsPartWayKeepsTheOldFile)
{
    const auto file = folder / "Mine.vkhpmap";
    plugin.assignHostParameter (0, named ("Master Volume"));
    ASSERT_TRUE (plugin.saveHostParametersMap (file.getFullPathName()));
    const auto before = file.loadFileAsString();

    // Sixteen slots make a map far larger than the limit below.
    int slot = 0;
    // The slot number moves on only when a parameter is assigned, so parameters that cannot be
    // automated leave no gaps and slots 0 to 15 are filled.
    for (int index = LayerParameterLayout::allCopies.first; index <= LayerParameterLayout::allCopies.last && slot < 16; ++index)
        if (auto* p = param (index); p != nullptr && p->isAutomatable())
            plugin.assignHostParameter (slot++, p);
    // With fewer assignments the map might fit under the limit, and the save would rightly
    // succeed.
    ASSERT_EQ (slot, 16);

    // Declared outside the inner block so that the limit object is gone before the result is
    // checked and the file read again.
    bool saved = true;
    {
        // The old map plus 64 bytes: room for the one entry saved before, but not for sixteen. The
        // write starts and then fails on the way, unlike a path that cannot be opened at all.
        const testsupport::FileSizeLimit limit ((rlim_t) before.getNumBytesAsUTF8() + 64);
        saved = plugin.saveHostParametersMap (file.getFullPathName());
    }
    EXPECT_FALSE (saved);
    EXPECT_EQ (file.loadFileAsString(), before);
    // The map is the one entry left in the folder, so the failed save has cleaned up any temporary
    // file.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (TessaronHost, StateChunkHasTheLayoutAndTheFourPartsInOrder)
{
    const auto block = chunkOf (plugin);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    ASSERT_GT (block.getSize(), 10u);
    // Four bytes in groups of one, hence the blanks between the pairs.
    EXPECT_EQ (juce::String::toHexString (bytes, 4, 1), "56 43 32 21");
    const auto n = juce::ByteOrder::littleEndianInt (bytes + 4);
    // The same sum as in the chunk's own tests: 8 for the header, n for the text, 1 for the zero
    // and 1 for the pad.
    EXPECT_EQ (block.getSize(), (size_t) n + 10);
    EXPECT_EQ (bytes[8 + n], 0);

    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) n);
    EXPECT_FALSE (text.contains ("<?xml"));

    auto xml = juce::XmlDocument::parse (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PluginState");
    EXPECT_EQ (xml->getStringAttribute ("application"), "Morvanta");
    ASSERT_EQ (xml->getNumChildElements(), 4);

    const auto* sound = xml->getChildElement (0);
    EXPECT_EQ (sound->getTagName(), "Preset");
    EXPECT_EQ (sound->getStringAttribute ("name"), "ParametersState");
    EXPECT_EQ (sound->getStringAttribute ("id"), "0");
    EXPECT_EQ (sound->getStringAttribute ("version"), "1.0");
    EXPECT_FALSE (sound->hasAttribute ("author"));
    EXPECT_EQ (sound->getChildElement (0)->getStringAttribute ("name"), "Layer 1 Enabled"); // layers first
    auto* matrices = sound->getChildByName ("ExtraData")->getChildByName ("ModulationMatrixes");
    ASSERT_NE (matrices, nullptr);
    // One matrix per layer, even though a fresh processor is being saved.
    EXPECT_EQ (matrices->getNumChildElements(), 8);

    const auto* other = xml->getChildElement (1);
    EXPECT_EQ (other->getStringAttribute ("name"), "OtherParameters");
    EXPECT_FALSE (other->hasAttribute ("version"));
    EXPECT_EQ (other->getChildElement (0)->getStringAttribute ("name"), "Preset Name");
    // No slot is assigned yet, but the map's element is written all the same. On restore an empty
    // map and a missing one are different things: a missing one keeps the slots.
    EXPECT_EQ (xml->getChildElement (2)->getTagName(), "HostParametersMap");
    EXPECT_EQ (xml->getChildElement (3)->getTagName(), "MidiControlMap");

    // The program state is left empty; the whole state travels in the chunk above.
    juce::MemoryBlock program;
    plugin.getCurrentProgramStateInformation (program);
    EXPECT_EQ (program.getSize(), 0u);
}

TEST_F (TessaronHost, StateRoundTripRestoresValuesMatricesSlotsAndMidiMap)
{
    param (ParameterId::masterVolume)->setNormalisedValue (0.3f, true);
    param (frequency3)->setNormalisedValue (0.7f, true);
    plugin.parameterManager.setTextValue (channel3, "5"); // layer 3 on channel 5
    plugin.parameterManager.setTextValue (output3, "4");
    // Matrix 2 belongs to layer 3. The target is the template's index, not the layer's copy, and
    // has to come back in that form.
    plugin.getMatrix (2).addAssign ({ 0, ParameterId::vcfFrequency, 0.5f }, true);
    plugin.assignHostParameter (9, named ("Layer 3 VCF Frequency"));
    plugin.midiControl->assignController (20, named ("Master Volume"), false);
    const auto block = chunkOf (plugin);

    Tessaron restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    auto& pm = restored.parameterManager;
    // Compares the stored texts, the form in which the chunk carries values, so no rounding
    // tolerance is needed.
    EXPECT_EQ (pm.getTextValue (ParameterId::masterVolume), plugin.parameterManager.getTextValue (ParameterId::masterVolume));
    EXPECT_EQ (pm.getTextValue (frequency3), plugin.parameterManager.getTextValue (frequency3));
    EXPECT_EQ (pm.getTextValue (channel3), "5");
    EXPECT_EQ (pm.getTextValue (output3), "4");
    ASSERT_EQ (restored.getMatrix (2).getNumAssigns(), 1);
    EXPECT_EQ (restored.getMatrix (2).getAssign (0).parameterIndex, ParameterId::vcfFrequency);
    EXPECT_EQ (restored.getParameterName (9), "Layer 3 VCF Frequency");
    // Compares pointers: the controller must be tied to the restored processor's own parameter,
    // not merely to one of the same name.
    EXPECT_EQ (restored.midiControl->getParameterForController (20), pm.getParameter (ParameterId::masterVolume));

    // The whole state comes back byte for byte.
    const auto again = chunkOf (restored);
    // Catches whatever the checks above do not name. It also needs a stable order of writing,
    // since the same values in another order would fail.
    EXPECT_EQ (again, block);
}

TEST_F (TessaronHost, StateRestoreKeepsLockedLayersButAppliesTheirRouting)
{
    // Layer 4 stays unlocked and gets the same value as layer 3, which shows that the lock holds
    // back its own layer and no other.
    const int frequency4 = LayerParameterLayout::indexOfCopy (3, ParameterId::vcfFrequency);
    param (frequency3)->setNormalisedValue (0.7f, true);
    param (frequency4)->setNormalisedValue (0.7f, true);
    plugin.parameterManager.setTextValue (channel3, "5");
    const auto block = chunkOf (plugin);

    Tessaron restored;
    // The lock has to be set before the restore, as it decides what the restore may write.
    restored.getLayerPadlock (2).setLocked (true); // layer 3
    const auto held = restored.parameterManager.getTextValue (frequency3);
    // If the two values were equal from the start, the check after the restore would pass without
    // proving anything.
    ASSERT_NE (held, plugin.parameterManager.getTextValue (frequency3));
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (restored.parameterManager.getTextValue (frequency3), held);
    EXPECT_EQ (restored.parameterManager.getTextValue (frequency4), plugin.parameterManager.getTextValue (frequency4));
    // The channel is a copy in the locked layer too, yet it takes the stored 5.
    EXPECT_EQ (restored.parameterManager.getTextValue (channel3), "5");
}

TEST_F (TessaronHost, StateRestoreSkipsOtherNamesAndKeepsSlotsWithoutAMap)
{
    plugin.assignHostParameter (2, named ("FX 1 Fader"));
    // The foreign application name does not stop the restore. The first preset is skipped because
    // its name is in lower case. The second is read, but Master Volume is not one of its
    // parameters, so Sound Quality is the one value that changes.
    auto state = juce::XmlDocument::parse (R"(<PluginState application="Someone Else">
        <Preset name="parametersstate"><param name="Master Volume" value="0.9"/></Preset>
        <Preset name="OtherParameters"><param name="Sound Quality" value="High"/><param name="Master Volume" value="0.1"/></Preset>
    </PluginState>)");
    const auto volume = plugin.parameterManager.getTextValue (ParameterId::masterVolume);
    // Hands the element over directly, without a chunk around it.
    plugin.restoreStateXml (*state);

    // Neither 0.9 from the skipped preset nor 0.1 from the wrong one has arrived.
    EXPECT_EQ (plugin.parameterManager.getTextValue (ParameterId::masterVolume), volume);
    EXPECT_EQ (plugin.parameterManager.getTextValue (ParameterId::soundQuality), "High");
    EXPECT_EQ (plugin.getParameterName (2), "FX 1 Fader");
}

TEST_F (TessaronHost, GarbageChunksChangeNothing)
{
    plugin.assignHostParameter (2, named ("FX 1 Fader"));
    param (ParameterId::masterVolume)->setNormalisedValue (0.3f, true);
    // Taken after both changes, so a block that reset the processor to its defaults would be
    // noticed as well.
    const auto before = chunkOf (plugin);

    juce::MemoryBlock good (before);
    // The length in the header still counts the full text, of which less than half is there.
    auto truncated = juce::MemoryBlock (good.getData(), good.getSize() / 2);
    juce::MemoryBlock wrongMagic (good);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    juce::MemoryBlock overLong (good);
    // Claims the size of the whole block, n + 10, as the length of the text, while n + 2 bytes
    // follow the header.
    static_cast<juce::uint32*> (overLong.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) good.getSize());
    juce::MemoryBlock noise;
    // The fixed seed gives the same 300 bytes in each run, so a failure can be repeated.
    juce::Random random (7);
    for (int i = 0; i < 300; ++i)
    {
        const auto byte = (char) random.nextInt (256);
        noise.append (&byte, 1);
    }
    juce::MemoryBlock notXml (good);
    // Byte 8 is the first of the text, the opening bracket of the root element. Magic and length
    // stay right, so the block gets as far as the parser.
    static_cast<char*> (notXml.getData())[8] = '{';

    // The blocks go into the same processor one after another, with one comparison at the end. To
    // find the block behind a failure, compare inside the loop.
    for (auto* block : { &truncated, &wrongMagic, &overLong, &noise, &notXml })
        plugin.setStateInformation (block->getData(), (int) block->getSize());
    plugin.setStateInformation (nullptr, 0);
    // Eight bytes are the header alone: a valid magic and a length with no text behind it.
    plugin.setStateInformation (good.getData(), 8);

    // Comparing whole chunks covers the values, matrices, slots and MIDI map at once.
    EXPECT_EQ (chunkOf (plugin), before);
}
