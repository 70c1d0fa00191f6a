/*
 * Shapes the input with four parallel band-passes per channel, whose frequency, Q and gain are
 * interpolated between five vowel slots. For each sample, process advances the LFO, adds it to the
 * position, morphs the slots into target rows, glides the formants towards them and derives one
 * set of coefficients for both channels. Each formant is two sections in series, and a low-passed
 * copy of the input joins their sum. The sine and cosine tables and the LFO increment depend on
 * the sample rate, so setSampleRate has to run before process at a new rate.
 */
#include "effects/VowelFilterEffect.h"

#include "dsp/EngineUnits.h"
#include "dsp/Smoothing.h"
#include "dsp/RateTableCache.h"

#include <algorithm>
#include <cmath>

namespace
{
using EngineUnits::guard;
using EngineUnits::guardDouble;
using EngineUnits::twoPi;

// Formants per vocal type and vowel (A, E, I, O, U): frequencies in Hz, raw
// resonances r (Q = 9r + 1) and gains, formants 1 to 4.
struct Vowel
{
    float f[4], r[4], g[4];
};

constexpr Vowel formantData[6][5] = {
    { // Robotic
      { { 800, 1150, 2900, 3900 }, { 0.468f, 0.62f, 1, 0.136f }, { 1, 1, 0.516f, 0.34f } },
      { { 620, 1800, 2600, 3500 }, { 0.38f, 0.8f, 0.368f, 0.436f }, { 0.872f, 0.98f, 0.456f, 0.624f } },
      { { 300, 2300, 2950, 3650 }, { 0.364f, 0.968f, 0.828f, 0.6f }, { 0.452f, 0.332f, 0.672f, 0.356f } },
      { { 480, 900, 2400, 3300 }, { 0.404f, 1, 0.796f, 0.98f }, { 0.772f, 0.88f, 0.536f, 0.572f } },
      { { 320, 600, 2400, 3400 }, { 0.248f, 0.512f, 0.804f, 0.832f }, { 0.624f, 0.672f, 0.584f, 0.56f } } },
    { // Soprano
      { { 800, 1150, 2900, 3900 }, { 0.69f, 0.913f, 1.826f, 2.293f }, { 1, 0.501f, 0.025f, 0.1f } },
      { { 350, 2000, 2800, 3600 }, { 0.355f, 1.492f, 1.759f, 1.812f }, { 1, 0.1f, 0.178f, 0.01f } },
      { { 270, 2140, 2950, 3900 }, { 0.248f, 1.794f, 2.253f, 2.494f }, { 1, 0.251f, 0.05f, 0.05f } },
      { { 450, 800, 2830, 3800 }, { 0.403f, 0.69f, 2.157f, 2.232f }, { 1, 0.282f, 0.079f, 0.079f } },
      { { 325, 700, 2700, 3800 }, { 0.409f, 0.823f, 1.161f, 1.581f }, { 1, 0.158f, 0.018f, 0.01f } } },
    { // Alto
      { { 800, 1150, 2800, 3500 }, { 0.69f, 0.913f, 1.759f, 2.047f }, { 1, 0.631f, 0.1f, 0.016f } },
      { { 400, 1600, 2700, 3300 }, { 0.422f, 1.492f, 1.692f, 1.652f }, { 1, 0.063f, 0.032f, 0.018f } },
      { { 350, 1700, 2700, 3700 }, { 0.449f, 1.251f, 1.692f, 1.866f }, { 1, 0.1f, 0.032f, 0.016f } },
      { { 450, 800, 2830, 3500 }, { 0.403f, 0.69f, 2.157f, 2.047f }, { 1, 0.355f, 0.158f, 0.04f } },
      { { 325, 700, 2530, 3500 }, { 0.409f, 0.823f, 1.081f, 1.447f }, { 1, 0.251f, 0.032f, 0.01f } } },
    { // Countertenor
      { { 660, 1120, 2750, 3000 }, { 0.549f, 0.886f, 1.725f, 1.738f }, { 1, 0.501f, 0.071f, 0.063f } },
      { { 440, 1800, 2700, 3000 }, { 0.392f, 1.692f, 2.053f, 1.892f }, { 1, 0.2f, 0.126f, 0.1f } },
      { { 270, 1850, 2900, 3350 }, { 0.429f, 1.536f, 2.213f, 2.126f }, { 1, 0.063f, 0.063f, 0.016f } },
      { { 430, 820, 2700, 3000 }, { 0.75f, 0.71f, 2.053f, 1.892f }, { 1, 0.316f, 0.05f, 0.079f } },
      { { 370, 630, 2750, 3000 }, { 0.63f, 0.73f, 2.093f, 1.892f }, { 1, 0.316f, 0.05f, 0.079f } } },
    { // Tenor
      { { 650, 1080, 2650, 2900 }, { 1.191f, 1.331f, 2.013f, 1.826f }, { 1, 0.501f, 0.447f, 0.398f } },
      { { 400, 1700, 2600, 3200 }, { 0.346f, 1.592f, 1.973f, 2.026f }, { 1, 0.2f, 0.251f, 0.2f } },
      { { 290, 1870, 2800, 3250 }, { 0.469f, 1.554f, 2.133f, 2.059f }, { 1, 0.178f, 0.126f, 0.1f } },
      { { 400, 800, 2600, 2800 }, { 0.69f, 0.69f, 1.973f, 1.759f }, { 1, 0.316f, 0.251f, 0.251f } },
      { { 350, 600, 2700, 2900 }, { 0.589f, 0.69f, 2.053f, 1.826f }, { 1, 0.1f, 0.141f, 0.2f } } },
    { // Bass
      { { 600, 1040, 2250, 2450 }, { 0.69f, 1.079f, 1.528f, 1.525f }, { 1, 0.447f, 0.355f, 0.355f } },
      { { 400, 1620, 2400, 2800 }, { 0.69f, 1.512f, 1.812f, 1.759f }, { 1, 0.251f, 0.355f, 0.251f } },
      { { 250, 1750, 2600, 3050 }, { 0.221f, 1.447f, 1.973f, 1.926f }, { 1, 0.032f, 0.158f, 0.079f } },
      { { 400, 750, 2400, 2600 }, { 0.69f, 0.64f, 1.812f, 1.625f }, { 1, 0.282f, 0.089f, 0.1f } },
      { { 350, 600, 2400, 2675 }, { 0.589f, 0.489f, 1.812f, 1.675f }, { 1, 0.1f, 0.025f, 0.04f } } },
};

// The formant tables in working form (rows frequency, Q, gain), shared by every instance.
const float (*workingTables())[3][5][4]
{
    struct Tables
    {
        // Ordered type, row, vowel, formant, so that one type is a contiguous block of 3 x 5 x 4 =
        // 60 floats that setVocalType can copy whole. The sizes and the row order have to match
        // the header's constants and its Row enum.
        float sets[6][3][5][4];
        Tables()
        {
            for (int32_t t = 0; t < 6; ++t)
                for (int32_t v = 0; v < 5; ++v)
                    for (int32_t i = 0; i < 4; ++i)
                    {
                        sets[t][0][v][i] = formantData[t][v].f[i];
                        // The first formant of the Robotic A, r = 0.468, gets a Q of 5.212.
                        sets[t][1][v][i] = 9.0f * formantData[t][v].r[i] + 1.0f;
                        sets[t][2][v][i] = formantData[t][v].g[i];
                    }
        }
    };
    // Built on the first call; a thread that arrives meanwhile waits until the tables are
    // complete.
    static const Tables tables;
    return tables.sets;
}
} // namespace

