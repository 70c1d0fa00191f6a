// The ladder filter's frequency response in both qualities, measured on the
// harmonics of a low saw against the same saw through the open filter.
#include "GoldenFile.h"
#include "GoldenRig.h"
#include "engine/VoiceTestHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr double rate = 44100.0;
constexpr int settle = 8192;
constexpr int window = 16384;
const double probes[] = { 100, 200, 300, 500, 700, 1000, 1400, 2000, 2800, 4000, 5600, 8000, 11000 };

// Magnitude spectrum of the steady part of a held low note (key 24) on the left channel.
std::vector<double> heldSpectrum (const goldenrig::Settings& settings, uint64_t& hash)
{
    enginetest::EngineHarness h (rate, 512);
    goldenrig::apply (h, settings);
    h.noteOn (0, 24);
    h.render (settle);
    h.render (window);
    const auto& left = h.pairLeft (0);
    hash = golden::hashSamples (left, hash);
    return voicetest::spectrum (left.data(), left.size());
}

// Level of the harmonic nearest each probe frequency: the strongest bin within
// 15 Hz of it in the open spectrum, read in both.
std::vector<double> responseDb (const std::vector<double>& open, const std::vector<double>& filtered)
{
    const double binHz = rate / (2.0 * (double) open.size());
    std::vector<double> db;
    for (double f : probes)
    {
        const auto centre = (size_t) std::lround (f / binHz);
        const auto reach = (size_t) std::lround (15.0 / binHz);
        size_t best = centre;
        for (size_t b = centre - reach; b <= centre + reach; ++b)
            if (open[b] > open[best])
                best = b;
        // Below -80 dB the harmonics sink into the oscillator's own alias floor.
        db.push_back (std::max (-80.0, 20.0 * std::log10 ((filtered[best] + 1e-12) / (open[best] + 1e-12))));
    }
    return db;
}

struct LadderRow
{
    const char* quality;
    const char* filterType;
    const char* frequency;
    const char* resonance;
};

void PrintTo (const LadderRow& c, std::ostream* os)
{
    *os << c.quality << " " << c.filterType << " f" << c.frequency << " r" << c.resonance;
}

class LadderResponse : public ::testing::TestWithParam<LadderRow>
{};

TEST_P (LadderResponse, MatchesStoredTable)
{
    const auto& row = GetParam();
    uint64_t hash = 14695981039346656037ull;
    const goldenrig::Settings base = { { "Sound Quality", row.quality }, { "VCF Keyboard", "0" } };
    auto filteredSettings = base;
    filteredSettings.insert (
        filteredSettings.end(),
        { { "Filter Type", row.filterType }, { "VCF Frequency", row.frequency }, { "VCF Resonance", row.resonance } });
    const auto open = heldSpectrum (base, hash);
    const auto db = responseDb (open, heldSpectrum (filteredSettings, hash));

    // The law every low-pass row obeys: the top of the band lies well below the bottom.
    if (std::string (row.filterType) == "LP")
    {
        EXPECT_LT (db.back(), db.front() - 12.0);
    }
    golden::check (std::string ("ladder/") + row.quality + "/" + row.filterType + "/f" + row.frequency + "/r" + row.resonance,
                   hash, db, 0.0, 0.05);
}

std::vector<LadderRow> rows()
{
    std::vector<LadderRow> result;
    for (const char* quality : { "Normal", "High" })
    {
        for (const char* frequency : { "0.35", "0.55", "0.75" })
            for (const char* resonance : { "0", "0.5", "0.85" })
                result.push_back ({ quality, "LP", frequency, resonance });
        result.push_back ({ quality, "BP", "0.55", "0.5" });
        result.push_back ({ quality, "HP", "0.55", "0.5" });
    }
    return result;
}

std::string rowName (const ::testing::TestParamInfo<LadderRow>& info)
{
    std::string s = std::string (info.param.quality) + "_" + info.param.filterType + "_f" + info.param.frequency + "_r"
                    + info.param.resonance;
    for (auto& ch : s)
        if (! std::isalnum ((unsigned char) ch))
            ch = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P (Table, LadderResponse, ::testing::ValuesIn (rows()), rowName);
} // namespace
