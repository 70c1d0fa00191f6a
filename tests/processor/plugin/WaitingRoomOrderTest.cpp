// What a load's fade keeps waiting past the room it has, through the shipped
// Morvanta.so: after a flood of other messages inside the fade, a key let go
// under the pedal still sounds held, a key let go once the pedal went up does
// not, and All Notes Off after a pedal press still lets the pedal up.
#include "PlayedKeys.h"
#include "dsp/ResetFade.h"
#include <gtest/gtest.h>
#include <cstdio>

namespace waitingroomorder
{
using namespace playedkeys;

constexpr int block = Session::hostBlock;

// One instance in blocks of 256, each block's events sent as one list.
struct Player
{
    std::unique_ptr<HostedVstPlugin> plugin = loadMorvanta();
    std::vector<float> left;

    int now() const { return (int) left.size(); }

    // Plays up to sample end; the events' positions count from the first sample.
    void playTo (const List& events, int end)
    {
        while (now() < end)
        {
            List list;
            for (const auto& e : events)
                if (e.position >= now() && e.position < now() + block)
                    list.push_back ({ e.position - now(), e.bytes, e.size });
            sendLists (*plugin, { list });
            const auto out = run (*plugin, block);
            left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + block);
        }
    }

    // The level of samples from..to, in dBFS of their root mean square.
    double dbfs (int from, int to) const
    {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += (double) left[(size_t) i] * left[(size_t) i];
        return 20.0 * std::log10 (std::max (std::sqrt (sum / std::max (1, to - from)), 1.0e-12));
    }
};

enum class Sequence
{
    // Filler of channel pressure, then the pedal down, key 72 struck and let go.
    keyUnderThePedal,
    // The pedal held across the load; filler of pressure, then the pedal up,
    // key 72 struck and let go.
    keyAfterTheLift,
    // Filler of short notes, then the pedal down and All Notes Off; after the
    // fade key 74 struck and let go.
    pedalThenAllNotesOff
};

// A global load over a held key, then in the fade's first 240 samples the
// filler and the sequence's last events: the level of the key over 0.1 s,
// from 0.5 s after the load for key 72, from 0.5 s after its release for
// key 74.
double levelAfter (Sequence sequence, int filler)
{
    Player p;
    if (p.plugin == nullptr)
        return 0.0;
    const auto state = makeState (squareSound(), {});
    restoreState (*p.plugin, state);
    p.plugin->prepare (rate, block);
    List before { noteOn (1, 60, 10) };
    if (sequence == Sequence::keyAfterTheLift)
        before.push_back (pedal (1, true, 20));
    const int at = 16 * block;
    p.playTo (before, at);

    restoreState (*p.plugin, state);
    List events;
    for (int i = 0; i < filler; ++i)
    {
        const int position = at + i * 200 / filler;
        if (sequence == Sequence::pedalThenAllNotesOff)
            events.push_back (i % 2 == 0 ? noteOn (1, 61, position) : noteOff (1, 61, position));
        else
            events.push_back (pressure (1, i % 128, position));
    }
    if (sequence == Sequence::pedalThenAllNotesOff)
    {
        events.push_back (pedal (1, true, at + 210));
        events.push_back (controller (1, 123, 0, at + 220));
        const int strike = at + (int) (0.2 * rate), release = strike + (int) (0.1 * rate);
        events.push_back (noteOn (1, 74, strike));
        events.push_back (noteOff (1, 74, release));
        const int from = release + (int) (0.5 * rate);
        p.playTo (events, from + (int) (0.1 * rate));
        return p.dbfs (from, p.now());
    }
    events.push_back (pedal (1, sequence == Sequence::keyUnderThePedal, at + 210));
    events.push_back (noteOn (1, 72, at + 220));
    events.push_back (noteOff (1, 72, at + 240));
    const int from = at + (int) (0.5 * rate), to = from + (int) (0.1 * rate);
    p.playTo (events, to);
    return p.dbfs (from, to);
}

// Each sequence after a filler that fits the waiting room's store, that fills
// it to its last place, that overflows it by one, two and by far: a key let
// go under the pedal sounds as after a short filler, one let go after the
// pedal's lift is silent, and All Notes Off lets up the pedal pressed before it.
TEST (WaitingRoomOrder, AFloodInsideAFadeKeepsThePlayersOrder)
{
    ASSERT_LT (240, ResetFade::lengthAt (rate)) << "the sequence must come inside the fade";
    const double held = levelAfter (Sequence::keyUnderThePedal, 100);
    std::printf ("key 72 under the pedal after 100 pressure messages: %.1f dBFS\n", held);
    ASSERT_GT (held, -40.0) << "the pedal does not hold the key after a short filler";
    for (const int filler : { 1023, 1024, 1025, 3000 })
    {
        const double underThePedal = levelAfter (Sequence::keyUnderThePedal, filler);
        const double afterTheLift = levelAfter (Sequence::keyAfterTheLift, filler);
        const double afterAllNotesOff = levelAfter (Sequence::pedalThenAllNotesOff, filler);
        std::printf ("%d filler messages: key 72 under the pedal %.1f dBFS, after the lift %.1f dBFS; "
                     "key 74 after All Notes Off, 0.5 s after its release %.1f dBFS\n",
                     filler, underThePedal, afterTheLift, afterAllNotesOff);
        EXPECT_NEAR (underThePedal, held, 3.0) << filler << " filler messages: the pedal does not hold key 72";
        EXPECT_LT (afterTheLift, -100.0) << filler << " filler messages: key 72 sounds on after the pedal went up";
        EXPECT_LT (afterAllNotesOff, -100.0) << filler << " filler messages: the pedal outlives All Notes Off";
    }
}
} // namespace waitingroomorder