VowelFilterEffect::VowelFilterEffect()
{
    vocalTables = workingTables();
    vocalType = 0;
    std::copy (&vocalTables[1][0][0][0], &vocalTables[1][0][0][0] + rowCount * slotCount * formantCount, &vowelSlots[0][0][0]);
    context.setSampleRate (44100.0);
    setPosition (0.0f, false);
    setSampleRate (44100.0f);
}

void VowelFilterEffect::setSampleRate (float sampleRate)
{
    context.setSampleRate ((double) sampleRate);
    lowPassLeft.setup (BiquadFilter::lowPass, 150.0, context.sampleRate, 0.5);
    lowPassRight.setup (BiquadFilter::lowPass, 150.0, context.sampleRate, 0.5);
    const auto& tables = rateTables (context.sampleRate);
    sineTable = tables.sine.data();
    cosineTable = tables.cosine.data();
    // The increment is per sample, so the unchanged rate setting has to be converted again for the
    // new sample rate.
    setLfoRate (lfoRate);
}

const VowelFilterEffect::RateTables& VowelFilterEffect::rateTables (double sampleRate)
{
    // Eight layers per instance and every instance share one pair per rate.
    return RateTableCache<RateTables>::get (sampleRate, 0, [sampleRate] (RateTables& made) {
        made.sine.resize ((size_t) tableSize);
        made.cosine.resize ((size_t) tableSize);
        // A formant above the Nyquist frequency would turn its band-pass unstable:
        // at low rates the steps stop short of it.
        const double highest = 0.45 * sampleRate;
        for (int32_t j = 0; j < tableSize; ++j)
        {
            // Entry j stands for j * 5000 / 32768 Hz, about 0.1526 Hz a step, so the table ends
            // just below 5000 Hz. At a sample rate of 8000 the limit is 3600 Hz, and a formant at
            // 3900 Hz is then tuned to 3600.
            const double w = twoPi * std::min ((double) j * 5000.0 / 32768.0, highest) / sampleRate;
            made.sine[(size_t) j] = (float) std::sin (w);
            made.cosine[(size_t) j] = (float) std::cos (w);
        }
    });
}

