/*
 * Checks a two-way table between numeric event ids and names. The table is filled from an XML
 * resource, from parsed XML, from the built-in commands or one entry at a time, and lookups then
 * go from id to name and back. An unknown id answers with an empty string and an unknown name with
 * -1; the tests use these two answers to show that an entry was refused or dropped. Each test
 * builds its own map, so no state passes between them.
 */
#include "parameters/EventIds.h"
#include "parameters/EventsMap.h"
#include <gtest/gtest.h>

namespace
{
// The order of the two fills matters here: the first count expects the resource's 79 entries
// alone, and the eleven built-in commands added afterwards bring it to 90.
TEST (EventsMap, ResourceAndBuiltInCommandsGiveNinetyEvents)
{
    EventsMap events;
    events.loadFromResource ("events.xml");
    ASSERT_EQ (events.getNumEvents(), 79);
    // Ids 0 to 78 are 79 numbers, so together with the count above this shows that the resource's
    // ids run without a gap.
    for (int uid = 0; uid <= 78; ++uid)
        EXPECT_TRUE (events.getEventName (uid).isNotEmpty()) << uid;

    events.addBuiltInCommands();
    EXPECT_EQ (events.getNumEvents(), 90);

    // The names the build generates from the same table, and the built-in commands.
    const std::pair<int, const char*> samples[] = { { EventId::selectSynthesisView, "Select Synthesis View" },
                                                    { EventId::selectMixerView, "Select Mixer View" },
                                                    { EventId::selectLayer1, "Select Layer 1" },
                                                    { EventId::selectLayer8, "Select Layer 8" },
                                                    { EventId::muteLayer1, "Mute Layer 1" },
                                                    { EventId::muteAllLayersBut8, "Mute All Layers But 8" },
                                                    { EventId::toggleInsertEffect, "Toggle Insert Effect" },
                                                    { EventId::toggleVowel5, "Toggle Vowel 5" },
                                                    { EventId::changeVocalType, "Change Vocal Type" },
                                                    { EventId::arpeGroupHoldModeClear, "Arpe Group Hold Mode Clear" },
                                                    { EventId::setArpeLengthTo1, "Set Arpe Length To 1" },
                                                    { EventId::setArpeLengthTo16, "Set Arpe Length To 16" },
                                                    { EventId::pasteTimbre, "Paste Timbre" },
                                                    { EventId::pasteArpePreset, "Paste Arpe Preset" },
                                                    { EventId::saveFx1PresetAs, "Save FX 1 Preset As" },
                                                    { EventId::saveFx2PresetAs, "Save FX 2 Preset As" },
                                                    { EventId::globalPresetSettings, "Global Preset Settings" },
                                                    { EventId::timbrePresetSettings, "Timbre Preset Settings" },
                                                    { EventsMap::optionsCommand, "Options" },
                                                    { EventsMap::savePresetAsCommand, "Save preset as" },
                                                    { EventsMap::storeCurrentPresetCommand, "Store current preset" },
                                                    { EventsMap::toggleMidiLearnCommand, "Toggle Midi Learn" } };
    for (auto& [uid, name] : samples)
    {
        // Both directions are compared, because a wrong id and a wrong name would show up in
        // different lookups.
        EXPECT_EQ (events.getEventName (uid), name) << uid;
        EXPECT_EQ (events.getEventId (name), uid) << name;
    }
    EXPECT_EQ (events.getEventId ("toggle midi learn"), -1); // names are exact
    // 79 is the first id after the resource's range, and the built-in commands leave it unused.
    EXPECT_EQ (events.getEventName (79), juce::String());
}

TEST (EventsMap, DuplicatesAreRefused)
{
    EventsMap events;
    EXPECT_TRUE (events.addEvent (1000, "Options"));
    // The id is taken, so the whole entry is refused: its name must not become findable either.
    EXPECT_FALSE (events.addEvent (1000, "Other"));
    EXPECT_EQ (events.getEventId ("Other"), -1);
    // Now the id is free but the name is taken, and again neither half may be stored.
    EXPECT_FALSE (events.addEvent (1001, "Options"));
    EXPECT_EQ (events.getEventName (1001), juce::String());
    EXPECT_EQ (events.getNumEvents(), 1);
}

TEST (EventsMap, ReadXmlMatchesNamesInAnyCaseAndClearsFirst)
{
    EventsMap events;
    events.addEvent (500, "Old");
    // Traced row by row: First takes 7, the other tag is skipped, NoUid takes 0, Later finds 7
    // taken, the second First finds its name taken, Zero finds 0 taken, and 12abc is read up to
    // its last digit as 12. Three entries remain.
    auto xml = juce::parseXML (R"(<eventsmap>
        <EVENT NAME="First" UID="7"/>
        <other name="Skipped" uid="8"/>
        <event name="NoUid"/>
        <event name="Later" uid="7"/>
        <event name="First" uid="9"/>
        <event name="Zero" uid="0"/>
        <event name="Parsed" uid="12abc"/>
      </eventsmap>)");
    ASSERT_NE (xml, nullptr);
    events.readXml (*xml);

    // The entry added by hand is gone, because reading replaces the contents instead of merging
    // into them.
    EXPECT_EQ (events.getEventName (500), juce::String());
    EXPECT_EQ (events.getEventId ("First"), 7);
    EXPECT_EQ (events.getEventId ("Skipped"), -1);
    EXPECT_EQ (events.getEventId ("NoUid"), 0); // a missing uid counts as 0
    EXPECT_EQ (events.getEventId ("Zero"), -1); // so a later uid 0 collides
    EXPECT_EQ (events.getEventId ("Later"), -1);
    EXPECT_EQ (events.getEventName (9), juce::String());
    EXPECT_EQ (events.getEventId ("Parsed"), 12);

    // Well-formed XML with a different root tag still clears the map, so the three entries read
    // above disappear and its own event is not taken.
    auto other = juce::parseXML ("<Events><event name=\"A\" uid=\"1\"/></Events>");
    events.readXml (*other);
    EXPECT_EQ (events.getNumEvents(), 0);
}

TEST (EventsMap, DisplayNames)
{
    EventsMap events;
    events.addEvent (0, "Select Synthesis View");
    events.addEvent (1010, "Toggle Midi Learn");
    events.addEvent (5, "x");
    // Only the first character becomes a capital and the rest turns to lower case, so inner
    // capitals are lost.
    EXPECT_EQ (events.getDisplayName (0), "Select synthesis view");
    EXPECT_EQ (events.getDisplayName (1010), "Toggle midi learn");
    EXPECT_EQ (events.getDisplayName (5), "X");
    EXPECT_EQ (events.getDisplayName (6), juce::String());
}

TEST (EventsMap, MissingResourceLeavesTheMap)
{
    EventsMap events;
    events.addEvent (1, "Kept");
    // In contrast to a wrong root tag, a resource that cannot be found does not clear the map.
    events.loadFromResource ("nosuchresource.xml");
    EXPECT_EQ (events.getEventId ("Kept"), 1);
}
} // namespace
