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
        kind = data[1] == 123 ? 0 : data[1] == 64 ? 1 : data[1] == 1 ? 2 : data[1] == 11 ? 3 : -1;
    else if (status == 0xe0 && size == 3)
        kind = 4;
    else if (status == 0xd0)
        kind = 5;
    return kind < 0 ? -1 : numKeySlots + channel * numControllerKinds + kind;
}

void HeldNotes::addMessage (std::uint32_t layers, const std::uint8_t* data, int size) noexcept
{
    layers &= (1u << numLayers) - 1u;
    const int slot = slotOf (data, size);
    if (layers == 0 || slot < 0)
        return;
    Entry e;
    std::copy (data, data + size, e.bytes.begin());
    e.size = (std::uint8_t) size;
    e.layers = (std::uint8_t) layers;
    if (late[(size_t) slot].layers == 0 && count < capacity)
    {
        entries[count++] = e;
        return;
    }
    // Once a key or controller has a state past the store, its later ones
    // follow it there.
    e.layers = (std::uint8_t) (e.layers | late[(size_t) slot].layers);
    putLate (slot, e);
}

void HeldNotes::addNote (int layer, int key, float velocity, bool isOn) noexcept
{
    if (layer < 0 || layer >= numLayers || key < 0 || key >= numKeys)
        return;
    const Entry e {
        { (std::uint8_t) (isOn ? 0x90 : 0x80), (std::uint8_t) key, 0 }, 3, (std::uint8_t) (1u << layer), true, velocity
    };
    const int slot = numMessageSlots + layer * numKeys + key;
    if (late[(size_t) slot].layers == 0 && count < capacity)
    {
        entries[count++] = e;
        return;
    }
    putLate (slot, e);
}

void HeldNotes::putLate (int slot, const Entry& e) noexcept
{
    if (late[(size_t) slot].layers != 0)
        unlinkLate (slot);
    late[(size_t) slot] = e;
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
        if (isNoteMessage (e) && (e.layers = (std::uint8_t) (e.layers & ~layers)) == 0)
            unlinkLate (slot);
        slot = next;
    }
}
