/*
 * Checks how presets turn into XML and back, how their value lists are merged, captured and
 * sorted, and how their files are saved, loaded and patched. The fixture loads a small set of
 * parameter definitions into a manager before each test. A preset stores values by index, and the
 * manager supplies the names when XML is written and the indices when it is read. The file tests
 * work in a temporary folder and also check that a failed operation leaves the preset or the
 * existing file as it was.
 */
#include "parameters/Preset.h"
#include "parameters/ParameterManager.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
// Index 4 is left out on purpose of nothing but the numbering: an index is not a position in the
// list, and five parameters reach up to index 5.
const char* const testParameters = R"(
<PluginParameters application="Morvanta">
  <param index="0" name="Master Volume" type="float" value="0.5" auto="1"/>
  <param index="1" name="Arpeggio Sync Mode" type="enum" enum="Off;Layer;All"/>
  <param index="2" name="Tempo" type="int" min="20" max="300" value="120"/>
  <param index="3" name="VCF Frequency" type="float" value="0.25"/>
  <param index="5" name="Enabled" type="bool" value="true"/>
</PluginParameters>)";

class PresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parameters.loadParametersXml (*juce::parseXML (testParameters));
        // A fatal failure in SetUp keeps the test body from running, so no test works with an
        // incomplete set of definitions.
        ASSERT_EQ (parameters.getNumParameters(), 5);
    }

    static juce::String oneLine (const juce::XmlElement& e)
    {
        // One line without the XML header lets the tests compare whole elements with short
        // literals, attribute order included.
        return e.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    static std::vector<std::pair<int, juce::String>> pairs (const Preset& p)
    {
        // Keeps list order and duplicates, both of which the tests compare.
        std::vector<std::pair<int, juce::String>> result;
        for (int i = 0; i < p.getNumValues(); ++i)
            result.emplace_back (p.getValueIndex (i), p.getValueText (i));
        return result;
    }

    static juce::StringArray attributeNames (const juce::XmlElement& e)
    {
        juce::StringArray names;
        for (int i = 0; i < e.getNumAttributes(); ++i)
            names.add (e.getAttributeName (i));
        return names;
    }

    void read (Preset& p, const juce::String& xml, bool headersOnly = false)
    {
        auto element = juce::parseXML (xml);
        // ASSERT leaves this helper, not the test that called it. It also separates a typing error
        // in the test's XML from a null element, which readXml accepts and one test passes
        // deliberately.
        ASSERT_NE (element, nullptr);
        p.readXml (element.get(), &parameters, headersOnly);
    }

    ParameterManager parameters;
    testsupport::TempFolder folder;
};

using Pairs = std::vector<std::pair<int, juce::String>>;
} // namespace

//==============================================================================
TEST_F (PresetTest, NewPresetWritesOnlyItsId)
{
    Preset p;
    // A new preset already has the id "0". Its rating reads as 3 but counts as not set, so it is
    // not written.
    EXPECT_EQ (oneLine (*p.createXml (&parameters)), "<Preset id=\"0\"/>");
    EXPECT_EQ (p.getRating(), 3);
    EXPECT_FALSE (p.isRatingSet());
}

TEST_F (PresetTest, HeaderIsWrittenInFixedOrderAndOnlyWhenSet)
{
    Preset p;
    // The setters run in a different order from the expected attributes, so the order must come
    // from createXml.
    p.setRating (4);
    p.setVersion ("1.0");
    p.setId ("abc");
    p.setAuthor ("Someone");
    p.setName ("Pad");
    EXPECT_EQ (attributeNames (*p.createXml (&parameters)), juce::StringArray ({ "name", "author", "id", "version", "rating" }));

    // Clearing author and id removes their attributes altogether; they are not written as empty
    // strings.
    p.setAuthor ({});
    p.setId ({});
    const auto element = p.createXml (&parameters);
    EXPECT_EQ (attributeNames (*element), juce::StringArray ({ "name", "version", "rating" }));
    EXPECT_EQ (element->getStringAttribute ("rating"), "4");
}