// Only the audio histories are emptied; the LFO phase and the gliding formants stay where they
// are.
void VowelFilterEffect::clear()
{
    for (auto& channel : bands)
        for (auto& formant : channel)
            formant[0] = formant[1] = Section {};
    lowPassLeft.reset();
    lowPassRight.reset();
}

void VowelFilterEffect::setVocalType (int32_t type)
{
    if (type < 0 || type >= vocalTypeCount)
        return;
    // The copy replaces all five slots, so vowels placed by setVowel are lost: choose the type
    // first, then the slots. The formants in use are left alone and glide to the new values in
    // process.
    vocalType = type;
    std::copy (&vocalTables[type][0][0][0], &vocalTables[type][0][0][0] + rowCount * slotCount * formantCount,
               &vowelSlots[0][0][0]);
}

void VowelFilterEffect::setVowel (int32_t slot, int32_t vowel)
{
    if (slot < 0 || slot >= slotCount || vowel < 0 || vowel >= slotCount)
        return;
    for (int32_t r = 0; r < rowCount; ++r)
        for (int32_t i = 0; i < formantCount; ++i)
            vowelSlots[r][slot][i] = vocalTables[vocalType][r][vowel][i];
}

void VowelFilterEffect::setPosition (float x, bool immediate)
{
    position = x;
    // Without immediate only the target moves, and process glides the formants to it.
    if (immediate)
    {
        float rows[rowCount][formantCount];
        morph (x, rows);
        std::copy (rows[frequencyRow], rows[frequencyRow] + formantCount, formantFrequency);
        std::copy (rows[resonanceRow], rows[resonanceRow] + formantCount, formantQ);
        std::copy (rows[gainRow], rows[gainRow] + formantCount, formantGain);
    }
}

void VowelFilterEffect::setLfoRate (float x)
{
    lfoRate = x;
    // Radians per sample: 2 Hz at a sample rate of 44100 advances the phase by about 0.000285.
    lfoIncrement = (double) (float) (twoPi / (context.sampleRate / EngineUnits::effectRate (x)) + guardDouble);
}

void VowelFilterEffect::morph (float p, float out[rowCount][formantCount]) const noexcept
{
    // Out-of-range (or NaN) positions stay on the slot ring.
    p = p >= 0.0f ? std::min (p, 1000.0f) : 0.0f;
    // The five slots form a ring of length 1. A position of 0.3 gives s = 1.5, halfway between
    // slots 1 and 2; 0.9 gives 4.5, halfway from slot 4 back to slot 0. The cap of 1000 keeps s at
    // 5000 or less, well within the range of the integer cast.
    const float s = 5.0f * p;
    const auto j = (int32_t) s;
    const float t = s - (float) j;
    const int32_t a = j % slotCount;
    const int32_t b = (a + 1) % slotCount;
    for (int32_t r = 0; r < rowCount; ++r)
        for (int32_t i = 0; i < formantCount; ++i)
            out[r][i] = vowelSlots[r][a][i] - (vowelSlots[r][a][i] - vowelSlots[r][b][i]) * t;
}

