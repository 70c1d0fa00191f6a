#pragma once

#include "dsp/EngineTables.h"

#include <vector>

// The band-limited unit step at 1024 points per output sample. generate()
// works it out through a 2^19-point minimum-phase transform, too slow to run
// at every load; the build runs it once and compiles the result in as points.
namespace BandLimitedStep
{
std::vector<float> generate();

extern const float points[EngineTables::stepTableSize];
} // namespace BandLimitedStep