TEST_F (PresetTest, ValuesAreWrittenByNameInListOrderSkippingUnknownIndices)
{
    Preset p;
    p.addValue (std::make_unique<Preset::Value> (3, "0.700000000"));
    // No parameter has index 999, so there is no name to write and the XML skips it. The value
    // itself stays in the list, which is why three are counted below.
    p.addValue (std::make_unique<Preset::Value> (999, "lost"));
    p.addValue (std::make_unique<Preset::Value> (1, "not an item"));
    // A null value is ignored and takes no place in the list.
    p.addValue (nullptr);

    EXPECT_EQ (oneLine (*p.createXml (&parameters)), "<Preset id=\"0\"><param name=\"VCF Frequency\" value=\"0.700000000\"/>"
                                                     "<param name=\"Arpeggio Sync Mode\" value=\"not an item\"/></Preset>");
    EXPECT_EQ (p.getNumValues(), 3);
    EXPECT_TRUE (p.containsIndex (999));
}

TEST_F (PresetTest, RatingIsTakenOnlyInOneToFive)
{
    // -1 marks a rating that must be refused, after which the preset still reports 3 and "not
    // set". Leading blanks and trailing text are tolerated, as in " 2" and "3stars".
    const std::vector<std::pair<const char*, int>> cases = {
        { "0", -1 },          { "6", -1 }, { "x", -1 }, { "", -1 },      { "-3", -1 }, { "99999999999", -1 },
        { "4294967297", -1 }, // saturates, never wraps into range
        { "5", 5 },           { "1", 1 },  { " 2", 2 }, { "3stars", 3 },
    };

    for (const auto& [text, expected] : cases)
    {
        Preset p;
        read (p, juce::String ("<Preset rating=\"") + text + "\"/>");
        SCOPED_TRACE (text);
        EXPECT_EQ (p.isRatingSet(), expected != -1);
        EXPECT_EQ (p.getRating(), expected == -1 ? 3 : expected);
    }
}

TEST_F (PresetTest, ReadingTakesHeaderAndMatchesNamesExactly)
{
    Preset p;
    p.setRating (2);
    // Tags and attribute names are matched without regard to case, but the parameter name inside
    // the attribute must match exactly. So "tempo" is dropped while <Param name="Tempo"> counts.
    // The second Tempo is appended, not merged, and a param without a value gives empty text.
    read (p, R"(<preset Name="N" AUTHOR="A" version="1.0">
                  <param name="Tempo" value="90"/>
                  <param name="tempo" value="91"/>
                  <param name="No Such" value="1"/>
                  <Param name="Tempo" value="92"/>
                  <param name="VCF Frequency"/>
                  <other name="Tempo" value="93"/>
                </preset>)");

    EXPECT_EQ (p.getName(), "N");
    EXPECT_EQ (p.getAuthor(), "A");
    EXPECT_EQ (p.getVersion(), "1.0");
    EXPECT_EQ (p.getId(), "") << "an absent id reads as empty, not \"0\"";
    EXPECT_TRUE (p.isRatingSet()) << "an absent rating leaves the old one";
    EXPECT_EQ (p.getRating(), 2);
    EXPECT_EQ (pairs (p), (Pairs { { 2, "90" }, { 2, "92" }, { 3, "" } }));
}

TEST_F (PresetTest, OtherRootEmptiesValuesButKeepsHeader)
{
    Preset p;
    read (p, R"(<Preset name="Keep" author="Me"><param name="Tempo" value="90"/></Preset>)");
    ASSERT_EQ (p.getNumValues(), 1);

    // The values are cleared before the root's tag decides whether anything is read, and the index
    // lookup has to be emptied together with the list. The name "Other" must not get through.
    read (p, R"(<HostParametersMap name="Other"><param name="Tempo" value="91"/></HostParametersMap>)");
    EXPECT_EQ (p.getNumValues(), 0);
    EXPECT_FALSE (p.containsIndex (2));
    EXPECT_EQ (p.getName(), "Keep");
    EXPECT_EQ (p.getAuthor(), "Me");

    p.readXml (nullptr, &parameters, false);
    EXPECT_EQ (p.getName(), "Keep");
}

TEST_F (PresetTest, HeadersOnlyReadsNoValuesAndNoExtraData)
{
    Preset p;
    read (p, R"(<Preset name="N" rating="5"><param name="Tempo" value="90"/>
                <ExtraData><Matrix/></ExtraData></Preset>)",
          true);
    EXPECT_EQ (p.getName(), "N");
    EXPECT_EQ (p.getRating(), 5);
    EXPECT_EQ (p.getNumValues(), 0);
    EXPECT_EQ (p.getExtraData(), nullptr);
}

