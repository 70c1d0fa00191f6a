#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Notes that wait while their layer's sound is reset, kept to start (and stop)
// on the new sound in the order they came. A note that reaches several layers
// at once (every layer listening on its channel) is kept once, with its
// layers. Past the store's size a key's last state is what counts: a table
// of one state per layer and key takes the key's later notes and plays after
// the store, so no note-off is lost and no note-on outlives its note-off.
class HeldNotes
{
public:
    static constexpr int numLayers = 8, numKeys = 128;
    static constexpr size_t capacity = 512;

    void add (int layer, int key, float velocity, bool isOn) noexcept;
    bool isEmpty() const noexcept { return count == 0 && numLate == 0; }
    void clear() noexcept;

    // Calls f (layer, key, velocity, isOn) for each kept note of a layer
    // outside heldLayers, in the order they came, and keeps the others in
    // theirs. f must not add a note of a layer still held.
    template <typename Function>
    void release (std::uint32_t heldLayers, Function&& f)
    {
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i)
        {
            auto n = notes[i];
            for (int L = 0; L < numLayers; ++L)
                if ((n.layers & ~heldLayers & (1u << L)) != 0)
                    f (L, (int) n.key, n.velocity, n.isOn);
            n.layers = (std::uint8_t) (n.layers & heldLayers);
            if (n.layers != 0)
                notes[kept++] = n;
        }
        count = kept;
        for (int L = 0; L < numLayers && numLate > 0; ++L)
        {
            if ((heldLayers & (1u << L)) != 0)
                continue;
            for (int key = 0; key < numKeys; ++key)
                if (auto& state = late[(size_t) L][(size_t) key]; state != Late::none)
                {
                    const bool isOn = state == Late::on;
                    state = Late::none;
                    --numLate;
                    f (L, key, lateVelocity[(size_t) L][(size_t) key], isOn);
                }
        }
    }

private:
    struct Note
    {
        std::uint8_t key = 0, layers = 0;
        bool isOn = false;
        float velocity = 0.0f;
    };
    std::array<Note, capacity> notes {};
    size_t count = 0;

    enum class Late : std::uint8_t
    {
        none,
        on,
        off
    };
    std::array<std::array<Late, numKeys>, numLayers> late {};
    std::array<std::array<float, numKeys>, numLayers> lateVelocity {};
    int numLate = 0;
};
