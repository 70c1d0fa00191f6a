#include "NoteInputRig.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

namespace
{
constexpr double samplesPerStep = 5512.5; // 44.1 kHz, 120 bpm, sixteenths

// Layers 3 and 5 (indices 2 and 4) listen on channels 3 and 5; all eight
// arpeggiators play Up and sit in one group, as with "All Together".
struct ArpeggiatorSyncGroupTest : ::testing::Test
{
    NoteInputRig rig;
    std::array<ArpeggiatorSyncGroup, 2> groups;
    ArpeggiatorSyncGroup& together = groups[1];

    void SetUp() override
    {
        rig.groups = &groups;
        for (int l = 0; l < NoteInputRig::numLayers; ++l)
        {
            rig.filter (l).setEnabled (l == 2 || l == 4);
            rig.filter (l).setMidiChannel (l + 1);
            rig.arp (l).setMode (Arpeggiator::up);
            rig.arp (l).setSyncGroup (&together);
        }
        rig.applyModes();
    }

    std::vector<int64_t> stepSamples (int layer) const
    {
        std::vector<int64_t> samples;
        for (const auto& s : rig.steps)
            if (s.layer == layer && ! s.stopped)
                samples.push_back (s.sample);
        return samples;
    }

    std::vector<NoteInputRig::Step> stops() const
    {
        std::vector<NoteInputRig::Step> result;
        for (const auto& s : rig.steps)
            if (s.stopped)
                result.push_back (s);
        return result;
    }
};
} // namespace

TEST_F (ArpeggiatorSyncGroupTest, MembersStepOnTheMastersGrid)
{
    for (const bool hostPlaying : { false, true })
    {
        NoteInputRig r;
        std::array<ArpeggiatorSyncGroup, 2> g;
        r.groups = &g;
        r.hasPlayHead = true;
        r.playing = hostPlaying;
        r.songPosition = 3.3;
        for (int l = 0; l < NoteInputRig::numLayers; ++l)
        {
            r.filter (l).setEnabled (l == 2 || l == 4);
            r.filter (l).setMidiChannel (l + 1);
            r.arp (l).setMode (Arpeggiator::up);
            r.arp (l).setSyncGroup (&g[1]);
        }
        r.applyModes();

        r.noteOn (1000, 60, 3);
        r.noteOn (8000, 72, 5);
        r.runUntil (40000, 256);

        EXPECT_EQ (g[1].getMaster(), &r.arp (2)) << hostPlaying;
        const auto masterNotes = r.samplesOf (true, 2);
        const auto memberNotes = r.samplesOf (true, 4);
        ASSERT_GE (memberNotes.size(), 4u);
        // The member joined at the master's first step, so its first note
        // comes on the master's next step after the key, and every later one
        // coincides with the master's.
        for (const auto s : memberNotes)
            EXPECT_TRUE (std::find (masterNotes.begin(), masterNotes.end(), s) != masterNotes.end())
                << "host playing " << hostPlaying << ", member note at " << s;
        EXPECT_GT (memberNotes.front(), 8000);
        EXPECT_LT (memberNotes.front(), 8000 + samplesPerStep + 1);
        EXPECT_DOUBLE_EQ (r.arp (4).getOrigin(), r.arp (2).getOrigin());
    }
}

TEST_F (ArpeggiatorSyncGroupTest, TheGroupStopsAsOneWhenNothingIsHeld)
{
    rig.noteOn (1000, 60, 3);
    rig.noteOn (2000, 64, 5);
    rig.noteOff (20000, 60, 3);
    rig.runUntil (30000);
    EXPECT_TRUE (stops().empty()); // layer 5 still holds its key

    rig.noteOff (30000, 64, 5);
    rig.runUntil (40000);

    const auto stopped = stops();
    ASSERT_EQ (stopped.size(), (size_t) NoteInputRig::numLayers); // every member was running
    for (const auto& s : stopped)
        EXPECT_EQ (s.sample, 30001);
    EXPECT_EQ (together.getMasterIndex(), -1);
    for (int l = 0; l < NoteInputRig::numLayers; ++l)
        EXPECT_FALSE (rig.arp (l).isRunning());

    // Every note that started has ended.
    int balance = 0;
    for (const auto& n : rig.notes)
        balance += n.on ? 1 : -1;
    EXPECT_EQ (balance, 0);
}

TEST_F (ArpeggiatorSyncGroupTest, LatchedNotesKeepTheGroupRunning)
{
    rig.arp (4).setHoldMode (Arpeggiator::holdNormal);
    rig.noteOn (1000, 60, 3);
    rig.noteOn (2000, 64, 5);
    rig.noteOff (3000, 60, 3);
    rig.noteOff (3000, 64, 5);
    rig.runUntil (30000);
    EXPECT_TRUE (stops().empty());
    EXPECT_TRUE (rig.arp (2).isRunning());

    // The group's release clears the latched notes, and then it stops.
    EXPECT_EQ (together.releaseLatchedNotes(), NoteInputRig::numLayers);
    rig.runUntil (30010);
    EXPECT_EQ (stops().size(), (size_t) NoteInputRig::numLayers);
}

TEST_F (ArpeggiatorSyncGroupTest, LeavingTheGroupKeepsTheMasterIndexRight)
{
    rig.noteOn (1000, 60, 3);
    rig.runUntil (2000);
    ASSERT_EQ (together.getMaster(), &rig.arp (2));
    ASSERT_EQ (together.getMasterIndex(), 2);

    // A member before the master leaves: the index follows the master.
    rig.arp (0).setSyncGroup (nullptr);
    EXPECT_EQ (together.getMasterIndex(), 1);
    EXPECT_EQ (together.getMaster(), &rig.arp (2));
    EXPECT_EQ (together.getNumMembers(), 7);

    // The master itself leaves: on the next sample the first remaining member
    // holding a key takes over.
    rig.noteOn (2500, 72, 5);
    rig.runUntil (3000);
    rig.arp (2).setSyncGroup (&groups[0]);
    EXPECT_EQ (together.getMasterIndex(), -1);
    EXPECT_EQ (groups[0].getNumMembers(), 1);
    rig.runUntil (3001);
    EXPECT_EQ (together.getMaster(), &rig.arp (4));
}

TEST_F (ArpeggiatorSyncGroupTest, DestroyedGroupDetachesItsMembers)
{
    Arpeggiator a, b;
    {
        ArpeggiatorSyncGroup group;
        a.setSyncGroup (&group);
        b.setSyncGroup (&group);
        a.setSyncGroup (&group);
        EXPECT_EQ (group.getNumMembers(), 2);
    }
    EXPECT_EQ (a.getSyncGroup(), nullptr);
    EXPECT_EQ (b.getSyncGroup(), nullptr);
}
