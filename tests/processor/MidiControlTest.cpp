/*
 * Checks the controller map: how controllers get paired with parameters, how an incoming
 * controller message moves its partner, and how the map is stored and read back. The fixture loads
 * a small parameter table and binds one map to it, and the tests drive that map through messages,
 * learn selections, direct assigns, XML and files. Some notifications arrive within the call and
 * others wait for the message loop, so tests that count them either pump until they come or flush
 * them first. The last tests make saving fail and compare what is left on disk.
 */
#include "processor/MidiControl.h"
#include "parameters/ParameterManager.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
// A small table of its own, numbered like the plug-in's layer copies; its
// indices are the fixture's, not looked up in the plug-in's table.
const char* const testParameters = R"(
<PluginParameters application="Morvanta">
  <param index="60" name="VCF Frequency" type="float"/>
  <param index="1060" name="Layer 1 VCF Frequency" type="float" auto="1"/>
  <param index="1061" name="Layer 1 VCF Resonance" type="float" auto="1"/>
  <param index="2060" name="Layer 2 VCF Frequency" type="float" auto="1"/>
</PluginParameters>)";

// Writes one word per callback, so a test can compare both which notifications came and in what
// order. Several changes merged into one notification show up as a single word.
struct RecordingMapListener : MidiControl::Listener
{
    void mapChanged (MidiControl*) override { calls.add ("map"); }
    void learnStateChanged (MidiControl*) override { calls.add ("learn"); }
    void controlledValueChanged (MidiControl* m) override
    {
        calls.add ("value");
        // Read inside the callback, so the test sees which parameter the map names at the moment
        // it tells its listeners.
        lastControlled = m->getLastControlledParameter();
    }

    juce::StringArray calls;
    Parameter* lastControlled = nullptr;
};

// GoogleTest builds a new fixture for each test, so no assignment, learn state or parameter value
// carries over from one test to the next.
class MidiControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The table has to be loaded before the lookups below, which would otherwise find no
        // parameters.
        parameters.loadParametersXml (*juce::parseXML (testParameters));
        frequency = parameters.getParameter (1060);
        resonance = parameters.getParameter (1061);
        layer2 = parameters.getParameter (2060);
        // A fatal check: if a lookup failed, the test body is not run, so the tests can use the
        // three pointers unchecked.
        ASSERT_TRUE (frequency != nullptr && resonance != nullptr && layer2 != nullptr);
        // The name decides which stored maps count as the map's own when reading, and it is
        // written into the XML on saving.
        map.setName ("Morvanta");
    }

    // Members are destroyed in reverse order, so the listener goes before the map; it is taken off
    // here so that the map never holds a dangling pointer. It also runs for tests that never added
    // the listener, so removing an unknown one has to be harmless.
    void TearDown() override { map.removeListener (&listener); }

    // The channel defaults to 1; tests that pass another one show that the map answers a
    // controller on whichever channel it comes.
    static juce::MidiMessage cc (int controller, int value, int channel = 1)
    {
        return juce::MidiMessage::controllerEvent (channel, controller, value);
    }

    // Delivers the pending asynchronous notifications.
    void deliver() { map.handleUpdateNowIfNeeded(); }

    // The parsed element lives until the end of the full expression, long enough for the read.
    // Text that does not parse gives a null pointer, which readXml must answer with false.
    bool readMap (const juce::String& xml) { return map.readXml (juce::parseXML (xml).get()); }

    // Declared before the map, which keeps a pointer to it: the manager is built first and
    // destroyed last.
    ParameterManager parameters;
    MidiControl map { &parameters };
    RecordingMapListener listener;
    // Borrowed pointers into the manager's table, valid as long as the fixture; tests compare them
    // by address.
    Parameter* frequency = nullptr;
    Parameter* resonance = nullptr;
    Parameter* layer2 = nullptr;
    testsupport::TempFolder folder;
};

} // namespace

