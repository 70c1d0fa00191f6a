/*
 * Passes lists of MIDI events from sending threads to the audio block through a small pool of
 * sides. A sender claims a free side, fills it and publishes it in one atomic word; the block
 * swaps that word for 0, copies the sides it named and releases them. Whoever wins the exchange on
 * the word must release the sides it named, which is what keeps a side from being reused while it
 * is read.
 */
#include "notes/MidiEventInbox.h"

#include <algorithm>

MidiEventInbox::MidiEventInbox()
{
    chosen.ensureSize ((size_t) (maxEvents * MidiEventTriage::bytesPerEvent));
    taken.ensureSize ((size_t) (maxEvents * MidiEventTriage::bytesPerEvent));
}

// There is no check for room here: the callers keep count within the side's events.
void MidiEventInbox::Side::append (const juce::uint8* data, int numBytes, int position) noexcept
{
    if (! MidiEventTriage::isShort (numBytes))
        return;
    auto& e = events[(size_t) count++];
    e.position = position;
    e.size = (juce::uint8) numBytes;
    std::copy (data, data + numBytes, e.bytes.begin());
}

// The lowest three bits hold base + 1, the next three tail + 1 and the rest the tail's length.
// Base 2, tail 4 and length 10 make 3 + 40 + 640 = 683. A word of 0 gives -1 for both sides, which
// release and the copying skip.
MidiEventInbox::Waiting MidiEventInbox::Waiting::of (std::uint32_t word) noexcept
{
    return { (int) (word & 7u) - 1, (int) ((word >> 3) & 7u) - 1, (int) (word >> 6) };
}

std::uint32_t MidiEventInbox::Waiting::word() const noexcept
{
    return (std::uint32_t) (base + 1) | (std::uint32_t) (tail + 1) << 3 | (std::uint32_t) tailCount << 6;
}

int MidiEventInbox::claim() noexcept
{
    // The adding thread holds two sides at most, two wait and the block reads
    // two: one is always free.
    const unsigned available = freeSides.load (std::memory_order_acquire);
    jassert (available != 0);
    // Takes the lowest free side: with bits 2 and 4 set, side 2.
    const int side = __builtin_ctz (available);
    freeSides.fetch_and (~(1u << side), std::memory_order_acq_rel);
    sides[(size_t) side].count = 0;
    sides[(size_t) side].triaged = false;
    return side;
}

void MidiEventInbox::feedTriage (int side, int count) noexcept
{
    for (int i = 0; i < count && side >= 0; ++i)
    {
        const auto& e = sides[(size_t) side].events[(size_t) i];
        triage.add (e.bytes.data(), e.size, e.position);
    }
}

void MidiEventInbox::startTriage (int list) noexcept
{
    auto& side = sides[(size_t) list];
    feedTriage (list, side.count);
    // The events now live in the triage, so the side is emptied to receive the choice that select
    // writes back.
    side.count = 0;
    side.triaged = true;
}

void MidiEventInbox::select (Side& side)
{
    triage.select (chosen);
    side.count = 0;
    for (const auto meta : chosen)
        side.append (meta.data, meta.numBytes, meta.samplePosition);
    side.triaged = true;
    numSelections.fetch_add (1, std::memory_order_relaxed);
}

void MidiEventInbox::publish (int list)
{
    // The spare is claimed before what waits is read, so it can be none of
    // the sides named there, even once the block has let go of them.
    const int spare = claim();
    const std::uint32_t word = ready.load (std::memory_order_acquire);
    const auto waiting = Waiting::of (word);
    const Side& side = sides[(size_t) list];
    bool joined = false;
    if (word != 0)
    {
        // Without a base the tail may reach 4096 events: with 4000 waiting, a list of 96 joins it
        // and one of 97 goes through the triage. With a base, both together stay within maxEvents,
        // the room reserved in taken.
        if (! side.triaged && waiting.tailCount + side.count <= tailRoom (waiting))
            joined = appendToTail (word, waiting, list, spare);
        else
            joined = triageAll (word, waiting, list, spare);
    }
    if (! joined)
    {
        // Nothing waited, or the block took it meanwhile: the list alone waits.
        release (spare);
        const bool isBase = side.triaged;
        // A plain store is enough, because senders exclude one another and the block only ever
        // sets the word to 0. A triaged list becomes the base, whose length is read from its side;
        // a tail's length travels in the word.
        ready.store (Waiting { isBase ? list : -1, isBase ? -1 : list, isBase ? 0 : side.count }.word(),
                     std::memory_order_release);
    }
}

bool MidiEventInbox::appendToTail (std::uint32_t word, const Waiting& waiting, int list, int spare)
{
    const int tail = waiting.tail >= 0 ? waiting.tail : spare;
    const Side& from = sides[(size_t) list];
    Side& to = sides[(size_t) tail];
    // Past the tail's end, which the block does not read.
    std::copy_n (from.events.begin(), from.count, to.events.begin() + waiting.tailCount);
    auto next = waiting;
    next.tail = tail;
    next.tailCount = waiting.tailCount + from.count;
    // On failure the block owns the old tail and releases it itself, while the list is still whole
    // on its own side for publish to use.
    if (! ready.compare_exchange_strong (word, next.word(), std::memory_order_acq_rel))
        return false;
    release (list);
    if (tail != spare)
        release (spare);
    return true;
}

bool MidiEventInbox::triageAll (std::uint32_t word, const Waiting& waiting, int list, int spare)
{
    // Fed in the order they arrived: base, tail, then the new list. The sides are only read, so if
    // the exchange below fails the list can still be published alone.
    feedTriage (waiting.base, waiting.base >= 0 ? sides[(size_t) waiting.base].count : 0);
    feedTriage (waiting.tail, waiting.tailCount);
    feedTriage (list, sides[(size_t) list].count);
    select (sides[(size_t) spare]);
    if (! ready.compare_exchange_strong (word, Waiting { spare, -1, 0 }.word(), std::memory_order_acq_rel))
        return false;
    release (waiting.base);
    release (waiting.tail);
    release (list);
    return true;
}

void MidiEventInbox::take (juce::MidiBuffer& out, int numSamples)
{
    out.clear();
    // One exchange both reads the word and empties it, so no list can be taken twice.
    const std::uint32_t word = ready.exchange (0, std::memory_order_acq_rel);
    if (word == 0)
        return;
    const auto waiting = Waiting::of (word);
    // The base came before the tail: at one position its events stay first.
    taken.clear();
    const auto copy = [this] (int side, int count) {
        for (int i = 0; i < count && side >= 0; ++i)
        {
            const auto& e = sides[(size_t) side].events[(size_t) i];
            MidiBufferFill::append (taken, e.bytes.data(), e.size, e.position);
        }
    };
    copy (waiting.base, waiting.base >= 0 ? sides[(size_t) waiting.base].count : 0);
    copy (waiting.tail, waiting.tailCount);
    // Released only after copying, since a sender may claim and overwrite a side from here on.
    release (waiting.base);
    release (waiting.tail);

    sorter.sort (taken);
    // With 512 samples, an event at 700 lands on 511; a block of no samples puts all of them at 0.
    const int lastSample = juce::jmax (0, numSamples - 1);
    for (const auto meta : taken)
        MidiBufferFill::append (out, meta.data, meta.numBytes, juce::jmin (lastSample, meta.samplePosition));
}

// Takes the word as the block does, so a sender about to extend what waited fails its exchange and
// publishes its list alone.
void MidiEventInbox::clear()
{
    const auto waiting = Waiting::of (ready.exchange (0, std::memory_order_acq_rel));
    release (waiting.base);
    release (waiting.tail);
}