TEST_F (PresetTest, ExtraDataIsCopiedDeeplyAndReplacedOnlyByAnExtraDataElement)
{
    Preset p;
    // The first child that is an element is kept, with its whole subtree. The comment, the text,
    // the second child and the second ExtraData are passed over.
    read (p, R"(<Preset><ExtraData><!-- note -->text<First a="1"><Inner/></First><Second/></ExtraData>
                <ExtraData><Ignored/></ExtraData></Preset>)");
    ASSERT_NE (p.getExtraData(), nullptr);
    EXPECT_EQ (oneLine (*p.getExtraData()), "<First a=\"1\"><Inner/></First>");

    read (p, R"(<Preset><param name="Tempo" value="90"/></Preset>)");
    ASSERT_NE (p.getExtraData(), nullptr) << "no ExtraData keeps the old element";

    // An empty ExtraData leaves nothing to copy: the preset then has no extra element.
    read (p, R"(<Preset><extradata/></Preset>)");
    EXPECT_EQ (p.getExtraData(), nullptr);

    // The reads above had no id attribute and so left the id empty. Without this line the expected
    // string would have no id.
    p.setId ("0");
    // The preset takes ownership of the element, and createXml adds the ExtraData wrapper around
    // it.
    p.setExtraData (std::make_unique<juce::XmlElement> ("ModulationMatrixes"));
    EXPECT_EQ (oneLine (*p.createXml (&parameters)), "<Preset id=\"0\"><ExtraData><ModulationMatrixes/></ExtraData></Preset>");
}

TEST_F (PresetTest, AddMissingValuesAppendsOnlyAbsentIndicesInTheOthersOrder)
{
    Preset defaults;
    // Index 3 occurs twice, and both copies arrive. Presence is therefore judged by what the
    // preset held before the merge, not updated after each added value.
    for (int index : { 1, 2, 3, 3 })
        defaults.addValue (std::make_unique<Preset::Value> (index, "d" + juce::String (index)));

    Preset p;
    // The argument is a temporary that is gone after this statement, so the preset has to keep a
    // copy of its own.
    p.addValueCopy (Preset::Value (2, "mine"));
    p.addMissingValues (defaults);

    EXPECT_EQ (pairs (p), (Pairs { { 2, "mine" }, { 1, "d1" }, { 3, "d3" }, { 3, "d3" } }));
    EXPECT_TRUE (p.containsIndex (1) && p.containsIndex (3));

    // Merging a preset with itself finds each index present and adds nothing, so the list does not
    // grow while it is being read.
    p.addMissingValues (p);
    EXPECT_EQ (p.getNumValues(), 4);
}

TEST_F (PresetTest, CaptureValuesTakesExistingParametersAscendingAndKeepsHeader)
{
    Preset p;
    p.setName ("Header");
    p.addValue (std::make_unique<Preset::Value> (7, "old"));

    juce::SparseSet<int> indices;
    // A range excludes its end: this one covers 300 and 301, which have no parameter, and the next
    // covers 0, 1 and 2. The set is sorted, so adding the higher range first does not change the
    // order of the result.
    indices.addRange ({ 300, 302 });
    indices.addRange ({ 0, 3 });
    parameters.captureValues (&p, indices);

    // The old value with index 7 is gone, because capturing replaces the list. The texts are the
    // parameters' own forms, such as nine decimals for the float and the item name for the enum.
    EXPECT_EQ (pairs (p), (Pairs { { 0, "0.500000000" }, { 1, "Off" }, { 2, "120" } }));
    EXPECT_FALSE (p.containsIndex (7));
    EXPECT_EQ (p.getName(), "Header");
}

TEST_F (PresetTest, SortValuesUsesTheGivenComparatorAndKeepsEqualsInOrder)
{
    struct Descending : Preset::Comparator
    {
        // Subtracting is fine for the small indices used here. The default comparator must also
        // cope with the extremes tested below, where the difference would overflow int.
        int compareElements (const Preset::Value* a, const Preset::Value* b) const override { return b->index - a->index; }
    };

    Preset p;
    for (auto [index, text] : Pairs { { 5, "a" }, { 1, "b" }, { 5, "c" }, { 3, "d" } })
        p.addValue (std::make_unique<Preset::Value> (index, text));

    p.sortValues (Preset::Comparator());
    // The two values with index 5 keep their order, "a" before "c", so the sort must be stable.
    EXPECT_EQ (pairs (p), (Pairs { { 1, "b" }, { 3, "d" }, { 5, "a" }, { 5, "c" } }));
    p.sortValues (Descending());
    EXPECT_EQ (pairs (p), (Pairs { { 5, "a" }, { 5, "c" }, { 3, "d" }, { 1, "b" } }));

    // Lowest minus highest does not fit an int and could come out with the wrong sign, so the
    // default has to compare without subtracting.
    const Preset::Value lowest (std::numeric_limits<int>::min(), {}), highest (std::numeric_limits<int>::max(), {});
    EXPECT_LT (Preset::Comparator().compareElements (&lowest, &highest), 0);
    EXPECT_GT (Preset::Comparator().compareElements (&highest, &lowest), 0);
}

