/*
 * Chooses which MIDI events to keep when more arrive than fit, putting what ends a sound and the
 * final state of keys and controllers before the rest. While events come in, it records the last
 * event of each slot, the last presses, the pedal's moves and the earliest of the others.
 * Selecting works out the pedal lifts first, since the choice of presses depends on them, then
 * gathers events by one of two plans, sorts them and resets everything for the next round.
 */
#include "notes/MidiEventTriage.h"

#include "notes/MidiBufferFill.h"

#include <algorithm>

namespace
{
// Room made and written once, so the audio thread's first burst takes no
// page fault in it.
template <typename T>
void makeRoom (std::vector<T>& v, int size)
{
    v.resize ((size_t) size);
    // Clearing keeps the capacity, so adding up to size elements later does not allocate.
    v.clear();
}
} // namespace

MidiEventTriage::Earliest::Earliest (int r) : room (r) { makeRoom (events, room); }

// Keeps the earliest events, up to room, in whatever order they are offered. With room for three
// and 5, 9 and 7 held, offering 6 throws out 9.
void MidiEventTriage::Earliest::offer (const Event& e) noexcept
{
    if ((int) events.size() < room)
    {
        inOrder = inOrder && (events.empty() || events.back().when < e.when);
        events.push_back (e);
        return;
    }
    if (room == 0)
        return;
    // Events in time order end here at once: each is later than all kept.
    if (! isHeap)
    {
        // Only while the events are in order is the last one also the latest, so this shortcut
        // needs inOrder.
        if (inOrder && e.when > events.back().when)
            return;
        // The heap is built once, when first needed, and has the latest kept event at its front,
        // the one to give up next.
        std::make_heap (events.begin(), events.end(), earlier);
        isHeap = true;
    }
    if (e.when < events.front().when)
    {
        // Moves the latest event to the back, where the new one overwrites it.
        std::pop_heap (events.begin(), events.end(), earlier);
        events.back() = e;
        std::push_heap (events.begin(), events.end(), earlier);
    }
}

std::span<const MidiEventTriage::Event> MidiEventTriage::Earliest::inTimeOrder() noexcept
{
    // sort_heap needs a valid heap and leaves a sorted list that is no longer one, hence the flags
    // reset below.
    if (isHeap)
        std::sort_heap (events.begin(), events.end(), earlier);
    else if (! inOrder)
        std::sort (events.begin(), events.end(), earlier);
    isHeap = false;
    inOrder = true;
    return events;
}

void MidiEventTriage::Earliest::clear() noexcept
{
    events.clear();
    inOrder = true;
    isHeap = false;
}

void MidiEventTriage::PressesAfterLift::offer (const Event& e, When lift) noexcept
{
    if (e.when <= lift)
        return;
    const auto begin = presses.begin(), end = presses.begin() + count;
    // Pruning waits until the room is full and the lift has moved on since the last pruning, so a
    // full set is not scanned again for the same lift. Presses at 10, 20 and 30 with a lift at 20
    // leave only 30.
    if (count == room && lift > prunedAt)
    {
        // Presses before the lift decide nothing any more.
        count = (int) (std::remove_if (begin, end, [lift] (const Event& p) { return p.when <= lift; }) - begin);
        std::make_heap (begin, begin + count, earlier);
        prunedAt = lift;
    }
    if (count < room)
    {
        presses[(size_t) count++] = e;
        std::push_heap (begin, presses.begin() + count, earlier);
    }
    else if (e.when < presses.front().when)
    {
        // This branch runs only with count still equal to room, so end, taken before the pruning,
        // is still right.
        std::pop_heap (begin, end, earlier);
        presses.back() = e;
        std::push_heap (begin, end, earlier);
    }
}

// The heap has its latest press in front, so finding the earliest takes a pass over all of them.
// Gives null when none comes after the lift.
const MidiEventTriage::Event* MidiEventTriage::PressesAfterLift::firstAfter (When lift) const noexcept
{
    const Event* first = nullptr;
    for (int i = 0; i < count; ++i)
        if (const auto& p = presses[(size_t) i]; p.when > lift && (first == nullptr || p.when < first->when))
            first = &p;
    return first;
}

void MidiEventTriage::PressesAfterLift::clear() noexcept
{
    count = 0;
    prunedAt = never;
}

//==============================================================================
MidiEventTriage::MidiEventTriage (int c)
    : capacity (c), lastOf ((size_t) numSlots), lastNoteOnOf ((size_t) numKeySlots), withState (c), stateless (c)
{
    makeRoom (touched, numSlots);
    makeRoom (endings, capacity);
    makeRoom (pedalMoves, capacity);
    // chooseLastStates does not stop at capacity when it keeps states, so the room is the larger
    // of the two limits.
    makeRoom (chosen, juce::jmax (capacity, minCapacity));
}

