#pragma once

#include "engine/InsertEffect.h"

#include <array>
#include <cstddef>

class VowelFilterEffect;

// Vowel Filter: the formant filter sweeping through five chosen vowels.
class VowelFilterInsert final : public InsertEffect
{
public:
    explicit VowelFilterInsert (VowelFilterEffect& filter);

    bool setParameter (int32_t id, float y, bool immediate) override;
    // The vowels and the vocal type follow the four settings of its run.
    InsertSettings getSettings() const override
    {
        return InsertSettings::of (resonance, lfoRate, lfoDepth, position, vowels[0], vowels[1], vowels[2], vowels[3], vowels[4],
                                   vocalType);
    }
    void prepare() override;
    void clear() override;
    void settle() override;
    void process (const InsertBuffers& buffers) override;

    void setResonance (float x);
    void setLfoRate (float x);
    void setLfoDepth (float x);
    void setPosition (float x, bool immediate);
    // Vowel 1..5 (slot 0..4) and the vocal type come from the processor as
    // indices, not as layer parameters.
    void setVowel (int slot, int32_t vowel);
    void setVocalType (int32_t type);
    int32_t getVowel (int slot) const noexcept { return vowels[(size_t) slot]; }
    int32_t getVocalType() const noexcept { return vocalType; }

protected:
    void activate() override;

private:
    VowelFilterEffect& filter;
    int32_t vocalType = 0;
    float position = 0.0f;
    float resonance = 0.0f;
    float lfoDepth = 0.0f;
    float lfoRate = 0.0f;
    std::array<int32_t, 5> vowels { 0, 1, 2, 3, 4 };
};
