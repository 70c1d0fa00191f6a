/*
 * Checks which incoming MIDI notes a note filter lets through, at what key and velocity, and how
 * it lets go of those still held. The fixture feeds JUCE messages in through on() and off(); one
 * recorder takes the place of the output, the other that of a listener. What they record keeps
 * growing, so tests clear it before the step whose messages they compare. Held keys carry over
 * between steps too, and a note-on for a held key is ignored, so looped cases end with their keys
 * released.
 */
#include "notes/IncomingNoteFilter.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
struct Sent
{
    bool on;
    int key;
    float velocity;
    // Velocities compare exactly, so expected values are written as the same float division, such
    // as 100 / 127.0f.
    bool operator== (const Sent& o) const { return on == o.on && key == o.key && velocity == o.velocity; }
};

// Lets GoogleTest print a readable note when a comparison of sent lists fails.
std::ostream& operator<< (std::ostream& os, const Sent& s)
{
    return os << (s.on ? "on " : "off ") << s.key << " @" << s.velocity;
}

// Ons and offs share one list, so a test can compare their order as well as their content.
struct RecordingOutput : NoteFilterOutput
{
    std::vector<Sent> sent;
    void noteOn (int key, float velocity) override { sent.push_back ({ true, key, velocity }); }
    void noteOff (int key, float velocity) override { sent.push_back ({ false, key, velocity }); }
};

struct RecordingListener : IncomingNoteFilter::Listener
{
    std::vector<std::pair<int, int>> ons, offs; // input key, sounding key
    void noteOn (IncomingNoteFilter*, int in, int out, float) override { ons.push_back ({ in, out }); }
    void noteOff (IncomingNoteFilter*, int in, int out, float) override { offs.push_back ({ in, out }); }
};

// GoogleTest builds a new fixture for each test, so no settings or held notes pass between tests.
struct IncomingNoteFilterTest : ::testing::Test
{
    IncomingNoteFilter filter;
    RecordingOutput output;

    void SetUp() override
    {
        filter.setOutput (&output);
        filter.setZoneLow (0);
        filter.setZoneHigh (127);
    }

    void on (int key, int channel = 1, int velocity = 100)
    {
        // The cast picks JUCE's overload for velocities of 0 to 127; the other one takes a float
        // from 0 to 1.
        filter.noteOn (juce::MidiMessage::noteOn (channel, key, (juce::uint8) velocity));
    }
    void off (int key, int channel = 1, int velocity = 64)
    {
        filter.noteOff (juce::MidiMessage::noteOff (channel, key, (juce::uint8) velocity));
    }
    std::vector<int> onKeys() const
    {
        std::vector<int> keys;
        for (const auto& s : output.sent)
            if (s.on)
                keys.push_back (s.key);
        return keys;
    }
};
} // namespace

TEST_F (IncomingNoteFilterTest, ChannelSelection)
{
    struct Case
    {
        int filterChannel;
        int messageChannel;
        bool passes;
    };
    const Case cases[] = {
        { 0, 1, true }, { 0, 16, true }, { 3, 3, true }, { 3, 1, false }, { 3, 4, false }, { 16, 16, true },
    };
    for (const auto& c : cases)
    {
        filter.setMidiChannel (c.filterChannel);
        output.sent.clear();
        on (60, c.messageChannel);
        // Releases the key so that the next case's note-on is not taken for a repeat.
        off (60, c.messageChannel);
        EXPECT_EQ (output.sent.size(), c.passes ? 2u : 0u) << c.filterChannel << " / " << c.messageChannel;
    }
    EXPECT_EQ (IncomingNoteFilter::channelOf (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 1)), 3);
    // A clock message carries no channel, which is reported as 0.
    EXPECT_EQ (IncomingNoteFilter::channelOf (juce::MidiMessage::midiClock()), 0);
}

TEST_F (IncomingNoteFilterTest, ZoneIsInclusive)
{
    filter.setZoneLow (36);
    filter.setZoneHigh (60);
    for (const int key : { 35, 36, 48, 60, 61 })
        on (key);
    EXPECT_EQ (onKeys(), (std::vector<int> { 36, 48, 60 }));

    // An inverted zone passes nothing.
    output.sent.clear();
    filter.setZoneLow (70);
    filter.setZoneHigh (50);
    // Each key fails at least one bound: 49, 50 and 60 lie below 70, and 70 and 71 lie above 50.
    for (const int key : { 49, 50, 60, 70, 71 })
        on (key);
    EXPECT_TRUE (output.sent.empty());
}

TEST_F (IncomingNoteFilterTest, TransposeAndDroppedKeys)
{
    struct Case
    {
        int transpose;
        int key;
        int sounding;
    };
    // 115 + 12 lands on 127, the last valid key, while 116 + 12 = 128 is dropped, as is 23 - 24 =
    // -1. A transpose of 30 is clamped to 24, so 100 sounds as 124.
    const Case cases[] = {
        { 24, 60, 84 }, { -24, 60, 36 }, { 12, 115, 127 }, { 12, 116, -1 }, { -24, 24, 0 }, { -24, 23, -1 }, { 30, 100, 124 },
    };
    for (const auto& c : cases)
    {
        output.sent.clear();
        filter.setTranspose (c.transpose);
        on (c.key);
        off (c.key);
        if (c.sounding < 0)
            EXPECT_TRUE (output.sent.empty()) << c.transpose << " " << c.key; // and its note-off is ignored
        else
            EXPECT_EQ (output.sent,
                       (std::vector<Sent> { { true, c.sounding, 100 / 127.0f }, { false, c.sounding, 64 / 127.0f } }));
        EXPECT_EQ (filter.getSoundingCount(), 0);
    }
}

