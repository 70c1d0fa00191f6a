#include "processor/HeldNotes.h"

#include <algorithm>

namespace
{
bool isNoteMessage (const HeldNotes::Entry& e) noexcept { return e.isNote || (e.bytes[0] & 0xe0) == 0x80; }
} // namespace

int HeldNotes::slotOf (const std::uint8_t* data, int size) noexcept
{
    if (data == nullptr || size < 2 || size > 3)
        return -1;
    const int status = data[0] & 0xf0, channel = data[0] & 0x0f;
    if ((status == 0x80 || status == 0x90) && size == 3)
        return channel * numKeys + (data[1] & 0x7f);
    int kind = -1;
    if (status == 0xb0 && size == 3)
        kind = data[1] == 123  ? allNotesOffKind
               : data[1] == 64 ? (data[2] >= 64 ? pedalPressKind : pedalLiftKind)
               : data[1] == 1  ? 4
               : data[1] == 11 ? 5
                               : -1;
    else if (status == 0xe0 && size == 3)
        kind = 6;
    else if (status == 0xd0)
        kind = 7;
    return kind < 0 ? -1 : numKeySlots + channel * numControllerKinds + kind;
}

void HeldNotes::addMessage (std::uint32_t layers, const std::uint8_t* data, int size) noexcept
{
    layers &= (1u << numLayers) - 1u;
    const int slot = slotOf (data, size);
    if (layers == 0 || slot < 0)
        return;
    const std::uint32_t number = nextNumber++;
    const int channel = data[0] & 0x0f;
    if (const int kind = kindOf (slot); kind == pedalLiftKind || kind == allNotesOffKind)
    {
        (kind == pedalLiftKind ? pedalLifts[(size_t) channel] : allNotesOff) = number;
        latestLift = number;
    }
    Entry e;
    std::copy (data, data + size, e.bytes.begin());
    e.size = (std::uint8_t) size;
    e.layers = (std::uint8_t) layers;
    if (numLate == 0 && count < capacity)
        entries[count++] = e;
    else if (kindOf (slot) == pedalPressKind)
        pressPedal (channel, e, number);
    else
        addLate (slot, e, number);
}

void HeldNotes::addNote (int layer, int key, float velocity, bool isOn) noexcept
{
    if (layer < 0 || layer >= numLayers || key < 0 || key >= numKeys)
        return;
    const std::uint32_t number = nextNumber++;
    const Entry e {
        { (std::uint8_t) (isOn ? 0x90 : 0x80), (std::uint8_t) key, 0 }, 3, (std::uint8_t) (1u << layer), true, velocity
    };
    if (numLate == 0 && count < capacity)
        entries[count++] = e;
    else
        addLate (numMessageSlots + layer * numKeys + key, e, number);
}

void HeldNotes::addLate (int slot, const Entry& e, std::uint32_t number) noexcept
{
    auto& last = late[(size_t) slot];
    if (isKeySlot (slot))
    {
        auto& press = presses[(size_t) slot];
        if (isPress (e))
            press.layers = 0;
        else if (last.layers != 0 && isPress (last))
            press = last;
    }
    // A slot's later states follow it past the store with the layers it had.
    auto next = e;
    next.layers = (std::uint8_t) (next.layers | last.layers);
    putLate (slot, next, number);
}

void HeldNotes::pressPedal (int channel, const Entry& e, std::uint32_t number) noexcept
{
    // Pressed on with no lift between, a press keeps its place before the
    // releases it holds, with the pedal's last value: the first after the
    // channel's lift for a layer on the channel, and the first after any
    // channel's for a layer on every channel.
    const auto press = [&] (int slot, std::uint32_t lift) {
        auto& last = late[(size_t) slot];
        auto next = e;
        next.layers = (std::uint8_t) (next.layers | last.layers);
        if (last.layers != 0 && lateNumber[(size_t) slot] > lift)
            last = next;
        else
            putLate (slot, next, number);
    };
    const int slot = numKeySlots + channel * numControllerKinds;
    press (slot + pedalPressKind, liftOf (channel));
    if (lateNumber[(size_t) (slot + pedalPressKind)] < latestLift)
        press (slot + pedalPressAfterAnyLiftKind, latestLift);
}

void HeldNotes::putLate (int slot, const Entry& e, std::uint32_t number) noexcept
{
    if (late[(size_t) slot].layers != 0)
        unlinkLate (slot);
    late[(size_t) slot] = e;
    lateNumber[(size_t) slot] = number;
    lateNext[(size_t) slot] = -1;
    latePrevious[(size_t) slot] = (std::int16_t) lateTail;
    if (lateTail >= 0)
        lateNext[(size_t) lateTail] = (std::int16_t) slot;
    else
        lateHead = slot;
    lateTail = slot;
    ++numLate;
}

void HeldNotes::unlinkLate (int slot) noexcept
{
    const int previous = latePrevious[(size_t) slot], next = lateNext[(size_t) slot];
    if (previous >= 0)
        lateNext[(size_t) previous] = (std::int16_t) next;
    else
        lateHead = next;
    if (next >= 0)
        latePrevious[(size_t) next] = (std::int16_t) previous;
    else
        lateTail = previous;
    --numLate;
}

std::uint32_t HeldNotes::liftOf (int channel) const noexcept { return std::max (pedalLifts[(size_t) channel], allNotesOff); }

std::uint32_t HeldNotes::liftOfMadeNotes() const noexcept
{
    // A made note has no channel, and the load may move its layer's: its
    // press is kept unless every channel's pedal was let up after its release,
    // for a press kept in vain only strikes the note into its release at
    // once, where one dropped loses a note the pedal holds.
    return std::max (*std::min_element (pedalLifts.begin(), pedalLifts.end()), allNotesOff);
}

void HeldNotes::restartNumbering() noexcept
{
    nextNumber = 1;
    pedalLifts.fill (0);
    allNotesOff = latestLift = 0;
}

void HeldNotes::dropNotes (std::uint32_t layers) noexcept
{
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i)
    {
        auto e = entries[i];
        if (isNoteMessage (e))
            e.layers = (std::uint8_t) (e.layers & ~layers);
        if (e.layers != 0)
            entries[kept++] = e;
    }
    count = kept;
    if (numLate == 0)
        return;
    for (int slot = lateHead; slot >= 0;)
    {
        const int next = lateNext[(size_t) slot];
        auto& e = late[(size_t) slot];
        if (isNoteMessage (e))
        {
            e.layers = (std::uint8_t) (e.layers & ~layers);
            presses[(size_t) slot].layers = (std::uint8_t) (presses[(size_t) slot].layers & ~layers);
            if (e.layers == 0)
                unlinkLate (slot);
        }
        slot = next;
    }
}
