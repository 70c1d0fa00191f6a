/*
 * Holds each source's output pair as a relaxed atomic, clamped to 0..10; a source out of range
 * reads -1.
 */
#include "processor/TessaronOutputRouting.h"

void TessaronOutputRouting::setPair (int source, int pair)
{
    pairs[(size_t) source].store (juce::jlimit (0, numSources - 1, pair), std::memory_order_relaxed);
}

int TessaronOutputRouting::getPair (int source) const
{
    if (source < 0 || source >= numSources)
        return -1;
    return pairs[(size_t) source].load (std::memory_order_relaxed);
}
