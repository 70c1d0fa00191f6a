// The sound measures against signals whose answers are known: the loudness
// standard's own tone levels and weighting, its gates, and the pitch, colour
// and centroid of sines and noise.
#include "support/SoundMeasures.h"
#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using namespace soundmeasures;

constexpr double twoPi = 6.283185307179586;

std::vector<float> sine (double hz, double amplitude, double seconds, double rate)
{
    std::vector<float> x ((size_t) (seconds * rate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) (amplitude * std::sin (twoPi * hz * (double) i / rate));
    return x;
}

std::vector<float> operator+ (std::vector<float> a, const std::vector<float>& b)
{
    a.resize (std::max (a.size(), b.size()));
    for (size_t i = 0; i < b.size(); ++i)
        a[i] += b[i];
    return a;
}

std::vector<float> then (std::vector<float> a, const std::vector<float>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

std::vector<float> whiteNoise (double seconds, double rate)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    std::vector<float> x ((size_t) (seconds * rate));
    for (auto& s : x)
        s = uniform (random);
    return x;
}

double monoLoudness (const std::vector<float>& x, double rate)
{
    const std::vector<float> silent (x.size(), 0.0f);
    return loudness (x.data(), silent.data(), (int) x.size(), rate);
}

double stereoLoudness (const std::vector<float>& x, double rate) { return loudness (x.data(), x.data(), (int) x.size(), rate); }

Spectrum spectrumOf (const std::vector<float>& x, double rate) { return Spectrum (x.data(), x.data(), (int) x.size(), rate); }
} // namespace

// A full-scale sine in one channel, against the weighting the standard's 48 kHz
// coefficients give (997 Hz reads -3.01 LUFS), at its rate and at 44.1 kHz.
TEST (SoundMeasures, LoudnessFollowsTheStandardWeighting)
{
    struct Case
    {
        double hz, lufs;
    };
    for (double rate : { 48000.0, 44100.0 })
        for (const auto& c : { Case { 20.0, -16.977 }, Case { 100.0, -4.835 }, Case { 997.0, -3.010 }, Case { 2000.0, -0.630 },
                               Case { 10000.0, 0.341 } })
        {
            SCOPED_TRACE (testing::Message() << c.hz << " Hz at " << rate);
            EXPECT_NEAR (monoLoudness (sine (c.hz, 1.0, 3.0, rate), rate), c.lufs, 0.05);
        }
    // Both channels sum: a 1 kHz sine at -20 dBFS in each reads -20 LUFS.
    EXPECT_NEAR (stereoLoudness (sine (997.0, 0.1, 3.0, 48000.0), 48000.0), -20.0, 0.05);
    EXPECT_NEAR (stereoLoudness (sine (997.0, 1.0, 3.0, 44100.0), 44100.0), 0.0, 0.05);
}

// Silence and quiet passages do not pull the level down: below -70 LUFS a
// block never counts, and 10 LU under the mean it no longer does. The three
// blocks across the tone's end count with what of the tone they hold, so 18.5
// blocks' worth of tone over 20 blocks: 0.34 dB below the tone alone.
TEST (SoundMeasures, LoudnessIsGated)
{
    constexpr double rate = 44100.0;
    const auto tone = sine (997.0, 0.1, 2.0, rate);
    const double toneAndItsEnd = -20.0 + 10.0 * std::log10 (18.5 / 20.0);
    EXPECT_NEAR (stereoLoudness (then (tone, std::vector<float> ((size_t) (8.0 * rate), 0.0f)), rate), toneAndItsEnd, 0.02);
    EXPECT_NEAR (stereoLoudness (then (tone, sine (997.0, 0.01, 2.0, rate)), rate), toneAndItsEnd, 0.02);
    // Within 10 LU both halves count: the mean of their powers.
    EXPECT_NEAR (stereoLoudness (then (tone, sine (997.0, 0.05, 2.0, rate)), rate), -22.04, 0.1);
    EXPECT_EQ (stereoLoudness (std::vector<float> ((size_t) rate, 0.0f), rate), silentLufs);
    EXPECT_EQ (stereoLoudness (sine (997.0, 1.0e-5, 1.0, rate), rate), silentLufs);
    // Shorter than a block: one block of its own length.
    EXPECT_NEAR (stereoLoudness (sine (997.0, 0.1, 0.2, rate), rate), -20.0, 0.1);
}