float VowelFilterEffect::lfoValue() const noexcept
{
    using EngineUnits::pi;
    // The triangle runs from -1 at phase 0 to 1 at pi and back to -1 at 2 pi; a phase of pi/2
    // gives 0, which the return maps to 0.5.
    const double tri =
        lfoPhase < pi ? (lfoPhase - pi * 0.5) * (2.0 / pi) + guardDouble : (1.5 * pi - lfoPhase) * (2.0 / pi) + guardDouble;
    return (float) ((tri + 1.0) * 0.5);
}

void VowelFilterEffect::settle() noexcept
{
    float rows[rowCount][formantCount];
    // The same target as in process, but the phase is not advanced, so the next sample has almost
    // nothing left to glide.
    morph (lfoValue() * lfoDepth + position, rows);
    for (int32_t i = 0; i < formantCount; ++i)
    {
        formantFrequency[i] = rows[frequencyRow][i];
        // The slots hold Q unscaled. A resonance setting of 0.5 makes the factor 1.5, which turns
        // a Q of 5.212 into 7.818.
        formantQ[i] = rows[resonanceRow][i] * resonanceFactor;
        formantGain[i] = rows[gainRow][i];
    }
}

void VowelFilterEffect::process (float* left, float* right, int32_t count)
{
    const float k = context.smoothingF;
    BiquadFilter* lowPass[2] = { &lowPassLeft, &lowPassRight };
    float* io[2] = { left, right };

    for (int32_t n = 0; n < count; ++n)
    {
        lfoPhase += lfoIncrement;
        // lfoValue describes a single cycle, so the phase must not run past 2 pi.
        if (lfoPhase > twoPi)
            lfoPhase -= twoPi;

        float rows[rowCount][formantCount];
        morph (lfoValue() * lfoDepth + position, rows);

        float b0[formantCount], b2[formantCount], a1[formantCount], a2[formantCount];
        for (int32_t i = 0; i < formantCount; ++i)
        {
            // The glide runs on the formant values rather than on the coefficients, so the filter
            // of each sample is a band-pass with a definite centre and Q.
            formantFrequency[i] = Smoothing::glide (formantFrequency[i], rows[frequencyRow][i], k);
            formantQ[i] = Smoothing::glide (formantQ[i], rows[resonanceRow][i] * resonanceFactor, k);
            formantGain[i] = Smoothing::glide (formantGain[i], rows[gainRow][i], k);

            // Converts Hz to table steps, close to 32768 / 5000: 800 Hz gives 5242.72 and the cast
            // picks entry 5242, about 799.9 Hz. The clamp keeps the read inside the table.
            const float tableIndex = std::clamp (formantFrequency[i] * 6.5534f, 0.0f, (float) (tableSize - 1));
            const auto index = (size_t) tableIndex;
            const float s = sineTable[index];
            const float c = cosineTable[index];
            // A higher Q makes alpha smaller and the band narrower. With b0 and b2 at plus and
            // minus alpha the gain at the centre is 1 whatever the Q, so formantGain sets the
            // level.
            const float alpha = s / (2.0f * formantQ[i]) + guard;
            const float norm = 1.0f + alpha;
            b0[i] = alpha / norm + guard;
            b2[i] = -alpha / norm + guard;
            a1[i] = -2.0f * c / norm + guard;
            a2[i] = (1.0f - alpha) / norm + guard;
        }

        for (int32_t ch = 0; ch < 2; ++ch)
        {
            const float x = io[ch][n];
            float sum = 0.0f;
            for (int32_t i = 0; i < formantCount; ++i)
            {
                float v = x;
                for (auto& sec : bands[ch][i])
                {
                    // The b1 term is 0 for this band-pass and is left out, so x1 serves only to
                    // become x2 for the next sample.
                    const float y = b0[i] * v + b2[i] * sec.x2 - a1[i] * sec.y1 - a2[i] * sec.y2 + guard;
                    sec.x2 = sec.x1;
                    sec.x1 = v;
                    sec.y2 = sec.y1;
                    sec.y1 = y;
                    // The second section filters the first one's output, which steepens the slopes
                    // on either side of the formant.
                    v = y;
                }
                sum += formantGain[i] * v;
            }
            // The body is taken from the input x, not from the band sum; the factor of 10 below
            // brings its weight to 3.
            const double body = 0.3 * lowPass[ch]->processSample ((double) x);
            io[ch][n] = (float) (((double) sum + body) * 10.0);
        }
    }
}
