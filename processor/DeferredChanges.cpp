/*
 * Collects changes as single bits, one 64-bit word array per kind, so that marking the same change
 * repeatedly before it is taken costs one bit and is delivered once. Markers set bits and then
 * raise a pending flag; a taker lowers the flag and moves the bits into a batch, and what it can't
 * deliver can be put back. Everything shared is atomic, and the order of flag and bits is what
 * keeps a change from being lost.
 */
#include "processor/DeferredChanges.h"

#include <algorithm>

bool DeferredChanges::mark (const Change& change) noexcept
{
    const int key = keyOf (change);
    if (key < 0)
        return false;
    // Key 130, for example, is bit 2 of word 2.
    bits[(size_t) change.kind][(size_t) (key / 64)].fetch_or (std::uint64_t { 1 } << (key % 64), std::memory_order_release);
    // After the bit: a taker that clears the note first sees the bit then or later.
    pending.store (true, std::memory_order_release);
    return true;
}

void DeferredChanges::markClear (std::uint32_t clear) noexcept
{
    clears.fetch_or (clear, std::memory_order_release);
    pending.store (true, std::memory_order_release);
}

bool DeferredChanges::Batch::isEmpty() const noexcept
{
    if (clears != 0)
        return false;
    for (const auto& words : bits)
        for (const auto word : words)
            if (word != 0)
                return false;
    return true;
}

int DeferredChanges::countPending() const noexcept
{
    int count = 0;
    for (const auto& kind : bits)
        for (const auto& word : kind)
            count += __builtin_popcountll (word.load (std::memory_order_relaxed));
    return count;
}

bool DeferredChanges::take (Batch& batch) noexcept
{
    // The flag must fall before the bits are read: a mark arriving during the loop raises it
    // again, so the next take finds whatever this one missed.
    if (! pending.exchange (false, std::memory_order_acq_rel))
        return false;
    batch.clears = clears.exchange (0, std::memory_order_acquire);
    for (int k = 0; k < numKinds; ++k)
        for (int w = 0; w < numWords; ++w)
        {
            auto& word = bits[(size_t) k][(size_t) w];
            // The plain load spares empty words an atomic write. The batch is overwritten here,
            // not merged.
            batch.bits[(size_t) k][(size_t) w] =
                word.load (std::memory_order_relaxed) != 0 ? word.exchange (0, std::memory_order_acquire) : 0;
        }
    return true;
}

int DeferredChanges::takeLayers (Batch& batch, std::uint32_t layers) noexcept
{
    // Works without the pending flag and leaves it as it is, so a later take may return true with
    // an empty batch. Clears aren't touched either.
    int count = 0;
    for (int L = 0; L < LayerParameterLayout::numLayers; ++L)
    {
        if ((layers & (1u << L)) == 0)
            continue;
        for (int k = 0; k < numKinds; ++k)
        {
            // A layer's keys are one run: its copies' indices, or its locals.
            const int first =
                keyOf (k == route ? Change { route, 0, LayerParameterLayout::indexOfCopy (L, 0) } : Change { (Kind) k, L, 0 });
            const int last = std::min (first + (k == route ? LayerParameterLayout::copyStride : localsPerLayer), numIndices) - 1;
            for (int w = first / 64; w <= last / 64; ++w)
            {
                const int lo = std::max (first - 64 * w, 0), hi = std::min (last - 64 * w, 63);
                // Covers bits lo to hi of this word. A run of keys 60 to 69 takes bits 60 to 63 of
                // word 0, then bits 0 to 5 of word 1.
                const auto mask = (~std::uint64_t {} >> (63 - hi)) & (~std::uint64_t {} << lo);
                auto& word = bits[(size_t) k][(size_t) w];
                if ((word.load (std::memory_order_relaxed) & mask) == 0)
                    continue;
                // Only the masked bits are removed, so neighbouring layers sharing the word keep
                // theirs.
                const auto taken = word.fetch_and (~mask, std::memory_order_acquire) & mask;
                batch.bits[(size_t) k][(size_t) w] |= taken;
                count += __builtin_popcountll (taken);
            }
        }
    }
    return count;
}

void DeferredChanges::putBack (Batch& batch) noexcept
{
    if (batch.isEmpty())
        return;
    if (batch.clears != 0)
        clears.fetch_or (batch.clears, std::memory_order_relaxed);
    for (int k = 0; k < numKinds; ++k)
        for (int w = 0; w < numWords; ++w)
            if (auto& word = batch.bits[(size_t) k][(size_t) w]; word != 0)
            {
                // Merged with or, since new marks may have arrived since the take.
                bits[(size_t) k][(size_t) w].fetch_or (word, std::memory_order_relaxed);
                word = 0;
            }
    batch.clears = 0;
    // Raised last, so a taker that sees the flag also sees the restored bits.
    pending.store (true, std::memory_order_release);
}
