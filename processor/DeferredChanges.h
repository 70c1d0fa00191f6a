#pragma once

#include "parameters/LayerParameterLayout.h"
#include "parameters/ParameterIds.h"

#include <array>
#include <atomic>
#include <cstdint>

// Changes of the sound made on other threads while the audio thread renders,
// kept for the audio thread to carry out at the start of a block, so that it
// never waits for a lock such a change holds. Four sets of changes (route a
// parameter's value again, push a layer value to the engine, refresh a value
// in the voices, push a layer value that the voices take at once) and a word
// of clears that presets ask for. Marking and taking are lock-free and
// allocate nothing; a change marked twice before it is taken is carried out
// once, with the value its parameter has then.
class DeferredChanges
{
public:
    // The ceiling of the parameter indices, the layers' copies included
    // (1000 x (layer + 1) + local, up to 8191): the build checks it below.
    static constexpr int numIndices = 8192;
    enum Kind
    {
        route = 0,
        push,
        refresh,
        pushToVoices, // a push that a running source made: the arpeggiator's gate or tie
        numKinds
    };
    // Clears: the whole engine, the reverb, the delay; one bit per layer for
    // its voices and modulated delay from firstLayerReset on.
    enum Clear : std::uint32_t
    {
        engineReset = 1u,
        reverbClear = 2u,
        delayClear = 4u,
        firstLayerReset = 8u
    };

    // One change: a parameter's new value (route, index the parameter's), or
    // a push or refresh of a layer's value (layer 0..7, index its local one).
    struct Change
    {
        Kind kind = route;
        int layer = 0, index = 0;
    };

    // False for a change that has no key here (below), which is not kept.
    bool mark (const Change& change) noexcept;
    void markClear (std::uint32_t clear) noexcept;

    // What one taker took out at once: the clears and the marked indices.
    class Batch
    {
    public:
        std::uint32_t clears = 0;

        bool isEmpty() const noexcept;
        // Calls f (change) for at most limit marked changes, kind by kind
        // and lowest key first, unmarking each; the count of calls.
        template <typename Function>
        int forEach (int limit, Function&& f)
        {
            int done = 0;
            for (int k = 0; k < numKinds; ++k)
                for (int w = 0; w < numWords; ++w)
                    for (auto& word = bits[(size_t) k][(size_t) w]; word != 0;)
                    {
                        if (done == limit)
                            return done;
                        const int bit = __builtin_ctzll (word);
                        word &= word - 1;
                        ++done;
                        f (changeOfKey ((Kind) k, 64 * w + bit));
                    }
            return done;
        }

    private:
        friend class DeferredChanges;
        static constexpr int numWords = numIndices / 64;
        std::array<std::array<std::uint64_t, numWords>, numKinds> bits {};
    };

    // Moves everything marked into the batch, which must be empty; false
    // when nothing was marked since the last take.
    bool take (Batch& batch) noexcept;
    // Moves only what is marked for the layers (bit L for layer L: its
    // copies' routes and its layer values) into the batch, which must be
    // empty; the clears and every other change stay marked. How many it took.
    int takeLayers (Batch& batch, std::uint32_t layers) noexcept;
    // Whether anything was marked since the last take (a hint: take decides).
    bool hasPending() const noexcept { return pending.load (std::memory_order_relaxed); }
    // How many changes are marked now (a snapshot while other threads mark).
    int countPending() const noexcept;
    // Marks again what the batch still holds (a taker that ran out of time)
    // and empties it.
    void putBack (Batch& batch) noexcept;

private:
    // A route is kept under its parameter's index; a layer value under its
    // layer and local index, locals 0..1023, since the matrix moves locals
    // past the template too (Voice Volume). -1 for a change without a key.
    static constexpr int localsPerLayer = 1024;

    // Every index has its key here and its place in the processor's tables by
    // index (Tessaron::parametersByIndex, parameterAt), which a change would
    // otherwise miss without a word. A parameter table that outgrows them
    // stops the build here rather than leaving a layer's copy without its entry.
    static_assert (LayerParameterLayout::allCopies.last < numIndices,
                   "the last layer's copy of the highest layer parameter lies past DeferredChanges::numIndices");
    static_assert (ParameterDestinations::numIndices <= numIndices, "a global parameter lies past DeferredChanges::numIndices");
    static_assert (ParameterDestinations::numIndices <= localsPerLayer
                       && LayerParameterLayout::numLayers * localsPerLayer <= numIndices,
                   "a layer's local (Voice Volume's too) or a layer lies past the layer values' keys");
    static_assert (numIndices % 64 == 0, "DeferredChanges::numIndices is kept in words of 64 bits");
    static constexpr int keyOf (const Change& change) noexcept
    {
        if (change.kind == route)
            return change.index >= 0 && change.index < numIndices ? change.index : -1;
        const bool kept =
            change.layer >= 0 && change.layer < numIndices / localsPerLayer && change.index >= 0 && change.index < localsPerLayer;
        return kept ? change.layer * localsPerLayer + change.index : -1;
    }
    static constexpr Change changeOfKey (Kind kind, int key) noexcept
    {
        return kind == route ? Change { kind, 0, key } : Change { kind, key / localsPerLayer, key % localsPerLayer };
    }

    static constexpr int numWords = Batch::numWords;
    std::array<std::array<std::atomic<std::uint64_t>, numWords>, numKinds> bits {};
    std::atomic<std::uint32_t> clears { 0 };
    std::atomic<bool> pending { false };
};