TEST (SoundMeasures, StrongestLineAndItsHarmonics)
{
    constexpr double rate = 44100.0;
    for (int key : { 28, 40, 57, 69, 93, 108 })
    {
        SCOPED_TRACE (key);
        EXPECT_NEAR (1200.0 * std::log2 (spectrumOf (sine (keyHz (key), 0.5, 1.0, rate), rate).strongestLineHz() / keyHz (key)),
                     0.0, 5.0);
    }
    // The loudest of several partials wins, wherever it lies.
    const auto chord = sine (110.0, 0.2, 1.0, rate) + sine (330.0, 0.5, 1.0, rate) + sine (550.0, 0.3, 1.0, rate);
    EXPECT_NEAR (spectrumOf (chord, rate).strongestLineHz(), 330.0, 1.0);
    EXPECT_NEAR (keyHz (69), 440.0, 1.0e-9);
    EXPECT_NEAR (keyHz (57), 220.0, 1.0e-9);

    EXPECT_NEAR (centsFromHarmonic (1320.0, 440.0), 0.0, 1.0e-9);
    EXPECT_NEAR (centsFromHarmonic (330.0, 440.0), 0.0, 1.0e-9); // the third of two octaves below
    EXPECT_NEAR (centsFromHarmonic (440.0 * std::pow (2.0, 1.0 / 12.0), 440.0), 100.0, 1.0e-6);
    EXPECT_NEAR (centsFromHarmonic (55.0, 440.0), 1200.0, 1.0e-6); // three octaves down is not the key
    EXPECT_GT (centsFromHarmonic (17.5 * 440.0, 440.0), 80.0); // past the sixteenth harmonic
}

TEST (SoundMeasures, CentroidAndShareAboveAFrequency)
{
    constexpr double rate = 44100.0;
    const auto pair = spectrumOf (sine (200.0, 0.3, 1.0, rate) + sine (2000.0, 0.3, 1.0, rate), rate);
    EXPECT_NEAR (pair.centroidHz(), 1100.0, 5.0);
    EXPECT_NEAR (pair.fractionAbove (1000.0), 0.5, 0.01);
    EXPECT_NEAR (pair.fractionAbove (5000.0), 0.0, 0.01);

    const auto noise = spectrumOf (whiteNoise (2.0, rate), rate);
    EXPECT_NEAR (noise.centroidHz(), rate / 4.0, 300.0);
    EXPECT_NEAR (noise.fractionAbove (rate / 4.0), 0.5, 0.02);
    EXPECT_NEAR (noise.fractionAbove (8000.0), 1.0 - 8000.0 / (rate / 2.0), 0.02);
}

TEST (SoundMeasures, ThirdOctaveColour)
{
    constexpr double rate = 44100.0;
    const auto centres = thirdOctaveCentres();
    ASSERT_EQ (centres.size(), 29u);
    EXPECT_NEAR (centres.front(), 25.1, 0.1);
    EXPECT_NEAR (centres.back(), 15849.0, 1.0);

    // A 1 kHz sine fills its own band and leaves the far ones empty.
    const auto levels = spectrumOf (sine (1000.0, 0.5, 1.0, rate), rate).thirdOctaveLevels();
    ASSERT_EQ (levels.size(), centres.size());
    EXPECT_NEAR (levels[16], 0.0, 0.1);
    EXPECT_LT (levels[10], -60.0);
    EXPECT_LT (levels[22], -60.0);

    // White noise rises by 1 dB a band, 3 dB an octave.
    const auto noise = spectrumOf (whiteNoise (2.0, rate), rate).thirdOctaveLevels();
    EXPECT_NEAR (noise[26] - noise[16], 10.0, 0.5);

    // Colour ignores level; a different sound lies far away.
    const auto quiet = whiteNoise (2.0, rate);
    std::vector<float> softer (quiet);
    for (auto& s : softer)
        s *= 0.05f;
    EXPECT_NEAR (colourDistance (spectrumOf (quiet, rate).thirdOctaveLevels(), spectrumOf (softer, rate).thirdOctaveLevels()),
                 0.0, 1.0e-6);
    EXPECT_GT (colourDistance (noise, levels), 20.0);
    EXPECT_NEAR (colourDistance ({ 0.0, -3.0, -100.0 }, { 0.0, -7.0, -60.0 }), std::sqrt (16.0 / 3.0), 1.0e-9);
}
