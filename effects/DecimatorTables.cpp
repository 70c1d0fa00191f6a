/*
 * Builds both decimator tables once per process and hands out one shared, read-only copy. A
 * function-local static starts the work on whichever call comes first, buildInBackground() or
 * get(), and get() then waits for the result. The static future keeps the tables alive, so callers
 * may hold the returned reference.
 */
#include "effects/DecimatorTables.h"
#include "effects/DecimatorHoldStep.h"
#include "dsp/EngineUnits.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace
{
using EngineUnits::pi;
} // namespace

const std::shared_future<std::shared_ptr<const DecimatorTables>>& DecimatorTables::building()
{
    using Tables = std::shared_ptr<const DecimatorTables>;
    static const std::shared_future<Tables> tables = [] {
        auto build = [] { return Tables (new DecimatorTables()); };
        // Without a thread to spare they are built by the first get().
        try
        {
            return std::async (std::launch::async, build).share();
        }
        catch (const std::system_error&)
        {
            return std::async (std::launch::deferred, build).share();
        }
    }();
    return tables;
}

// Blocks until the build is done, and rethrows here if it threw, for example for lack of memory.
const DecimatorTables& DecimatorTables::get() { return *building().get(); }

void DecimatorTables::buildInBackground() { building(); }

DecimatorTables::DecimatorTables()
{
    buildSinc();
    buildHoldStep();
}

void DecimatorTables::buildSinc()
{
    sincTable.resize ((size_t) sincSize);
    const int32_t centre = sincSize / 2;
    for (int32_t n = 0; n < sincSize; ++n)
    {
        // The centre entry is 0/0 in the formula, so its limit 1 is set directly; entries a
        // multiple of 16384 away from it are the zero crossings.
        const double s = n == centre ? 1.0
                                     : std::sin (pi * (n - centre) / (double) sincPointsPerCrossing) / (pi * (n - centre))
                                           * (double) sincPointsPerCrossing;
        const double w =
            0.42 - 0.5 * std::cos (2.0 * pi * n / (double) sincSize) + 0.08 * std::cos (4.0 * pi * n / (double) sincSize);
        sincTable[(size_t) n] = w * s;
    }
}

void DecimatorTables::buildHoldStep() { holdStep.assign (DecimatorHoldStep::points, DecimatorHoldStep::points + stepSize); }
