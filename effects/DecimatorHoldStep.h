#pragma once

#include "effects/DecimatorTables.h"

#include <vector>

// The decimator's band-limited hold step. generate() works it out through a
// 2^17-point minimum-phase transform, too slow for a load; the build runs it
// once and compiles the result in as points.
namespace DecimatorHoldStep
{
std::vector<double> generate();

extern const double points[DecimatorTables::stepSize];
} // namespace DecimatorHoldStep