//==============================================================================
TEST_F (MidiControlTest, LearnParameterThenControllerAssignsAndMovesTheParameter)
{
    map.setLearning (true);
    map.selectLearnParameter (frequency);
    map.handleController (cc (74, 64));

    EXPECT_EQ (map.getParameterForController (74), frequency);
    EXPECT_EQ (map.getAssignedCount(), 1);
    // The message that completes the pair also moves the parameter: value 64 of 127 gives about
    // 0.504.
    EXPECT_FLOAT_EQ (frequency->getNormalisedValue(), 64.0f / 127.0f);
    EXPECT_EQ (map.getLearnController(), 74);
    EXPECT_EQ (map.getLearnParameter(), frequency);

    map.setLearning (false);
    // Outside learn mode, and on channel 16 although the controller was learned on channel 1: the
    // channel is not part of the assignment.
    map.handleController (cc (74, 127, 16));
    EXPECT_FLOAT_EQ (frequency->getNormalisedValue(), 1.0f);
    EXPECT_EQ (map.getLastControlledParameter(), frequency);
}

TEST_F (MidiControlTest, LearnControllerThenParameterAssigns)
{
    map.setLearning (true);
    // The message with value 100 arrives before a parameter is picked, so it only selects the
    // controller; its value is not applied later.
    map.handleController (cc (74, 100));
    EXPECT_EQ (map.getLearnController(), 74);
    EXPECT_EQ (map.getLearnParameter(), nullptr);

    map.selectLearnParameter (frequency);
    EXPECT_EQ (map.getParameterForController (74), frequency);
    EXPECT_FLOAT_EQ (frequency->getNormalisedValue(), 0.0f) << "it moves with the next controller message";
}

TEST_F (MidiControlTest, PickingAMappedParameterShowsItsControllerAndANewControllerTakesIt)
{
    map.assignController (10, frequency, true);
    map.setLearning (true);
    map.selectLearnParameter (frequency);
    EXPECT_EQ (map.getLearnController(), 10);

    // Controller 10 was only shown as the partner, not picked, so 11 still completes the
    // selection. The parameter leaves 10 as it joins 11, which keeps the count at 1.
    map.handleController (cc (11, 5));
    EXPECT_EQ (map.getParameterForController (11), frequency);
    EXPECT_EQ (map.getParameterForController (10), nullptr);
    EXPECT_EQ (map.getAssignedCount(), 1);
}

TEST_F (MidiControlTest, LearningNeverOverwritesAnOccupiedController)
{
    map.assignController (74, resonance, true);
    map.setLearning (true);

    // Parameter first, then the occupied controller: the controller keeps
    // its parameter and still moves it.
    map.selectLearnParameter (frequency);
    // A refused assignment does not swallow the message: 127 still reaches resonance, the
    // parameter already on 74.
    map.handleController (cc (74, 127));
    EXPECT_EQ (map.getParameterForController (74), resonance);
    EXPECT_EQ (map.getControllerForParameter (frequency), -1);
    EXPECT_FLOAT_EQ (resonance->getNormalisedValue(), 1.0f);
    EXPECT_FLOAT_EQ (frequency->getNormalisedValue(), 0.0f);

    // Controller first: it shows its partner; a parameter picked then is refused.
    map.setLearning (false);
    // Leaving and re-entering learn mode empties the selection, so the controller below really is
    // the first pick.
    map.setLearning (true);
    map.selectLearnController (74);
    EXPECT_EQ (map.getLearnParameter(), resonance);
    map.selectLearnParameter (frequency);
    EXPECT_EQ (map.getParameterForController (74), resonance);
    EXPECT_EQ (map.getAssignedCount(), 1);
}

