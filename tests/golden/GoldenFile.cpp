/*
 * Compares the hash and measures of a render with the entries of a text file, or replaces those
 * entries in print mode. The file is read once per process, on first use, into a map that all
 * later checks share. Print mode changes one entry of that map and writes the whole map back, so
 * cases that did not run keep their lines. Callers compute the hash and the RMS values first and
 * hand both to check.
 */
#include "GoldenFile.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace golden
{
namespace
{
struct Entry
{
    uint64_t hash = 0;
    std::vector<double> measures;
};

juce::File referenceFile() { return juce::File (MORVANTA_GOLDEN_FILE); }

// name hash-hex measure... per line; '#' starts a comment line.
std::map<std::string, Entry>& entries()
{
    static std::map<std::string, Entry> stored = [] {
        std::map<std::string, Entry> result;
        juce::StringArray lines;
        referenceFile().readLines (lines);
        for (const auto& line : lines)
        {
            if (line.startsWith ("#") || line.trim().isEmpty())
                continue;
            const auto tokens = juce::StringArray::fromTokens (line, " ", {});
            if (tokens.size() < 2)
                continue;
            Entry e;
            e.hash = std::strtoull (tokens[1].toRawUTF8(), nullptr, 16);
            for (int i = 2; i < tokens.size(); ++i)
                e.measures.push_back (tokens[i].getDoubleValue());
            // If a name occurs twice in the file, the later line wins.
            result[tokens[0].toStdString()] = e;
        }
        return result;
    }();
    return stored;
}

void writeEntries()
{
    juce::String text ("# Golden renders: name, exact hash of the float output, measures.\n"
                       "# Rewritten by MORVANTA_GOLDEN_PRINT=1 (see README); never edited by hand.\n");
    for (const auto& [name, e] : entries())
    {
        char hash[32];
        std::snprintf (hash, sizeof (hash), "%016" PRIx64, e.hash);
        text << juce::String (name) << " " << hash;
        for (double m : e.measures)
        {
            char number[40];
            std::snprintf (number, sizeof (number), " %.9g", m);
            text << number;
        }
        text << "\n";
    }
    ASSERT_TRUE (referenceFile().replaceWithText (text)) << referenceFile().getFullPathName();
}
} // namespace

bool printMode()
{
    const char* v = std::getenv ("MORVANTA_GOLDEN_PRINT");
    return v != nullptr && std::strcmp (v, "") != 0 && std::strcmp (v, "0") != 0;
}

bool exactHashes()
{
#if MORVANTA_GOLDEN_EXACT
    return true;
#else
    return false;
#endif
}

uint64_t hashSamples (const std::vector<float>& samples, uint64_t h)
{
    for (float s : samples)
    {
        uint32_t bits;
        std::memcpy (&bits, &s, sizeof (bits));
        // Bytes are taken by shifting, lowest first, so the hash does not depend on the machine's
        // byte order. Since bits are hashed and not values, 0.0 and -0.0 give different results.
        for (int b = 0; b < 4; ++b)
        {
            h ^= (bits >> (8 * b)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

std::vector<double> segmentRms (const std::vector<float>& samples, int segments)
{
    std::vector<double> result;
    // Rounds down, so up to segments - 1 samples at the end are left out.
    const size_t length = samples.size() / (size_t) segments;
    for (int k = 0; k < segments; ++k)
    {
        double sum = 0.0;
        for (size_t i = 0; i < length; ++i)
        {
            const double s = samples[(size_t) k * length + i];
            sum += s * s;
        }
        result.push_back (length > 0 ? std::sqrt (sum / (double) length) : 0.0);
    }
    return result;
}

void check (const std::string& name, uint64_t hash, const std::vector<double>& measures, double relTolerance, double absTolerance)
{
    if (printMode())
    {
        // Hashes from a build that does not compare them would be wrong for the one that does.
        ASSERT_TRUE (exactHashes()) << "print mode needs the normal optimised build without sanitizers";
        entries()[name] = { hash, measures };
        // Writes the full file after every case. Test processes running side by side would each
        // write their own map and lose the others' new entries.
        writeEntries();
        return;
    }

    const auto found = entries().find (name);
    ASSERT_NE (found, entries().end()) << name << ": no stored entry; run with MORVANTA_GOLDEN_PRINT=1";
    const auto& stored = found->second;
    ASSERT_EQ (stored.measures.size(), measures.size()) << name;
    int reported = 0;
    for (size_t i = 0; i < measures.size(); ++i)
    {
        // With the engine tests' 1e-4 and 1e-7, a stored 0.1 allows a difference of 0.0000101; the
        // absolute part keeps a stored 0 from demanding an exact match.
        const double allowed = absTolerance + relTolerance * std::abs (stored.measures[i]);
        // The && counts only measures out of tolerance, so at most six are listed for a case that
        // is wrong throughout.
        if (std::abs (measures[i] - stored.measures[i]) > allowed && reported++ < 6)
            ADD_FAILURE() << name << ": measure " << i << " is " << measures[i] << ", stored " << stored.measures[i];
    }
    if (exactHashes())
    {
        EXPECT_EQ (hash, stored.hash) << name << ": output differs from the stored render in some bit";
    }
}
} // namespace golden
