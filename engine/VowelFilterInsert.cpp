/*
 * Keeps its own copy of the vowel filter's settings and passes changes on to the effect only while
 * the insert is active. Setters store first, so a change made while inactive is not lost: activate
 * later sends the whole set. Audio, clear and settle go straight to the effect without that check.
 */
#include "engine/VowelFilterInsert.h"

#include "effects/VowelFilterEffect.h"
#include "parameters/ParameterIds.h"

#include <cstddef>

VowelFilterInsert::VowelFilterInsert (VowelFilterEffect& f) : filter (f) {}

bool VowelFilterInsert::setParameter (int32_t id, float y, bool immediate)
{
    switch (id)
    {
        case ParameterId::vowelResonance: setResonance (y); return true;
        case ParameterId::vowelLfoRate: setLfoRate (y); return true;
        case ParameterId::vowelLfoDepth: setLfoDepth (y); return true;
        case ParameterId::vowelPosition: setPosition (y, immediate); return true;
        default: return false;
    }
}

// Writes to the filter directly, so it does not depend on isActive already holding.
void VowelFilterInsert::activate()
{
    filter.setVocalType (vocalType);
    filter.setPosition (position, false);
    filter.setLfoDepth (lfoDepth);
    filter.setLfoRate (lfoRate);
    filter.setResonance (resonance);
    for (int slot = 0; slot < 5; ++slot)
        filter.setVowel (slot, vowels[(size_t) slot]);
}

void VowelFilterInsert::setResonance (float x)
{
    resonance = x;
    if (isActive())
        filter.setResonance (x);
}

void VowelFilterInsert::setLfoRate (float x)
{
    lfoRate = x;
    if (isActive())
        filter.setLfoRate (x);
}

void VowelFilterInsert::setLfoDepth (float x)
{
    lfoDepth = x;
    if (isActive())
        filter.setLfoDepth (x);
}

void VowelFilterInsert::setPosition (float x, bool immediate)
{
    position = x;
    if (isActive())
        filter.setPosition (x, immediate);
}

void VowelFilterInsert::setVowel (int slot, int32_t vowel)
{
    // Slots run 0 to 4; -1 cast to size_t would become a huge index, so it is dropped before the
    // array is touched.
    if (slot < 0 || slot > 4)
        return;
    vowels[(size_t) slot] = vowel;
    if (isActive())
        filter.setVowel (slot, vowel);
}

void VowelFilterInsert::setVocalType (int32_t type)
{
    vocalType = type;
    if (isActive())
        filter.setVocalType (type);
}

// Stores the rate over itself just to send it again; while inactive, that waits for activate.
void VowelFilterInsert::prepare() { setLfoRate (lfoRate); }

void VowelFilterInsert::clear() { filter.clear(); }

void VowelFilterInsert::settle() { filter.settle(); }

void VowelFilterInsert::process (const InsertBuffers& b) { filter.process (b.left, b.right, b.n); }
