#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// What waits while layers' sound is reset, in the order it came: the
// player's messages as sent (notes, the pedal, controllers, pitch bend,
// pressure), each with the layers it waits for, which the layers' new note
// input routes once they land; and the notes an arpeggiator already made
// for a layer. Past the store's size the last of each counts: per channel
// each key's last note and each controller's last state, per layer each
// key's last made note, played after the store in the order those last
// states came, so no note-off is lost and no note-on outlives its note-off.
class HeldNotes
{
public:
    static constexpr int numLayers = 8, numKeys = 128, numChannels = 16;
    static constexpr size_t capacity = 1024;

    // A message of one to three bytes; isNote for a note a layer made, whose
    // velocity is kept as it was made.
    struct Entry
    {
        std::array<std::uint8_t, 3> bytes {};
        std::uint8_t size = 0, layers = 0;
        bool isNote = false;
        float velocity = 0.0f;
    };

    // Whether a message is one a layer's note input takes: notes, the pedal,
    // modulation wheel, expression, All Notes Off, pitch bend and pressure.
    static bool isLayerMessage (const std::uint8_t* data, int size) noexcept { return slotOf (data, size) >= 0; }

    void addMessage (std::uint32_t layers, const std::uint8_t* data, int size) noexcept;
    void addNote (int layer, int key, float velocity, bool isOn) noexcept;
    // All Notes Off for the layers: every note waiting for them so far ends
    // with it, so none is kept; their controllers' states stay.
    void dropNotes (std::uint32_t layers) noexcept;
    bool isEmpty() const noexcept { return count == 0 && numLate == 0; }

    // Hands on what waits for layers outside heldLayers(), asked again for
    // each entry (what is handed on may start a new reset): message (layers,
    // entry) for a message, note (layer, key, velocity, isOn) for a made
    // note, in the order they came; the rest stays in its order. What they
    // add comes after what waits.
    template <typename Held, typename Message, typename Note>
    void release (Held&& heldLayers, Message&& message, Note&& note)
    {
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i)
            if (auto e = entries[i]; handOn (e, heldLayers(), message, note))
                entries[kept++] = e;
        count = kept;
        if (numLate > 0)
            releaseLate (heldLayers, message, note);
    }

private:
    static constexpr int numControllerKinds = 6; // All Notes Off, pedal, wheel, expression, bend, pressure
    static constexpr int numKeySlots = numChannels * numKeys;
    static constexpr int numMessageSlots = numKeySlots + numChannels * numControllerKinds;
    // A message's place in the last-state table: per channel a key, or a
    // controller kind (All Notes Off first); -1 for what no layer takes.
    static int slotOf (const std::uint8_t* data, int size) noexcept;

    // Calls message or note for the entry's layers not held, and leaves it
    // the held ones: true while some remain.
    template <typename Message, typename Note>
    static bool handOn (Entry& e, std::uint32_t held, Message& message, Note& note)
    {
        const std::uint32_t now = e.layers & ~held;
        e.layers = (std::uint8_t) (e.layers & held);
        if (now != 0 && ! e.isNote)
            message (now, e);
        for (int L = 0; L < numLayers && e.isNote; ++L)
            if ((now & (1u << L)) != 0)
                note (L, (int) e.bytes[1], e.velocity, e.bytes[0] == 0x90);
        return e.layers != 0;
    }

    template <typename Held, typename Message, typename Note>
    void releaseLate (Held& heldLayers, Message& message, Note& note)
    {
        for (int slot = lateHead; slot >= 0;)
        {
            const bool waits = handOn (late[(size_t) slot], heldLayers(), message, note);
            const int next = lateNext[(size_t) slot];
            if (! waits)
                unlinkLate (slot);
            slot = next;
        }
    }

    // A slot's new last state, at the end of the order.
    void putLate (int slot, const Entry& e) noexcept;
    // Takes a slot out of the order (its entry's layers left to the caller).
    void unlinkLate (int slot) noexcept;

    std::array<Entry, capacity> entries {};
    size_t count = 0;
    // The last states past the store: the messages' slots, then one per
    // layer and key for made notes, linked in the order they came.
    static constexpr int numLateSlots = numMessageSlots + numLayers * numKeys;
    std::array<Entry, numLateSlots> late {};
    std::array<std::int16_t, numLateSlots> lateNext {}, latePrevious {};
    int lateHead = -1, lateTail = -1;
    int numLate = 0;
};
