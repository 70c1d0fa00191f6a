#pragma once

#include "dsp/EngineTables.h"

#include <cstddef>
#include <span>
#include <vector>

// The engine's tables that do not depend on the rate, one after another.
// generate() works them out; the build runs it once and compiles the result
// in as points, which the plug-in reads in place: nothing is computed at load
// and no page of them is touched before a voice reads it.
namespace FixedEngineTables
{
enum Table
{
    pitch,
    finePitch,
    softKnee,
    exponential,
    cubic,
    tanh,
    decibel,
    attenuation,
    eqGain,
    eqInverseGain,
    curveC44k,
    deepAttenuation,
    step,
    stepByPhase,
    stepDcTerm,
    tableCount
};

inline constexpr size_t sizes[tableCount] = { EngineTables::pitchSize,
                                              EngineTables::finePitchSize,
                                              EngineTables::curveSize,
                                              EngineTables::curveSize,
                                              EngineTables::curveSize,
                                              EngineTables::curveSize,
                                              EngineTables::curveSize,
                                              EngineTables::curveSize,
                                              EngineTables::curveSize,
                                              EngineTables::curveSize,
                                              EngineTables::curveSize,
                                              EngineTables::curveSize,
                                              EngineTables::stepTableSize,
                                              (size_t) EngineTables::stepPointsPerSample* EngineTables::stepReadingsPerPhase,
                                              1 };

constexpr size_t offset (Table table)
{
    size_t at = 0;
    for (int t = 0; t < table; ++t)
        at += sizes[t];
    return at;
}

inline constexpr size_t totalSize = offset (tableCount);

// Every table from the band-limited unit step (stepTableSize points).
std::vector<float> generate (const float* bandLimitedStep);

extern const float points[totalSize];

inline std::span<const float> get (Table table) { return { points + offset (table), sizes[table] }; }
} // namespace FixedEngineTables
