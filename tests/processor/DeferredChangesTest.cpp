// Changes kept for the audio thread, taken up a layer at a time: a load's
// silent layers take theirs while the rest of the load waits for its fade.
#include "processor/DeferredChanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using Change = DeferredChanges::Change;
using LayerParameterLayout::indexOfCopy;

std::vector<Change> changesOf (DeferredChanges::Batch& batch)
{
    std::vector<Change> changes;
    batch.forEach (1 << 20, [&] (const Change& c) { changes.push_back (c); });
    return changes;
}

bool holds (const std::vector<Change>& changes, const Change& c)
{
    return std::any_of (changes.begin(), changes.end(),
                        [&] (const Change& d) { return d.kind == c.kind && d.layer == c.layer && d.index == c.index; });
}

TEST (DeferredChanges, TakingLayersTakesTheirChangesAndLeavesTheRest)
{
    // Routes of layer copies, and the last key of a layer's run, whose word
    // holds the next layer's first copies; layer values of every kind at the
    // edges of a layer's locals.
    const std::vector<Change> layer1 = { { DeferredChanges::route, 0, indexOfCopy (0, 3) },
                                         { DeferredChanges::route, 0, indexOfCopy (0, 191) },
                                         { DeferredChanges::route, 0, indexOfCopy (0, LayerParameterLayout::copyStride - 1) },
                                         { DeferredChanges::push, 0, 0 },
                                         { DeferredChanges::refresh, 0, 1023 } };
    const std::vector<Change> layer8 = { { DeferredChanges::route, 0, indexOfCopy (7, 3) },
                                         { DeferredChanges::route, 0, DeferredChanges::numIndices - 1 },
                                         { DeferredChanges::pushToVoices, 7, 1023 },
                                         { DeferredChanges::push, 7, 9 } };
    const std::vector<Change> others = { { DeferredChanges::route, 0, 226 }, // a global
                                         { DeferredChanges::route, 0, indexOfCopy (1, 3) },
                                         { DeferredChanges::route, 0, indexOfCopy (6, 191) },
                                         { DeferredChanges::push, 1, 0 },
                                         { DeferredChanges::refresh, 6, 1023 } };
    DeferredChanges kept;
    for (const auto* run : { &layer1, &layer8 })
        for (const auto& c : *run)
            ASSERT_TRUE (kept.mark (c));
    for (const auto& c : others)
        ASSERT_TRUE (kept.mark (c));
    kept.markClear (DeferredChanges::engineReset);

    DeferredChanges::Batch taken;
    ASSERT_TRUE (kept.takeLayers (taken, 1u | 1u << 7));
    EXPECT_EQ (taken.clears, 0u);
    const auto got = changesOf (taken);
    EXPECT_EQ (got.size(), layer1.size() + layer8.size());
    for (const auto* run : { &layer1, &layer8 })
        for (const auto& c : *run)
            EXPECT_TRUE (holds (got, c)) << c.kind << " " << c.layer << " " << c.index;

    DeferredChanges::Batch none;
    EXPECT_FALSE (kept.takeLayers (none, 1u | 1u << 7)) << "taken twice";
    DeferredChanges::Batch rest;
    ASSERT_TRUE (kept.take (rest));
    EXPECT_EQ (rest.clears, (std::uint32_t) DeferredChanges::engineReset);
    const auto left = changesOf (rest);
    EXPECT_EQ (left.size(), others.size());
    for (const auto& c : others)
        EXPECT_TRUE (holds (left, c)) << c.kind << " " << c.layer << " " << c.index;
}
} // namespace
