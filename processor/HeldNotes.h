#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// What waits while layers' sound is reset, in the order it came: the
// player's messages as sent (notes, the pedal, controllers, pitch bend,
// pressure), each with the layers it waits for, which the layers' new note
// input routes once they land; and the notes an arpeggiator already made
// for a layer. Past the store's size the last of each counts, and once
// anything has gone past it all that follows does too until those have
// played, so the store holds only what came before them. Per channel each
// key's last note (with the press before a release the pedal may hold),
// each controller's last state, the pedal's last lift and its first press
// after it (after the channel's lift and after any channel's), and per layer
// each key's last made note alike, play after the store in the order those
// came: no note is lost, none let go sounds on, and the pedal's last move
// wins. Each message costs a bounded time.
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
        if (isEmpty())
            restartNumbering();
    }

private:
    // All Notes Off; the pedal pressed, as a channel's layer hears it and as
    // a layer on every channel does, and let up; wheel, expression, bend,
    // pressure. The pedal's last lift and its first press after it keep their
    // place, for they decide which releases it holds.
    static constexpr int numControllerKinds = 8;
    static constexpr int allNotesOffKind = 0, pedalPressKind = 1, pedalPressAfterAnyLiftKind = 2, pedalLiftKind = 3;
    static constexpr int numKeySlots = numChannels * numKeys;
    static constexpr int numMessageSlots = numKeySlots + numChannels * numControllerKinds;
    // A message's place in the last-state table: per channel a key, or a
    // controller kind (All Notes Off first); -1 for what no layer takes.
    static int slotOf (const std::uint8_t* data, int size) noexcept;
    static bool isKeySlot (int slot) noexcept { return slot < numKeySlots || slot >= numMessageSlots; }
    static int kindOf (int slot) noexcept { return isKeySlot (slot) ? -1 : (slot - numKeySlots) % numControllerKinds; }
    // A note-on of non-zero velocity, sent or made.
    static bool isPress (const Entry& e) noexcept { return (e.bytes[0] & 0xf0) == 0x90 && (e.isNote || e.bytes[2] != 0); }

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
        const std::uint32_t madeNoteLift = liftOfMadeNotes();
        for (int slot = lateHead; slot >= 0;)
        {
            // A key let go after its channel's pedal was last lifted keeps its
            // press, for the pedal may hold it: that plays first, with the
            // layers it waited for.
            auto& press = presses[(size_t) slot];
            if (press.layers != 0 && lateNumber[(size_t) slot] <= (slot < numKeySlots ? liftOf (slot / numKeys) : madeNoteLift))
                press.layers = 0;
            if (press.layers != 0)
                handOn (press, heldLayers(), message, note);
            const bool waits = handOn (late[(size_t) slot], heldLayers(), message, note);
            const int next = lateNext[(size_t) slot];
            if (! waits)
                unlinkLate (slot);
            slot = next;
        }
    }

    // Past the store: the entry as its slot's last state, numbered n.
    void addLate (int slot, const Entry& e, std::uint32_t n) noexcept;
    // The pedal pressed past the store.
    void pressPedal (int channel, const Entry& e, std::uint32_t n) noexcept;
    // A slot's new last state, at the end of the order.
    void putLate (int slot, const Entry& e, std::uint32_t n) noexcept;
    // Takes a slot out of the order (its entry's layers, and its kept
    // press's, which wait for none of the layers its entry does not, left to
    // the caller).
    void unlinkLate (int slot) noexcept;
    // The number of a channel's pedal's last lift (let up, or All Notes Off
    // on any channel, which lets every pedal up), and the one a made note's
    // press is judged by.
    std::uint32_t liftOf (int channel) const noexcept;
    std::uint32_t liftOfMadeNotes() const noexcept;
    // Nothing waits: the numbers start again.
    void restartNumbering() noexcept;

    std::array<Entry, capacity> entries {};
    size_t count = 0;
    // The last states past the store: the messages' slots, then one per
    // layer and key for made notes, linked in the order they came, each with
    // the number it came with (the first press's, for a pedal pressed on);
    // for a key whose last state is a release, the press before it, waiting
    // for none of the layers the release does not.
    static constexpr int numLateSlots = numMessageSlots + numLayers * numKeys;
    std::array<Entry, numLateSlots> late {}, presses {};
    std::array<std::uint32_t, numLateSlots> lateNumber {};
    std::array<std::int16_t, numLateSlots> lateNext {}, latePrevious {};
    int lateHead = -1, lateTail = -1;
    int numLate = 0;
    // Every message and made note is numbered as it comes; per channel the
    // number of the pedal's last lift, then the last All Notes Off's and the
    // latest lift's of any channel.
    std::uint32_t nextNumber = 1;
    std::array<std::uint32_t, numChannels> pedalLifts {};
    std::uint32_t allNotesOff = 0, latestLift = 0;
};
