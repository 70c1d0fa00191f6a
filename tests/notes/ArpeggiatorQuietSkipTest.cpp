/*
 * Plays the same random session into two note input rigs, one walking sample by sample and one
 * skipping quiet samples, and requires identical results. Settings, transport moves and notes are
 * drawn once per block, applied to both rigs through one shared lambda, and then both rigs run to
 * the end of the block. After that the state of the four arpeggiators is compared exactly and the
 * logs by length; once all blocks are done, the logs are compared entry by entry.
 */
#include "NoteInputRig.h"

#include <gtest/gtest.h>
#include <bit>
#include <limits>
#include <random>

namespace
{
// Comparing bits is stricter than comparing doubles: it tells 0.0 from -0.0 and lets equal NaNs
// match, so even the smallest rounding difference fails.
uint64_t bits (double x) { return std::bit_cast<uint64_t> (x); }

// What one arpeggiator shows after a block, every double by its bits.
struct Snapshot
{
    uint64_t position, clockPosition, origin, lastEdge;
    int step, state, held, notes;
    bool running;
    bool operator== (const Snapshot&) const = default;
};

// The values are matched to the members of Snapshot by position, so a new member needs its value
// at the same place here.
Snapshot snapshot (const Arpeggiator& a)
{
    const auto& c = a.getClock();
    return { bits (a.getPosition()), bits (c.getPosition()), bits (a.getOrigin()), bits (c.getLastEdgePosition()),
             a.getCurrentStep(),     c.getState(),           a.getHeldCount(),     a.getNumNotes(),
             a.isRunning() };
}
} // namespace

