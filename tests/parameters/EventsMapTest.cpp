#include "parameters/EventsMap.h"
#include <gtest/gtest.h>

namespace
{
TEST (EventsMap, ResourceAndBuiltInCommandsGiveNinetyEvents)
{
    EventsMap events;
    events.loadFromResource ("events.xml");
    ASSERT_EQ (events.getNumEvents(), 79);
    for (int uid = 0; uid <= 78; ++uid)
        EXPECT_TRUE (events.getEventName (uid).isNotEmpty()) << uid;

    events.addBuiltInCommands();
    EXPECT_EQ (events.getNumEvents(), 90);

    const std::pair<int, const char*> samples[] = { { 0, "Select Synthesis View" },
                                                    { 2, "Select Mixer View" },
                                                    { 3, "Select Layer 1" },
                                                    { 10, "Select Layer 8" },
                                                    { 11, "Mute Layer 1" },
                                                    { 26, "Mute All Layers But 8" },
                                                    { 27, "Toggle Insert Effect" },
                                                    { 32, "Toggle Vowel 5" },
                                                    { 33, "Change Vocal Type" },
                                                    { 36, "Arpe Group Hold Mode Clear" },
                                                    { 37, "Set Arpe Length To 1" },
                                                    { 52, "Set Arpe Length To 16" },
                                                    { 59, "Paste Timbre" },
                                                    { 66, "Paste Arpe Preset" },
                                                    { 71, "Save FX 1 Preset As" },
                                                    { 76, "Save FX 2 Preset As" },
                                                    { 77, "Global Preset Settings" },
                                                    { 78, "Timbre Preset Settings" },
                                                    { 1000, "Options" },
                                                    { 1006, "Save preset as" },
                                                    { 1009, "Store current preset" },
                                                    { 1010, "Toggle Midi Learn" } };
    for (auto& [uid, name] : samples)
    {
        EXPECT_EQ (events.getEventName (uid), name) << uid;
        EXPECT_EQ (events.getEventId (name), uid) << name;
    }
    EXPECT_EQ (events.getEventId ("toggle midi learn"), -1); // names are exact
    EXPECT_EQ (events.getEventName (79), juce::String());
}

TEST (EventsMap, DuplicatesAreRefused)
{
    EventsMap events;
    EXPECT_TRUE (events.addEvent (1000, "Options"));
    EXPECT_FALSE (events.addEvent (1000, "Other"));
    EXPECT_EQ (events.getEventId ("Other"), -1);
    EXPECT_FALSE (events.addEvent (1001, "Options"));
    EXPECT_EQ (events.getEventName (1001), juce::String());
    EXPECT_EQ (events.getNumEvents(), 1);
}

TEST (EventsMap, ReadXmlMatchesNamesInAnyCaseAndClearsFirst)
{
    EventsMap events;
    events.addEvent (500, "Old");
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

    EXPECT_EQ (events.getEventName (500), juce::String());
    EXPECT_EQ (events.getEventId ("First"), 7);
    EXPECT_EQ (events.getEventId ("Skipped"), -1);
    EXPECT_EQ (events.getEventId ("NoUid"), 0); // a missing uid counts as 0
    EXPECT_EQ (events.getEventId ("Zero"), -1); // so a later uid 0 collides
    EXPECT_EQ (events.getEventId ("Later"), -1);
    EXPECT_EQ (events.getEventName (9), juce::String());
    EXPECT_EQ (events.getEventId ("Parsed"), 12);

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
    EXPECT_EQ (events.getDisplayName (0), "Select synthesis view");
    EXPECT_EQ (events.getDisplayName (1010), "Toggle midi learn");
    EXPECT_EQ (events.getDisplayName (5), "X");
    EXPECT_EQ (events.getDisplayName (6), juce::String());
}

TEST (EventsMap, MissingResourceLeavesTheMap)
{
    EventsMap events;
    events.addEvent (1, "Kept");
    events.loadFromResource ("nosuchresource.xml");
    EXPECT_EQ (events.getEventId ("Kept"), 1);
}
} // namespace