bool MidiEventTriage::isEndingController (int slot) noexcept
{
    if (slot < numKeySlots || slot >= pitchBendSlots)
        return false;
    // Controllers follow the key slots, 128 to a channel, so the remainder is the controller
    // number: 64 is the sustain pedal, 120 all sound off, 121 reset all controllers and 123 all
    // notes off.
    const int controller = (slot - numKeySlots) % 128;
    return controller == 64 || controller == 120 || controller == 121 || controller == 123;
}

void MidiEventTriage::learnState (const Event& e, int slot) noexcept
{
    // Compares times rather than trusting arrival, since events may be offered out of time order.
    if (slot < numKeySlots && e.when > lastNoteOnOf[(size_t) slot].when)
        lastNoteOnOf[(size_t) slot] = e;
    withState.offer (e);
}

void MidiEventTriage::learnEndingController (const Event& e, int slot) noexcept
{
    const int channel = e.channel();
    const bool isAllNotesOff = slot == numKeySlots + channel * 128 + 123;
    // The count goes on past capacity though the storing stops; findFirstPresses uses that to tell
    // whether the stored moves are complete.
    if ((slot == pedalSlot (channel) || isAllNotesOff) && numPedalMoves++ < capacity)
        pedalMoves.push_back (e);
    if (slot == pedalSlot (channel))
    {
        // Pedal values below 64 mean up, 64 and above down.
        if (e.byte (2) < 64)
        {
            auto& up = lastPedalUp[(size_t) channel];
            if (e.when > up.when)
                up = e;
            latestLift = juce::jmax (latestLift, e.when);
            return;
        }
        pressesAfterLift[(size_t) channel].offer (e, liftOf (channel));
        pressesAfterAnyLift.offer (e, latestLift);
    }
    else if (isAllNotesOff)
    {
        lastAllNotesOff = juce::jmax (lastAllNotesOff, e.when);
        latestLift = juce::jmax (latestLift, e.when);
    }
}

// Gives the time of the key's last press if it must be kept, otherwise never. It reads lastLift,
// so select has to fill that first.
MidiEventTriage::When MidiEventTriage::keptNoteOn (int slot) const noexcept
{
    // A key still down keeps its press; one let go after its channel's pedal
    // was last lifted keeps it too, for the pedal may hold it.
    const When on = lastNoteOnOf[(size_t) slot].when, last = lastOf[(size_t) slot].when;
    // For a press at 10 released at 50, a pedal lift at 30 keeps the press and one at 60 does not.
    return on != never && (last == on || last > lastLift[(size_t) (slot / 128)]) ? on : never;
}

void MidiEventTriage::findFirstPresses() noexcept
{
    firstPress.fill ({});
    firstPressAfterAnyLift = {};
    // With more moves than were stored, the list has gaps, so the presses gathered on the way are
    // used instead.
    if (numPedalMoves > capacity)
    {
        for (int c = 0; c < numChannels; ++c)
            if (const auto* press = pressesAfterLift[(size_t) c].firstAfter (lastLift[(size_t) c]))
                firstPress[(size_t) c] = *press;
        if (const auto* press = pressesAfterAnyLift.firstAfter (latestLift))
            firstPressAfterAnyLift = *press;
        return;
    }
    const auto firstAfter = [] (Event& first, const Event& e, When lift) {
        if (e.when > lift && (first.when == never || e.when < first.when))
            first = e;
    };
    // The list also holds all-notes-off messages, so the controller number is checked as well as
    // the value.
    for (const auto& e : pedalMoves)
        if (e.byte (1) == 64 && e.byte (2) >= 64)
        {
            firstAfter (firstPress[(size_t) e.channel()], e, lastLift[(size_t) e.channel()]);
            firstAfter (firstPressAfterAnyLift, e, latestLift);
        }
}