TEST_F (MidiControlTest, AfterACompletePairTheNextPickStartsAFreshSelection)
{
    map.assignController (20, resonance, true);
    map.setLearning (true);
    map.selectLearnParameter (frequency);
    map.selectLearnController (74);
    ASSERT_EQ (map.getParameterForController (74), frequency);

    // The pair with 74 is complete, so this pick begins anew instead of moving frequency from 74
    // to 20.
    map.selectLearnController (20);
    EXPECT_EQ (map.getLearnParameter(), resonance) << "shows the partner of the new controller";
    EXPECT_EQ (map.getParameterForController (74), frequency);

    // A parameter picked now pairs with the moved controller, which is taken.
    map.selectLearnParameter (layer2);
    // The refused parameter still counts as picked and 20 stays selected, which is why the next
    // controller starts afresh.
    EXPECT_EQ (map.getLearnController(), 20);
    EXPECT_EQ (map.getParameterForController (20), resonance);

    map.selectLearnController (21);
    EXPECT_EQ (map.getLearnParameter(), nullptr) << "both halves were picked: a fresh start";
    map.selectLearnParameter (layer2);
    EXPECT_EQ (map.getParameterForController (21), layer2);
}

TEST_F (MidiControlTest, LearnStateIsToldAtOnceAndOtherChangesLater)
{
    map.addListener (&listener);
    // Added twice on purpose: the single "learn" expected below shows that a listener is
    // registered only once.
    map.addListener (&listener);
    map.setLearning (true);
    EXPECT_EQ (listener.calls, juce::StringArray ({ "learn" }));
    // Setting the state it already has is no change, so the count stays at 1.
    map.setLearning (true);
    EXPECT_EQ (listener.calls.size(), 1);

    listener.calls.clear();
    map.selectLearnParameter (frequency);
    // The first message makes the assignment and moves the parameter, the second only moves it.
    // Both moves are merged into one "value" notification.
    map.handleController (cc (74, 1));
    map.handleController (cc (74, 2));
    EXPECT_TRUE (listener.calls.isEmpty());

    // Pumping lets the pending update arrive through the message loop, as in a running program,
    // instead of flushing it by hand.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return listener.calls.size() == 3; }));
    EXPECT_EQ (listener.calls, juce::StringArray ({ "map", "learn", "value" }));
    EXPECT_EQ (listener.lastControlled, frequency);

    listener.calls.clear();
    map.setLearning (false);
    EXPECT_EQ (map.getLearnParameter(), nullptr);
    EXPECT_EQ (map.getLearnController(), -1);
    // Flushing here shows that switching learn mode off was told once, at once, and left nothing
    // pending that would tell it again.
    deliver();
    EXPECT_EQ (listener.calls, juce::StringArray ({ "learn" }));
}

// The audio thread hands controllers in while the editor may hold the map's
// lock for an edit: a mapped controller still moves its parameter at once,
// and one to learn is learned on the message thread once the edit is done.
TEST_F (MidiControlTest, ControllersNeverWaitForAThreadEditingTheMap)
{
    map.assignController (7, resonance, false);
    {
        // Another thread holds the map's lock while this one plays the audio thread, so a call
        // that took the lock could not return in time.
        testsupport::LockHeldElsewhere editing (map.getLock());
        map.handleController (cc (7, 127));
        EXPECT_TRUE (editing.release()) << "a mapped controller waited for the map's lock";
    }
    EXPECT_FLOAT_EQ (resonance->getNormalisedValue(), 1.0f);
    EXPECT_EQ (map.getLastControlledParameter(), resonance);

    map.setLearning (true);
    map.selectLearnParameter (frequency);
    {
        testsupport::LockHeldElsewhere editing (map.getLock());
        map.handleController (cc (74, 64));
        // With 74 chosen for frequency first, 75 must not take it over; keeping just the latest
        // message would lose this order.
        map.handleController (cc (75, 64));
        map.handleController (cc (74, 64));
        EXPECT_TRUE (editing.release()) << "a controller to learn waited for the map's lock";
    }
    EXPECT_EQ (map.getParameterForController (74), nullptr) << "learned once the edit is done";
    deliver();
    // As if they had come one by one: 75 after 74 starts a fresh selection
    // that shows 75's (empty) slot, and 74 again shows frequency.
    EXPECT_EQ (map.getParameterForController (74), frequency);
    EXPECT_EQ (map.getParameterForController (75), nullptr);
    EXPECT_EQ (map.getLearnController(), 74);
    EXPECT_EQ (map.getLearnParameter(), frequency);
    // The two are resonance on 7, from the first half, and frequency on 74.
    EXPECT_EQ (map.getAssignedCount(), 2);
}

