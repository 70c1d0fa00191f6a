#pragma once

// Stored fingerprints of rendered sound, kept in the source tree beside the
// tests. A fingerprint is an exact hash of the float output plus a short list
// of measures (segment RMS, response levels) compared with a tolerance.
//
// The exact hash is compared only in the normal optimised build without
// sanitizers (MORVANTA_GOLDEN_EXACT): other builds may round the last bit of a
// libm call or a folded constant differently, so there only the measures count.
//
// Print mode: MORVANTA_GOLDEN_PRINT=1 rewrites the entries of the cases that
// run instead of comparing them (run the test binary directly, not ctest).

#include <cstdint>
#include <string>
#include <vector>

namespace golden
{
bool printMode();
bool exactHashes();

// FNV-1a over the bit patterns of the samples.
uint64_t hashSamples (const std::vector<float>& samples, uint64_t seed = 14695981039346656037ull);

// RMS of each of `segments` equal parts of the samples.
std::vector<double> segmentRms (const std::vector<float>& samples, int segments);

// Compares name's stored entry with the given hash and measures (each within
// absTolerance + relTolerance * |stored|), or stores them in print mode.
void check (const std::string& name, uint64_t hash, const std::vector<double>& measures, double relTolerance,
            double absTolerance);
} // namespace golden
