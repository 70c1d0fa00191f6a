#include "processor/TessaronOutputRouting.h"

void TessaronOutputRouting::setPair (int source, int pair)
{
    const juce::ScopedLock sl (lock);
    pairs[(size_t) source] = juce::jlimit (0, numSources - 1, pair);
}

int TessaronOutputRouting::getPair (int source) const
{
    if (source < 0 || source >= numSources)
        return -1;
    const juce::ScopedLock sl (lock);
    return pairs[(size_t) source];
}
