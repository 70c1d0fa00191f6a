/*
 * Sends eight seeded random runs of notes, setting changes, transport changes and resets through
 * three layers of the rig, and checks that each note reaching a layer ends once. While a block
 * runs, listeners on the note filters count the held keys, and the reset callback copies those
 * counts at the moment of each layer reset. After the block, the recorded notes and resets are
 * replayed in order into tallies per layer. Each seed ends by letting everything go, after which
 * no key may still sound and no note-off may be left over.
 */
#include "NoteInputRig.h"

#include <gtest/gtest.h>
#include <array>
#include <limits>
#include <random>

namespace
{
// Follows, per layer, which keys are held through the note filter, so a
// note-off that a layer reset left without its note-on can be told apart from
// a real surplus.
struct HeldKeys : IncomingNoteFilter::Listener
{
    // A count rather than a flag: a key struck twice needs two note-offs before it reads as free.
    std::array<int, 128> count {};
    void noteOn (IncomingNoteFilter*, int, int sounding, float) override { ++count[(size_t) sounding]; }
    void noteOff (IncomingNoteFilter*, int, int sounding, float) override { --count[(size_t) sounding]; }
};

struct Voices
{
    // Note-ons less note-offs since the last reset; it stays at zero or above, because an
    // unmatched note-off is booked in one of the two fields below.
    std::array<int, 128> sounding {};
    // Allows one late note-off per key, however often the key was held at the reset.
    std::array<bool, 128> mayEndUnstarted {};
    // Not cleared by reset(), so a surplus found early in a run still fails the check at its end.
    int surplusOffs = 0;

    // The layer's notes are cut; keys held at that moment may send a note-off later.
    void reset (const std::array<int, 128>& heldAtReset)
    {
        // The flags are overwritten, not added to: an allowance from an earlier reset lapses if
        // the key is no longer held at this one.
        sounding.fill (0);
        for (size_t k = 0; k < 128; ++k)
            mayEndUnstarted[k] = heldAtReset[k] > 0;
    }
};
} // namespace