TEST_F (MidiControlTest, AssigningKeepsOneControllerPerParameter)
{
    map.addListener (&listener);
    map.assignController (1, frequency, false);
    map.assignController (2, resonance, false);
    deliver();
    EXPECT_TRUE (listener.calls.isEmpty()) << "no notification without notify";

    map.assignController (3, frequency, true); // moves
    EXPECT_EQ (map.getParameterForController (1), nullptr);
    EXPECT_EQ (map.getControllerForParameter (frequency), 3);

    map.assignController (3, resonance, true); // replaces, and resonance leaves 2
    EXPECT_EQ (map.getControllerForParameter (frequency), -1);
    EXPECT_EQ (map.getParameterForController (2), nullptr);
    EXPECT_EQ (map.getAssignedCount(), 1);

    // A null parameter empties slot 3, and 128 and -1 lie outside the controllers 0 to 127, so
    // both are ignored and the count ends at 0.
    map.assignController (3, nullptr, true);
    map.assignController (128, frequency, true);
    map.assignController (-1, frequency, true);
    EXPECT_EQ (map.getAssignedCount(), 0);
    EXPECT_EQ (map.getControllerForParameter (nullptr), -1) << "an empty slot is nobody's controller";
    deliver();
    // All the notifying assigns since the last flush collapse into one "map".
    EXPECT_EQ (listener.calls, juce::StringArray ({ "map" }));
}

TEST_F (MidiControlTest, ClearingControllers)
{
    map.assignController (7, frequency, true);
    map.assignController (8, resonance, true);
    map.setLearning (true);
    map.selectLearnParameter (frequency);

    map.clearController (7);
    EXPECT_EQ (map.getParameterForController (7), nullptr);
    EXPECT_EQ (map.getAssignedCount(), 1);
    EXPECT_EQ (map.getLearnParameter(), nullptr) << "clearing in learn mode resets the selection";
    EXPECT_EQ (map.getLearnController(), -1);

    // Picked again because clearing controller 7 emptied the selection; without a selection, the
    // check after clearAll would prove nothing.
    map.selectLearnParameter (layer2);
    map.clearAll();
    EXPECT_EQ (map.getAssignedCount(), 0);
    EXPECT_EQ (map.getParameterForController (8), nullptr);
    EXPECT_TRUE (map.isLearning());
    EXPECT_EQ (map.getLearnParameter(), layer2) << "clearing all keeps learn mode and its selection";
}

TEST_F (MidiControlTest, SetLearnSelectionShowsAPairAndAssignsOnlyToAFreeController)
{
    map.assignController (30, resonance, true);
    map.setLearning (true);
    map.setLearnSelection (30, resonance);
    EXPECT_EQ (map.getLearnController(), 30);
    EXPECT_EQ (map.getLearnParameter(), resonance);

    // Controller 30 is taken by resonance, so asking for another partner changes no assignment; 31
    // is free, so the same request there assigns.
    map.setLearnSelection (30, frequency);
    EXPECT_EQ (map.getParameterForController (30), resonance);
    map.setLearnSelection (31, frequency);
    EXPECT_EQ (map.getParameterForController (31), frequency);
}

TEST_F (MidiControlTest, OnlyControllerMessagesAreHandled)
{
    map.assignController (1, frequency, false);
    // Note number 1 equals the mapped controller number, so a map that looked at the data byte
    // without the message type would move frequency here.
    map.handleController (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 100));
    map.handleController (juce::MidiMessage::pitchWheel (1, 16383));
    EXPECT_FLOAT_EQ (frequency->getNormalisedValue(), 0.0f);
    EXPECT_EQ (map.getLastControlledParameter(), nullptr);

    map.handleController (cc (2, 127)); // free controller
    EXPECT_EQ (map.getLastControlledParameter(), nullptr);
    map.handleController (cc (1, 64, 9));
    EXPECT_FLOAT_EQ (frequency->getNormalisedValue(), 64.0f / 127.0f);
}

