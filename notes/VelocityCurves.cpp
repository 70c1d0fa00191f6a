/*
 * Builds seven 128-entry velocity tables once, in the constructor, then answers lookups from them.
 * A velocity passes through entryIndexFor to an entry number, and apply reads that entry in the
 * selected curve's table. After construction only the atomic selection changes.
 */
#include "notes/VelocityCurves.h"

#include <algorithm>
#include <cmath>

namespace
{
double integerPower (double x, int n)
{
    double result = 1.0;
    for (int i = 0; i < n; ++i)
        result *= x;
    return result;
}

float toEntry (double value)
{
    // std::clamp would hand NaN through, as its comparisons with NaN are false.
    if (std::isnan (value))
        return 0.0f;
    return (float) std::clamp (value, 0.0, 1.0);
}
} // namespace

VelocityCurves::VelocityCurves()
{
    for (int i = 0; i < numEntries; ++i)
    {
        const double a = i * (1.0 / 127.0);
        const double b = 1.0 - a;
        const auto e = (size_t) i;

        // In each formula the weights add up to 1, so the curves all run from 0 to 1. Curves 0, 1
        // and 2 are 6, 5 and 4 turned about the midpoint.
        curves[0][e] = toEntry (1.0 - (0.8 * integerPower (b, 12) + 0.2 * b));
        curves[1][e] = toEntry (1.0 - (0.6 * integerPower (b, 5) + 0.4 * b));
        curves[2][e] = toEntry (1.0 - (0.3 * integerPower (b, 3) + 0.7 * b));
        curves[3][e] = toEntry (a);
        curves[4][e] = toEntry (0.3 * integerPower (a, 3) + 0.7 * a);
        curves[5][e] = toEntry (0.6 * integerPower (a, 5) + 0.4 * a);
        curves[6][e] = toEntry (0.8 * integerPower (a, 12) + 0.2 * a);
    }
}

void VelocityCurves::setCurve (int index) { selectedCurve.exchange (std::clamp (index, 0, numCurves - 1)); }

int VelocityCurves::entryIndexFor (float velocity)
{
    // Written as a negation so that NaN takes entry 0 too.
    if (! (velocity > 0.0f))
        return 0;

    // For example, 0.5 gives 63.5, too far from 64, and takes entry 63.
    const double scaled = (double) velocity * 127.0;
    const double nearestByte = std::round (scaled);

    // byte / 127 stored as a float comes back within about 1e-5 of the byte.
    const double index = std::abs (scaled - nearestByte) < 1.0e-4 ? nearestByte : std::floor (scaled);
    return (int) std::clamp (index, 0.0, (double) (numEntries - 1));
}

float VelocityCurves::apply (float velocity) const
{
    const int curve = std::clamp ((int) selectedCurve.load(), 0, numCurves - 1);
    return curves[(size_t) curve][(size_t) entryIndexFor (velocity)];
}

float VelocityCurves::getEntry (int curve, int entry) const
{
    curve = std::clamp (curve, 0, numCurves - 1);
    entry = std::clamp (entry, 0, numEntries - 1);
    return curves[(size_t) curve][(size_t) entry];
}