TEST (NoteInputRandomizedTest, EveryNoteEndsExactlyOnceWhateverTheSequence)
{
    // The rig has eight layers, but its constructor enables only the first; a note or reset from
    // layer 3 or above fails the asserts in account().
    constexpr int activeLayers = 3;

    for (const uint32_t seed : { 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u })
    {
        std::mt19937 rng (seed);
        const auto chance = [&rng] (int percent) { return (int) (rng() % 100) < percent; };
        const auto pick = [&rng] (int lo, int hi) { return lo + (int) (rng() % (uint32_t) (hi - lo + 1)); };

        NoteInputRig rig;
        std::array<ArpeggiatorSyncGroup, 2> groups;
        rig.groups = &groups;
        std::array<HeldKeys, activeLayers> held;
        std::array<Voices, activeLayers> voices;
        // Makes the rig pass tempo and play state to the arpeggiators at each block, and the song
        // position while playing.
        rig.hasPlayHead = true;

        for (int l = 0; l < activeLayers; ++l)
        {
            rig.filter (l).setEnabled (true);
            rig.filter (l).setMidiChannel (l == 0 ? 0 : 2);
            rig.filter (l).addListener (&held[(size_t) l]);
            rig.arp (l).setRandomSeed (seed * 10 + (uint32_t) l);
        }

        std::vector<std::array<int, 128>> heldAtReset;
        // The copy has to be taken here, since the held counts move on before account() runs. One
        // entry is pushed per reset, even for an unused layer, so that the indexes match
        // rig.layerResets.
        rig.onLayerReset = [&] (const NoteInputRig::Reset& r) {
            heldAtReset.push_back (r.layer < activeLayers ? held[(size_t) r.layer].count : std::array<int, 128> {});
        };

        // Both positions last across calls, so no note or reset is tallied twice.
        size_t seenNotes = 0, seenResets = 0;
        const auto account = [&] {
            // Runs one past the last note so that a reset after it is still applied. With five
            // notes recorded, a reset whose notesBefore is 5 takes effect now, and notes[5] is
            // tallied by a later call.
            for (; seenNotes <= rig.notes.size(); ++seenNotes)
            {
                // Resets and notes in the order they happened.
                for (; seenResets < rig.layerResets.size() && rig.layerResets[seenResets].notesBefore <= seenNotes; ++seenResets)
                {
                    const int l = rig.layerResets[seenResets].layer;
                    ASSERT_LT (l, activeLayers);
                    voices[(size_t) l].reset (heldAtReset[seenResets]);
                }
                if (seenNotes == rig.notes.size())
                    break;

                const auto& n = rig.notes[seenNotes];
                ASSERT_LT (n.layer, activeLayers);
                ASSERT_GE (n.key, 0);
                ASSERT_LE (n.key, 127);
                ASSERT_GE (n.velocity, 0.0f);
                ASSERT_LE (n.velocity, 1.0f);
                auto& v = voices[(size_t) n.layer];
                const auto k = (size_t) n.key;
                // A note-off is matched with a sounding note first. For a key held at a reset and
                // struck once more, the first note-off ends the new note, the second uses up the
                // allowance and a third is surplus.
                if (n.on)
                    ++v.sounding[k];
                else if (v.sounding[k] > 0)
                    --v.sounding[k];
                else if (v.mayEndUnstarted[k])
                    v.mayEndUnstarted[k] = false;
                else
                    ++v.surplusOffs;
            }
        };

        for (int block = 0; block < 200; ++block)
        {
            // Settings change between blocks, as from the parameter thread.
            for (int l = 0; l < activeLayers; ++l)
            {
                auto& a = rig.arp (l);
                // Held to the end of the loop body; the rig takes the same lock to set tempo and
                // position.
                const juce::ScopedLock sl (a.getLock());
                if (chance (15))
                    a.setMode (pick (-1, 8));
                if (chance (10))
                    a.setRange (pick (0, 5));
                if (chance (10))
                    a.setRepeat (pick (0, 5));
                if (chance (10))
                    a.setRate (pick (0, 6));
                if (chance (5))
                    a.setRateScale (pick (0, 2));
                if (chance (10))
                    a.setChordMode (chance (50));
                if (chance (10))
                    a.setHoldMode (pick (0, 4));
                if (chance (15))
                    a.setLength (pick (0, 17));
                if (chance (20))
                    a.setStepGate (pick (-1, 16), chance (70));
                if (chance (20))
                    a.setStepTie (pick (-1, 16), chance (30));
                if (chance (10))
                    a.setGateLength (chance (30) ? 1.0 : pick (0, 100) / 100.0);
                if (chance (10))
                    a.setShuffle (pick (0, 99) / 100.0);
                if (chance (10) && a.getActiveMode() != Arpeggiator::off)
                    a.setSustain (chance (50));
                if (chance (5))
                    a.requestLatchedRelease();
                if (chance (5))
                    a.setSyncGroup (chance (50) ? &groups[(size_t) pick (0, 1)] : nullptr);
                if (chance (2))
                {
                    // The all-notes reset: layer, arpeggiator and filter forget everything.
                    a.reset();
                    rig.filter (l).reset();
                    account();
                    // Zeroed before it is handed to reset(), so this kind of reset grants no
                    // allowance for late note-offs.
                    held[(size_t) l].count.fill (0);
                    voices[(size_t) l].reset (held[(size_t) l].count);
                }
                // Transpose and channel can change while keys are down, so a release may meet
                // other settings than its note-on did.
                if (chance (4))
                    rig.filter (l).setTranspose (pick (-30, 30));
                if (chance (2) && l > 0)
                    rig.filter (l).setMidiChannel (pick (1, 3));
            }

            if (chance (10))
            {
                // If the tempo is NaN while playing, the rig's song position becomes NaN too and
                // stays so until a jump below replaces it.
                const double tempos[] = { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 60.0, 120.0, 173.3, 400.0 };
                rig.tempo = tempos[pick (0, 6)];
            }
            if (chance (10))
                rig.playing = ! rig.playing;
            if (chance (5))
                rig.songPosition = pick (0, 4000) / 100.0; // jumps, also backwards

            const int blockSize = chance (10) ? pick (0, 3) : pick (16, 700);
            for (int e = pick (0, 6); --e >= 0;)
            {
                // An empty block gives offset 0; its events then wait in the rig for the next
                // block that has samples.
                const int64_t at = rig.now + pick (0, std::max (0, blockSize - 1));
                // Most keys come from a range of 25, so that repeated strikes and matching
                // releases are frequent.
                const int key = chance (80) ? pick (48, 72) : pick (0, 127);
                if (chance (55))
                    rig.noteOn (at, key, pick (1, 3), pick (1, 127));
                else
                    rig.noteOff (at, key, pick (1, 3));
            }
            rig.runUntil (rig.now + blockSize, blockSize > 0 ? blockSize : 1);
            account();

            for (int l = 0; l < activeLayers; ++l)
            {
                auto& a = rig.arp (l);
                ASSERT_GE (a.getHeldCount(), 0);
                ASSERT_LE (a.getNumNotes(), 128);
                ASSERT_GE (a.getCurrentStep(), -1);
                ASSERT_LT (a.getCurrentStep(), Arpeggiator::maxSteps);
            }
        }

        // Stop: every key up, pedals up, holds off, a usable tempo.
        for (int key = 0; key < 128; ++key)
            for (int channel = 1; channel <= 3; ++channel)
                rig.noteOff (rig.now, key, channel);
        rig.tempo = 120.0;
        for (int l = 0; l < activeLayers; ++l)
        {
            rig.arp (l).setSustain (false);
            rig.arp (l).setHoldMode (Arpeggiator::holdOff);
        }
        // Eight blocks of 512 samples, about a fifth of a beat at this tempo, are all the time the
        // last notes get to end.
        rig.runUntil (rig.now + 4096);
        account();

        for (int l = 0; l < activeLayers; ++l)
        {
            const auto& v = voices[(size_t) l];
            EXPECT_FALSE (rig.arp (l).isRunning()) << "seed " << seed << " layer " << l;
            EXPECT_EQ (v.surplusOffs, 0) << "seed " << seed << " layer " << l;
            for (int k = 0; k < 128; ++k)
                EXPECT_EQ (v.sounding[(size_t) k], 0) << "seed " << seed << " layer " << l << " key " << k;
            // The listeners are declared after the rig and destroyed before it, so the filters
            // must let go of them here.
            rig.filter (l).removeListener (&held[(size_t) l]);
        }
        // Keeps a run that produced hardly any notes from passing.
        EXPECT_GT (rig.notes.size(), 100u) << "seed " << seed;
    }
}