//==============================================================================
TEST_F (MidiControlTest, MapIsWrittenInAscendingControllerOrder)
{
    // Assigned as 74, 7, 100 and expected as 7, 74, 100: the written order follows the controller
    // number, not the order of assigning.
    map.assignController (74, frequency, false);
    map.assignController (7, layer2, false);
    map.assignController (100, resonance, false);

    const auto xml = map.createXml();
    EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<MidiControlMap name=\"Morvanta\"><assign CC=\"7\" param=\"Layer 2 VCF Frequency\"/>"
               "<assign CC=\"74\" param=\"Layer 1 VCF Frequency\"/>"
               "<assign CC=\"100\" param=\"Layer 1 VCF Resonance\"/></MidiControlMap>");
}

TEST_F (MidiControlTest, ReadingSkipsWhatCannotBeMapped)
{
    map.setLearning (true);
    map.assignController (50, layer2, false);
    map.addListener (&listener);

    // The root tag and the name differ in case from the map's own and are still accepted. The
    // number 4294967370 is 2^32 + 74, which a 32-bit conversion would turn into controller 74.
    ASSERT_TRUE (readMap (R"(<midiccmap name="MORVANTA">
        <assign CC="128" param="Layer 1 VCF Frequency"/>
        <assign CC="-1" param="Layer 1 VCF Frequency"/>
        <assign CC="4294967370" param="Layer 1 VCF Frequency"/>
        <assign CC="5" param="layer 1 vcf frequency"/>
        <assign CC="6" param="VCF Frequency"/>
        <assign CC="7" param="No Such Parameter"/>
        <ASSIGN CC="9" param="Layer 1 VCF Resonance"/>
        <assign CC="9" param="Layer 1 VCF Frequency"/>
        <assign param="Layer 2 VCF Frequency"/>
        <assign CC="3" param="Layer 2 VCF Frequency"/>
      </midiccmap>)"));

    EXPECT_FALSE (map.isLearning());
    EXPECT_EQ (map.getParameterForController (9), frequency) << "a controller named twice keeps the last";
    EXPECT_EQ (map.getControllerForParameter (resonance), -1);
    EXPECT_EQ (map.getParameterForController (3), layer2) << "a parameter named twice ends on the last";
    EXPECT_EQ (map.getParameterForController (0), nullptr);
    // Reading replaces the whole map, so the assignment made beforehand is gone.
    EXPECT_EQ (map.getParameterForController (50), nullptr);
    EXPECT_EQ (map.getParameterForController (74), nullptr) << "no overflow wraps into range";
    // The two left are frequency on 9 and layer2 on 3. The plain "VCF Frequency", though present
    // in the table, gets no controller, and neither does the unknown name.
    EXPECT_EQ (map.getAssignedCount(), 2);

    deliver();
    // The assign above did not notify, so "map" can only come from the read. Only its presence is
    // checked, because the read ends learn mode as well.
    EXPECT_TRUE (listener.calls.contains ("map"));
}

TEST_F (MidiControlTest, OnlyOwnMapsAreRead)
{
    map.assignController (1, frequency, false);
    const juce::String assign = "<assign CC=\"2\" param=\"Layer 1 VCF Resonance\"/>";

    EXPECT_FALSE (readMap ("<MidiControlMap name=\"Other Synth\" application=\"Other\">" + assign + "</MidiControlMap>"));
    // The name matches here but the root tag is that of another kind of map, so the name alone is
    // not enough.
    EXPECT_FALSE (readMap ("<HostParametersMap name=\"Morvanta\">" + assign + "</HostParametersMap>"));
    EXPECT_FALSE (map.readXml (nullptr));
    EXPECT_EQ (map.getParameterForController (1), frequency);
    EXPECT_EQ (map.getAssignedCount(), 1);

    // A matching application is accepted even when the name differs, and case is ignored.
    EXPECT_TRUE (readMap ("<MidiControlMap name=\"Other\" application=\"morvanta\">" + assign + "</MidiControlMap>"));
    EXPECT_EQ (map.getParameterForController (2), resonance);
    // The accepted map names only controller 2, so 1 is emptied: a read does not merge with what
    // was there.
    EXPECT_EQ (map.getParameterForController (1), nullptr);

    MidiControl unnamed (&parameters);
    // A map without a name of its own accepts any name, while a named one refuses an element that
    // carries neither name nor application.
    EXPECT_TRUE (unnamed.isOwnMap (juce::parseXML ("<MidiControlMap name=\"Anyone\"/>").get()));
    EXPECT_FALSE (map.isOwnMap (juce::parseXML ("<MidiControlMap/>").get()));
}

//==============================================================================
TEST_F (MidiControlTest, FilesRoundTripAndForeignOrBrokenFilesChangeNothing)
{
    map.assignController (74, frequency, false);
    map.assignController (7, resonance, false);
    const auto file = folder / "map.vkccmap";
    ASSERT_TRUE (map.saveFile (file));

    // Shares the parameter manager with the first map, so the loaded assignments can be compared
    // by pointer.
    MidiControl other (&parameters);
    other.setName ("Morvanta");
    ASSERT_TRUE (other.loadFile (file));
    EXPECT_EQ (other.getParameterForController (74), frequency);
    EXPECT_EQ (other.getParameterForController (7), resonance);

    const auto foreign = folder / "foreign.vkccmap";
    ASSERT_TRUE (foreign.replaceWithText (
        "<MidiControlMap name=\"Else\"><assign CC=\"1\" param=\"Layer 2 VCF Frequency\"/></MidiControlMap>"));
    const auto broken = folder / "broken.vkccmap";
    ASSERT_TRUE (broken.replaceWithText ("<MidiControlMap name=\"Morvanta\"><assign CC=\"1\" param=\"Layer 2 VCF Frequency\"/>"));

    // A map of another name, XML that is never closed, a path that does not exist and a folder in
    // place of a file: each must fail before the current two assignments are touched.
    for (const auto& f : { foreign, broken, folder / "missing.vkccmap", folder.get() })
    {
        EXPECT_FALSE (other.loadFile (f)) << f.getFileName();
        EXPECT_EQ (other.getAssignedCount(), 2);
    }
}

TEST_F (MidiControlTest, SaveIntoAnUnwritablePlaceAnswersFalse)
{
    const auto notAFolder = folder / "plain-file";
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    // The parent of the target is a plain file, so no file can be created below it, not even by
    // root.
    EXPECT_FALSE (map.saveFile (notAFolder.getChildFile ("map.vkccmap")));

    if (geteuid() == 0)
        return; // root ignores the permission bits tested below

    const auto readOnly = folder / "read-only";
    ASSERT_TRUE (readOnly.createDirectory());
    const auto old = readOnly.getChildFile ("old.vkccmap");
    ASSERT_TRUE (old.replaceWithText ("old contents"));
    // Only the folder loses its write permission, not the file in it. Writing straight into the
    // old file could still succeed, so the expected failure relies on saving by way of a new file
    // in the same folder.
    ASSERT_TRUE (readOnly.setReadOnly (true));
    EXPECT_FALSE (map.saveFile (old));
    EXPECT_EQ (old.loadFileAsString(), "old contents");
}

TEST_F (MidiControlTest, AWriteThatFailsPartWayKeepsTheOldFile)
{
    const auto file = folder / "old.vkccmap";
    ASSERT_TRUE (file.replaceWithText ("<MidiControlMap name=\"Morvanta\"/>"));
    const auto oldContents = file.loadFileAsString();

    // Three assignments of 46 characters each make at least 138, well past the limit of 100 set
    // below, so the write cannot finish.
    for (int c = 0; c < 3; ++c)
        map.assignController (c, std::array<Parameter*, 3> { frequency, resonance, layer2 }[(size_t) c], false);

    bool saved = true;
    {
        // The inner scope lifts the limit before the checks, so it applies to the save alone.
        const testsupport::FileSizeLimit limit (100);
        saved = map.saveFile (file);
    }

    EXPECT_FALSE (saved);
    EXPECT_EQ (file.loadFileAsString(), oldContents);
    // The old file is the only entry left, so a failed save must also remove any partly written
    // file it made beside it.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}