//==============================================================================
TEST_F (PresetTest, SaveAndLoadRoundTrip)
{
    Preset p;
    p.setName ("Bright Pad");
    p.setAuthor ("Me");
    p.setVersion ("1.0");
    p.setRating (5);
    // Index 2 goes in before index 0, so the comparison after loading also shows that neither
    // saving nor loading sorts the values.
    p.addValue (std::make_unique<Preset::Value> (2, "133"));
    p.addValue (std::make_unique<Preset::Value> (0, "0.250000000"));
    auto extra = std::make_unique<juce::XmlElement> ("ModulationMatrix");
    extra->createNewChildElement ("Assigns");
    p.setExtraData (std::move (extra));

    const auto file = folder / "Bright Pad.vkpreset";
    ASSERT_TRUE (p.save (file, &parameters));
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    Preset loaded;
    loaded.load (file, &parameters, false);
    EXPECT_EQ (loaded.getName(), "Bright Pad");
    EXPECT_EQ (loaded.getAuthor(), "Me");
    // No id was set, so this is the default of a new preset, written to the file and read back.
    EXPECT_EQ (loaded.getId(), "0");
    EXPECT_EQ (loaded.getVersion(), "1.0");
    EXPECT_EQ (loaded.getRating(), 5);
    EXPECT_EQ (pairs (loaded), pairs (p));
    ASSERT_NE (loaded.getExtraData(), nullptr);
    // With false as the second argument, the attributes must also be in the same order.
    EXPECT_TRUE (loaded.getExtraData()->isEquivalentTo (p.getExtraData(), false));

    Preset header;
    header.load (file, &parameters, true);
    EXPECT_EQ (header.getName(), "Bright Pad");
    EXPECT_EQ (header.getNumValues(), 0);
}

TEST_F (PresetTest, UnreadableFilesLeaveThePresetUnchanged)
{
    const auto malformed = folder / "broken.vkpreset";
    // What a write cut short would leave behind.
    ASSERT_TRUE (malformed.replaceWithText ("<Preset name=\"x\">\r\n  <param name=\"Tempo\" value=\"1\"/>\r\n  <par"));

    // Besides the broken file this tries a missing one and the folder itself. The file has to be
    // parsed completely before the preset is touched, or the broken one would already have changed
    // the name.
    for (const auto& file : { malformed, folder / "missing.vkpreset", folder.get() })
    {
        Preset p;
        p.setName ("Keep");
        p.addValue (std::make_unique<Preset::Value> (2, "90"));
        p.load (file, &parameters, false);
        EXPECT_EQ (p.getName(), "Keep");
        EXPECT_EQ (p.getNumValues(), 1);
    }
}

TEST_F (PresetTest, SaveIntoAnUnwritablePlaceAnswersFalse)
{
    // A file where the folder should be: no user, root included, can write below it.
    const auto notAFolder = folder / "plain-file";
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    EXPECT_FALSE (Preset().save (notAFolder.getChildFile ("p.vkpreset"), &parameters));
    EXPECT_EQ (notAFolder.loadFileAsString(), "x");

    if (geteuid() == 0)
        return; // root ignores the permission bits tested below

    const auto readOnly = folder / "read-only";
    ASSERT_TRUE (readOnly.createDirectory());
    const auto old = readOnly.getChildFile ("old.vkpreset");
    ASSERT_TRUE (old.replaceWithText ("old contents"));
    // This affects the folder and not the file inside it, which stays writable. The save must
    // still answer false and leave the old contents alone.
    ASSERT_TRUE (readOnly.setReadOnly (true));
    EXPECT_FALSE (Preset().save (old, &parameters));
    EXPECT_EQ (old.loadFileAsString(), "old contents");
}