// The audio callback hands the stretches where the arpeggiators only count
// towards their next clock edge over in one step. Against the sample-by-sample
// walk, under random modes (Off with keys held runs the clock too), sync
// groups, tempo changes and host jumps, every note, step, reset and position
// must come out the same.
TEST (ArpeggiatorQuietSkip, SkippingLandsOnTheSameStepsAndPositionsAsSingleSamples)
{
    constexpr int activeLayers = 4;
    int64_t skipped = 0, total = 0;

    for (const uint32_t seed : { 11u, 12u, 13u, 14u, 15u, 16u })
    {
        std::mt19937 rng (seed);
        const auto chance = [&rng] (int percent) { return (int) (rng() % 100) < percent; };
        // Both ends are included: pick (1, 3) is 1 + rng() % 3. The standard fixes the output of
        // mt19937, so a seed named in a failure message replays the same session.
        const auto pick = [&rng] (int lo, int hi) { return lo + (int) (rng() % (uint32_t) (hi - lo + 1)); };

        NoteInputRig reference, skipping;
        // Separate groups for the two rigs, so the arpeggiators of one cannot influence those of
        // the other.
        std::array<ArpeggiatorSyncGroup, 2> referenceGroups, skippingGroups;
        reference.groups = &referenceGroups;
        skipping.groups = &skippingGroups;
        skipping.skipQuietSamples = true;
        // Calls `f` twice, first for the reference. Nothing inside `f` may draw from rng, or the
        // rigs would get different input.
        const auto both = [&] (auto&& f) {
            f (reference, referenceGroups);
            f (skipping, skippingGroups);
        };

        both ([&] (NoteInputRig& rig, auto&) {
            rig.hasPlayHead = true;
            rig.sampleRate = seed % 2 == 0 ? 48000.0 : 44100.0;
            for (int l = 0; l < activeLayers; ++l)
            {
                rig.filter (l).setEnabled (true);
                // Layers 0 and 2 listen to channel 1, layers 1 and 3 to channel 2, the two
                // channels the notes below are drawn from.
                rig.filter (l).setMidiChannel (l % 2 + 1);
                rig.arp (l).setSampleRate (rig.sampleRate);
            }
        });

        for (int block = 0; block < 400; ++block)
        {
            // One draw of every setting, applied to both rigs alike.
            struct Change
            {
                // `what` selects the case in the switch below, so its numbers must stay in step
                // with the draws that follow.
                int layer, what, value;
            };
            std::vector<Change> changes;
            for (int l = 0; l < activeLayers; ++l)
            {
                if (chance (12))
                    changes.push_back ({ l, 0, chance (40) ? 0 : pick (1, 6) });
                if (chance (8))
                    changes.push_back ({ l, 1, pick (0, 6) });
                if (chance (8))
                    changes.push_back ({ l, 2, pick (0, 2) });
                if (chance (8))
                    changes.push_back ({ l, 3, pick (0, 100) });
                if (chance (8))
                    changes.push_back ({ l, 4, pick (0, 99) });
                if (chance (6))
                    changes.push_back ({ l, 5, pick (0, 3) });
                if (chance (6))
                    changes.push_back ({ l, 6, pick (-1, 1) }); // sync group, -1 none
                if (chance (3))
                    changes.push_back ({ l, 7, 0 });
            }
            const double tempos[] = { 0.0, 60.0, 97.3, 120.0, 173.3, 400.0 };
            // -1 stands for no change, here and for `jump`. Index 0 is a real choice and sets a
            // tempo of 0.
            const int tempo = chance (12) ? pick (0, 5) : -1;
            const bool toggle = chance (8);
            const int jump = chance (8) ? pick (0, 4000) : -1; // backwards too
            // About one block in ten is just 1 to 3 samples long, so edges and notes also fall
            // right at block borders.
            const int blockSize = chance (10) ? pick (1, 3) : pick (16, 2048);
            struct Event
            {
                int64_t offset;
                bool on;
                int key, channel;
            };
            std::vector<Event> events;
            // Braces evaluate their entries from left to right, which keeps the order of the
            // random draws the same with any compiler.
            for (int e = pick (0, 3); --e >= 0;)
                events.push_back ({ pick (0, blockSize - 1), chance (55), pick (48, 55), pick (1, 2) });
            if (chance (10))
            {
                // Every key up, so groups stop and elect again.
                const int at = pick (0, blockSize - 1);
                // Sends 8 * 2 = 16 releases at one sample, also for keys that are not down. A note
                // drawn above for a later offset still sounds afterwards.
                for (int key = 48; key <= 55; ++key)
                    for (int channel = 1; channel <= 2; ++channel)
                        events.push_back ({ at, false, key, channel });
            }

            both ([&] (NoteInputRig& rig, std::array<ArpeggiatorSyncGroup, 2>& groups) {
                for (const auto& c : changes)
                {
                    auto& a = rig.arp (c.layer);
                    switch (c.what)
                    {
                        case 0: a.setMode (c.value); break;
                        case 1: a.setRate (c.value); break;
                        case 2: a.setRateScale (c.value); break;
                        case 3: a.setGateLength (c.value / 100.0); break;
                        case 4: a.setShuffle (c.value / 100.0); break;
                        case 5: a.setHoldMode (c.value); break;
                        // `groups` belongs to the rig being changed; -1 takes the layer out of its
                        // group.
                        case 6: a.setSyncGroup (c.value < 0 ? nullptr : &groups[(size_t) c.value]); break;
                        default: a.requestLatchedRelease(); break;
                    }
                }
                if (tempo >= 0)
                    rig.tempo = tempos[tempo];
                if (toggle)
                    rig.playing = ! rig.playing;
                // Hundredths allow jumps between whole positions: 1234 becomes 12.34, and the
                // highest is 40.
                if (jump >= 0)
                    rig.songPosition = jump / 100.0;
                for (const auto& e : events)
                    e.on ? rig.noteOn (rig.now + e.offset, e.key, e.channel) : rig.noteOff (rig.now + e.offset, e.key, e.channel);
                // Settings, transport and notes must be in place before this call, which plays the
                // whole block.
                rig.runUntil (rig.now + blockSize, blockSize);
            });

            for (int l = 0; l < activeLayers; ++l)
                ASSERT_EQ (snapshot (skipping.arp (l)), snapshot (reference.arp (l)))
                    << "seed " << seed << " block " << block << " layer " << l;
            // Comparing lengths after each block names the block where the rigs part, and it keeps
            // the indexing of both logs in range in the loops below.
            ASSERT_EQ (skipping.notes.size(), reference.notes.size()) << "seed " << seed << " block " << block;
            ASSERT_EQ (skipping.steps.size(), reference.steps.size()) << "seed " << seed << " block " << block;
            ASSERT_EQ (skipping.layerResets.size(), reference.layerResets.size()) << "seed " << seed << " block " << block;
        }

        for (size_t i = 0; i < reference.notes.size(); ++i)
        {
            const auto &a = skipping.notes[i], &b = reference.notes[i];
            ASSERT_TRUE (a.sample == b.sample && a.layer == b.layer && a.on == b.on && a.key == b.key)
                << "seed " << seed << " note " << i;
        }
        for (size_t i = 0; i < reference.steps.size(); ++i)
        {
            const auto &a = skipping.steps[i], &b = reference.steps[i];
            // `gate` is compared without a tolerance, like the positions in the snapshot.
            ASSERT_TRUE (a.sample == b.sample && a.layer == b.layer && a.first == b.first && a.stopped == b.stopped
                         && a.gate == b.gate && a.tie == b.tie)
                << "seed " << seed << " step " << i;
        }
        for (size_t i = 0; i < reference.layerResets.size(); ++i)
            ASSERT_EQ (skipping.layerResets[i].sample, reference.layerResets[i].sample) << "seed " << seed << " reset " << i;
        // Guards against a session in which the arpeggiators hardly ran and two nearly empty logs
        // agreed.
        EXPECT_GT (reference.steps.size(), 150u) << "seed " << seed;
        skipped += skipping.skippedSamples;
        total += skipping.now;
    }
    // Most samples are skipped, or the comparison above says little.
    EXPECT_GT (skipped, total / 2);
}
