#pragma once

#include "dsp/BiquadFilter.h"
#include "dsp/SampleRateContext.h"

#include <cstdint>
#include <vector>

// The Vowel Filter insert: four resonant band-passes per channel tuned to the
// formants of a sung vowel. Five vowel slots are morphed cyclically by a
// position plus a triangle LFO; a low-passed copy of the input keeps the body.
// Processes in place.
class VowelFilterEffect
{
public:
    static constexpr int32_t vocalTypeCount = 6; // Robotic, Soprano, Alto, Countertenor, Tenor, Bass
    static constexpr int32_t slotCount = 5; // vowels A, E, I, O, U
    static constexpr int32_t formantCount = 4;
    static constexpr int32_t tableSize = 32768;

    VowelFilterEffect();

    void setSampleRate (float sampleRate);
    // Empties the band and low-pass states so a reselected insert starts clean.
    void clear();
    // No sound has passed since the settings changed: the formants stand at
    // once where the position, the LFO and the resonance put them.
    void settle() noexcept;
    void process (float* left, float* right, int32_t count);

    // Puts the five vowels of the type into the slots; other values are ignored.
    void setVocalType (int32_t type);
    // Puts a vowel (0..4 for A, E, I, O, U) of the current type into a slot.
    void setVowel (int32_t slot, int32_t vowel);
    // 0..1 across the slots (1 is slot 0 again); immediate jumps the formants there.
    void setPosition (float x, bool immediate);
    void setLfoRate (float x);
    void setLfoDepth (float x) noexcept { lfoDepth = x; }
    // "Vowel Resonance" 0..1 scales the formant Q by 4x^2 + 0.5.
    void setResonance (float x) noexcept { resonanceFactor = 4.0f * x * x + 0.5f; }

    int32_t getVocalType() const noexcept { return vocalType; }
    float getFormantFrequency (int32_t i) const noexcept { return formantFrequency[i]; }
    float getFormantQ (int32_t i) const noexcept { return formantQ[i]; }
    float getFormantGain (int32_t i) const noexcept { return formantGain[i]; }

private:
    enum Row
    {
        frequencyRow,
        resonanceRow,
        gainRow,
        rowCount
    };
    using VowelSet = float[rowCount][slotCount][formantCount];

    struct Section
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };

    void morph (float p, float out[rowCount][formantCount]) const noexcept;
    // The LFO's value 0..1 at its phase.
    float lfoValue() const noexcept;

    // The sine and cosine of the formant frequency steps at one rate: the
    // same for every filter at that rate, so they are computed once per
    // process and kept until it unloads.
    struct RateTables
    {
        std::vector<float> sine, cosine;
    };
    static const RateTables& rateTables (double sampleRate);

    SampleRateContext context;
    int32_t vocalType = 0;
    VowelSet vowelSlots {};
    const VowelSet* vocalTables = nullptr;
    const float* sineTable = nullptr;
    const float* cosineTable = nullptr;
    BiquadFilter lowPassLeft, lowPassRight;
    float lfoRate = 0.0f;
    double lfoPhase = 0.0;
    double lfoIncrement = 0.0;
    float lfoDepth = 0.0f;
    float resonanceFactor = 0.5f;
    float position = 0.0f;
    float formantFrequency[formantCount] {};
    float formantQ[formantCount] {};
    float formantGain[formantCount] {};
    Section bands[2][formantCount][2];
};
