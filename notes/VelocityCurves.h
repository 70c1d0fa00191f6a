#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// The seven velocity response curves of a layer, as 128-entry tables, and the
// one in use. Curves 0..2 are convex (louder at low velocities), 3 is linear,
// 4..6 are concave.
class VelocityCurves
{
public:
    static constexpr int numCurves = 7;
    static constexpr int numEntries = 128;
    static constexpr int linearCurve = 3;

    VelocityCurves();

    // Clamped to 0..6; safe from any thread.
    void setCurve (int index);
    int getCurve() const noexcept { return selectedCurve.load(); }

    // Maps a velocity (0..1) through the selected curve. Velocities arrive as
    // byte / 127, so a value within float rounding of a byte maps to that
    // byte's entry; anything else takes the entry below it.
    float apply (float velocity) const;

    static int entryIndexFor (float velocity);
    float getEntry (int curve, int entry) const;

private:
    std::array<std::array<float, numEntries>, numCurves> curves {};
    std::atomic<int32_t> selectedCurve { linearCurve };
};