TEST_F (IncomingNoteFilterTest, HeldKeyKeepsItsSoundingKey)
{
    RecordingListener listener;
    filter.addListener (&listener);

    on (60);
    on (60); // a repeated note-on is ignored
    EXPECT_EQ (filter.getSoundingCount(), 1);
    // The note-off must still go to 60, where the note started, and not to 67.
    filter.setTranspose (7);
    filter.setZoneHigh (50); // the zone is not tested for the note-off
    off (60);
    off (60);

    EXPECT_EQ (output.sent, (std::vector<Sent> { { true, 60, 100 / 127.0f }, { false, 60, 64 / 127.0f } }));
    EXPECT_EQ (listener.ons, (std::vector<std::pair<int, int>> { { 60, 60 } }));
    EXPECT_EQ (listener.offs, (std::vector<std::pair<int, int>> { { 60, 60 } }));
    EXPECT_EQ (filter.getSoundingCount(), 0);
    // The listener dies with the test body, before the fixture's filter, so it is taken off first.
    filter.removeListener (&listener);
}

TEST_F (IncomingNoteFilterTest, ChannelChangeAndDisableReleaseHeldNotesInKeyOrder)
{
    RecordingListener listener;
    filter.addListener (&listener);

    for (const bool byDisabling : { false, true })
    {
        // The second round starts from a filter left on channel 2 and transposed; these calls come
        // before the clearing so that nothing they might send is counted.
        filter.setEnabled (true);
        filter.setMidiChannel (0);
        filter.setTranspose (0);
        output.sent.clear();
        listener.offs.clear();

        for (const int key : { 72, 48, 60 })
            on (key, 2);
        filter.setTranspose (-12);
        // 84 - 12 sounds as 72, the same key that input 72 already holds untransposed.
        on (84, 2);
        output.sent.clear();

        if (byDisabling)
            filter.setEnabled (false);
        else
            filter.setMidiChannel (2);

        // Each held input gets its own release, so 72 appears twice. The velocity 0.5 sets these
        // apart from a played note-off, which would carry 64 / 127, about 0.504.
        EXPECT_EQ (output.sent,
                   (std::vector<Sent> { { false, 48, 0.5f }, { false, 60, 0.5f }, { false, 72, 0.5f }, { false, 72, 0.5f } }));
        EXPECT_EQ (filter.getSoundingCount(), 0);
        // Releases the filter makes by itself go to the output but are not reported to listeners.
        EXPECT_TRUE (listener.offs.empty());

        // The late note-offs were already answered.
        output.sent.clear();
        // Enabled again so that the note-offs are ignored because their keys are forgotten, not
        // because the filter is off.
        filter.setEnabled (true);
        off (48, 2);
        off (84, 2);
        EXPECT_TRUE (output.sent.empty());
    }
    filter.removeListener (&listener);
}

TEST_F (IncomingNoteFilterTest, ResetForgetsWithoutSending)
{
    on (60);
    on (64);
    output.sent.clear();
    filter.reset();
    EXPECT_EQ (filter.getSoundingCount(), 0);
    off (60);
    EXPECT_TRUE (output.sent.empty());
}

TEST_F (IncomingNoteFilterTest, SettingsAreClampedAndListenersCalledLastAddedFirst)
{
    filter.setMidiChannel (40);
    EXPECT_EQ (filter.getMidiChannel(), 16);
    filter.setTranspose (-99);
    EXPECT_EQ (filter.getTranspose(), -24);
    filter.setZoneLow (-5);
    filter.setZoneHigh (300);
    EXPECT_EQ (filter.getZoneLow(), 0);
    // The upper bound stops at 128, one past the highest MIDI key.
    EXPECT_EQ (filter.getZoneHigh(), 128);

    struct OrderListener : IncomingNoteFilter::Listener
    {
        std::vector<int>* order;
        int id;
        OrderListener (std::vector<int>* o, int i) : order (o), id (i) {}
        void noteOn (IncomingNoteFilter*, int, int, float) override { order->push_back (id); }
        void noteOff (IncomingNoteFilter*, int, int, float) override {}
    };
    std::vector<int> order;
    OrderListener first (&order, 1), second (&order, 2);
    filter.addListener (&first);
    filter.addListener (&second);
    // Adding a listener again neither doubles its calls nor moves it to the front, and a null one
    // is ignored.
    filter.addListener (&first);
    filter.addListener (nullptr);
    // The clamped channel 16 would block the note, which comes on channel 1.
    filter.setMidiChannel (0);
    on (60);
    EXPECT_EQ (order, (std::vector<int> { 2, 1 }));
    filter.removeListener (&first);
    filter.removeListener (&second);
}

TEST_F (IncomingNoteFilterTest, WithoutOutputOnlyListenersHear)
{
    // This filter skips SetUp, so it has no output and its zone is opened here.
    IncomingNoteFilter unconnected;
    RecordingListener listener;
    unconnected.setZoneHigh (127);
    unconnected.addListener (&listener);
    unconnected.noteOn (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    EXPECT_EQ (listener.ons.size(), 1u);
    EXPECT_EQ (unconnected.getSoundingCount(), 1);
    // Empties the held notes even with no output to send the releases to.
    unconnected.allNotesOff();
    EXPECT_EQ (unconnected.getSoundingCount(), 0);
    unconnected.removeListener (&listener);
}
