#pragma once

#include "effects/ReturnStripEq.h"
#include "dsp/EngineTables.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace effecttest
{
// One effect behind a uniform face, at its most extreme settings once loaded.
struct EffectUnderTest
{
    // Writes the extreme settings, as a preset or state load would.
    std::function<void()> load;
    std::function<void (float)> setSampleRate;
    std::function<void (float*, float*, int32_t)> process;
    // Empties the effect's lines and filters, as on reselection; a no-op for
    // effects that keep no audio.
    std::function<void()> clear;
    // What the layer does before the first sound through an insert since its
    // settings changed; a no-op for the sends, which see their own silence.
    std::function<void()> settle;
    std::shared_ptr<void> owner;
};

struct EffectKind
{
    std::string name;
    // A new effect at its own settings, the extreme ones ready to load.
    std::function<EffectUnderTest (const ReturnStripEqTables&)> make;
};

// Every effect mode, each with its maximum settings.
const std::vector<EffectKind>& allEffects();

// The engine's tables, prepared for the rate (one shared copy per test run).
const EngineTables& tablesAt (double sampleRate);

// Deterministic full-scale white noise.
std::vector<float> noise (size_t length, uint32_t seed, float amplitude = 1.0f);

// Runs a stereo signal through the effect in blocks of the given size.
void render (EffectUnderTest& effect, std::vector<float>& left, std::vector<float>& right, int32_t blockSize);
} // namespace effecttest