void MidiEventTriage::select (juce::MidiBuffer& out)
{
    out.clear();
    // The lifts are final only now that the events are in; both findFirstPresses and keptNoteOn
    // rely on them.
    for (int c = 0; c < numChannels; ++c)
        lastLift[(size_t) c] = liftOf (c);
    findFirstPresses();

    // When what must be kept does not fit, each key and controller keeps its
    // last state alone; the room left goes to the rest in time order.
    int needed = numEndings;
    // Ending controllers add nothing here because numEndings already covers them.
    for (const int slot : touched)
        needed += slot < numKeySlots ? (keptNoteOn (slot) != never ? 1 : 0) : (isEndingController (slot) ? 0 : 1);
    chosen.clear();
    if (needed <= capacity)
        chooseAll (needed);
    else
        chooseLastStates();

    std::sort (chosen.begin(), chosen.end(), earlier);
    for (const auto& e : chosen)
    {
        const juce::uint8 bytes[] = { (juce::uint8) e.byte (0), (juce::uint8) e.byte (1), (juce::uint8) e.byte (2) };
        // The upper 32 bits of when are the sample position, so sorting by when sorts by position
        // first.
        MidiBufferFill::append (out, bytes, e.size(), (int) (e.when >> 32));
    }
    reset();
}

void MidiEventTriage::chooseAll (int needed)
{
    chosen.insert (chosen.end(), endings.begin(), endings.end());
    for (const int slot : touched)
    {
        if (slot >= numKeySlots)
        {
            if (! isEndingController (slot))
                chosen.push_back (lastOf[(size_t) slot]);
        }
        else if (keptNoteOn (slot) != never)
            chosen.push_back (lastNoteOnOf[(size_t) slot]);
    }

    // The rest, earliest first, of both kinds: an event with a state that is
    // kept already is no more of the rest.
    const auto isKept = [this] (const Event& e) {
        // An event's when serves as its identity: it is kept already if it equals that of its
        // slot's kept event.
        const int slot = slotOf (e);
        return e.when == (slot < numKeySlots ? keptNoteOn (slot) : lastOf[(size_t) slot].when);
    };
    const auto a = withState.inTimeOrder(), b = stateless.inTimeOrder();
    size_t i = 0, j = 0;
    // Merges both lists by time, and only events really added use up room: with capacity 8 and 5
    // needed, three more go in. Those skipped number at most needed, so a full withState still has
    // enough left to fill the room.
    for (int room = capacity - needed; room > 0 && (i < a.size() || j < b.size());)
    {
        if (j == b.size() || (i < a.size() && a[i].when < b[j].when))
        {
            if (const auto& e = a[i++]; ! isKept (e))
            {
                chosen.push_back (e);
                --room;
            }
        }
        else
        {
            chosen.push_back (b[j++]);
            --room;
        }
    }
}

void MidiEventTriage::chooseLastStates()
{
    const auto keep = [this] (const Event& e) {
        if (e.when != never)
            chosen.push_back (e);
    };
    for (const int slot : touched)
    {
        const auto& last = lastOf[(size_t) slot];
        keep (last);
        if (slot < numKeySlots)
        {
            // For a key still down the press is its last event, which was kept just above, so it
            // is not added twice.
            if (const When on = keptNoteOn (slot); on != never && on != last.when)
                keep (lastNoteOnOf[(size_t) slot]);
            continue;
        }
        const int channel = last.channel();
        if (slot != pedalSlot (channel))
            continue;
        // After the pedal's last lift its first press decides what it holds.
        const auto& up = lastPedalUp[(size_t) channel];
        // The lift may itself be the pedal's last event; the same test guards the press below, and
        // keep ignores a time of never.
        if (up.when != last.when)
            keep (up);
        if (const auto& press = firstPress[(size_t) channel]; press.when != last.when)
            keep (press);
    }
    if (const auto& press = firstPressAfterAnyLift; press.when != never)
    {
        const int channel = press.channel();
        // This press may already be in as its channel's last pedal event or first press.
        if (press.when != lastOf[(size_t) pedalSlot (channel)].when && press.when != firstPress[(size_t) channel].when)
            keep (press);
    }

    // Can be negative when the states alone exceed capacity; the loop then adds nothing.
    int room = capacity - (int) chosen.size();
    for (const auto& e : stateless.inTimeOrder())
        if (room-- > 0)
            chosen.push_back (e);
}

void MidiEventTriage::reset() noexcept
{
    // Clears just the slots in use, so the cost follows the events seen rather than the size of
    // the tables. The list of touched slots must therefore be emptied after this loop, not before.
    for (const int slot : touched)
    {
        lastOf[(size_t) slot] = {};
        if (slot < numKeySlots)
            lastNoteOnOf[(size_t) slot] = {};
    }
    touched.clear();
    endings.clear();
    pedalMoves.clear();
    withState.clear();
    stateless.clear();
    lastPedalUp.fill ({});
    for (auto& presses : pressesAfterLift)
        presses.clear();
    pressesAfterAnyLift.clear();
    // lastLift and the first presses need no clearing, as select fills them again before they are
    // read.
    lastAllNotesOff = latestLift = never;
    numAdded = numEndings = numPedalMoves = 0;
}