TEST_F (PresetTest, AWriteThatFailsPartWayKeepsTheOldFileAndLeavesNoTemporary)
{
    const auto file = folder / "old.vkpreset";
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?>\n<Preset name=\"Old\"/>\n"));
    const auto oldContents = file.loadFileAsString();

    Preset p;
    // Repeated indices are allowed, so one parameter is enough to make a large file. Each element
    // takes at least 31 bytes, so 400 of them need over 12000, far beyond the limit of 1024.
    for (int i = 0; i < 400; ++i)
        p.addValue (std::make_unique<Preset::Value> (2, juce::String (i)));

    // Declared outside the block because the limit ends with that block, and the second save below
    // has to run without it.
    bool saved = true;
    {
        const testsupport::FileSizeLimit limit (1024);
        saved = p.save (file, &parameters);
    }

    EXPECT_FALSE (saved);
    EXPECT_EQ (file.loadFileAsString(), oldContents);
    // The single entry left is the old file, so whatever the failed save had begun to write is
    // gone.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    EXPECT_TRUE (p.save (file, &parameters)) << "writes again once the disk has room";
}

//==============================================================================
TEST_F (PresetTest, RewriteAuthorAndIdKeepsAttributePositionsAndTheRest)
{
    const auto file = folder / "p.vkpreset";
    // "Not Here" matches no parameter in the manager. rewriteAuthorAndId gets no manager and edits
    // the parsed file directly, so such entries survive, which reading and saving the preset would
    // not achieve.
    ASSERT_TRUE (file.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<Preset author="Old" id="17" version="1.0" rating="4">
  <param name="Tempo" value="90"/>
  <param name="Not Here" value="kept"/>
  <ExtraData><Anything x="1"/></ExtraData>
</Preset>)"));

    Preset p;
    p.setAuthor ("New Author");
    p.setId ("42");
    ASSERT_TRUE (p.rewriteAuthorAndId (file));

    const auto root = juce::parseXML (file);
    ASSERT_NE (root, nullptr);
    // Author stays in front although this file has no name attribute before it, and no attribute
    // moves when its value changes.
    EXPECT_EQ (attributeNames (*root), juce::StringArray ({ "author", "id", "version", "rating" }));
    EXPECT_EQ (root->getStringAttribute ("author"), "New Author");
    EXPECT_EQ (root->getStringAttribute ("id"), "42");
    EXPECT_EQ (root->getNumChildElements(), 3);
    EXPECT_EQ (root->getChildElement (1)->getStringAttribute ("value"), "kept");
    EXPECT_NE (root->getChildByName ("ExtraData")->getChildByName ("Anything"), nullptr);
}

TEST_F (PresetTest, RewriteAddsMissingAttributesLastAndRemovesEmptyOnes)
{
    const auto file = folder / "p.vkpreset";
    // The attributes are found without regard to case and keep their spelling: "ID" gets the new
    // value and no second "id" appears. The empty author removes "Author".
    ASSERT_TRUE (file.replaceWithText (R"(<PRESET Author="Old" ID="3" version="1.0"/>)"));

    Preset p;
    p.setId ("9");
    p.setAuthor ({});
    ASSERT_TRUE (p.rewriteAuthorAndId (file));
    auto root = juce::parseXML (file);
    EXPECT_EQ (attributeNames (*root), juce::StringArray ({ "ID", "version" }));
    EXPECT_EQ (root->getStringAttribute ("ID"), "9");

    // The previous rewrite removed the author, so it is now a missing attribute and is added after
    // the existing ones, in lower case.
    p.setAuthor ("Me");
    ASSERT_TRUE (p.rewriteAuthorAndId (file));
    root = juce::parseXML (file);
    EXPECT_EQ (attributeNames (*root), juce::StringArray ({ "ID", "version", "author" }));
}

TEST_F (PresetTest, RewriteLeavesOtherFilesByteIdentical)
{
    Preset p;
    p.setAuthor ("Me");

    // A different root, a Preset that breaks off and plain text. The first parses well, so the
    // root's tag has to be checked before anything is written.
    for (const juce::String contents :
         { "<MidiControlMap name=\"Morvanta\"/>", "<Preset author=\"x\">\r\n  <param", "not xml at all" })
    {
        const auto file = folder / "other.xml";
        ASSERT_TRUE (file.replaceWithText (contents));
        // Compares raw bytes, so a file written again with other line endings or a new header
        // would be noticed too.
        juce::MemoryBlock before;
        file.loadFileAsData (before);

        EXPECT_FALSE (p.rewriteAuthorAndId (file));
        juce::MemoryBlock after;
        file.loadFileAsData (after);
        EXPECT_EQ (before, after) << contents;
    }

    // A missing file gives false and must not be created by the attempt.
    EXPECT_FALSE (p.rewriteAuthorAndId (folder / "missing.vkpreset"));
    EXPECT_FALSE ((folder / "missing.vkpreset").exists());
}
