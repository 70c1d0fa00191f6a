#pragma once

#include <cstdint>

// One cycle of a sine raised to 0..1, (sin(2 pi i / 32768) + 1) / 2, shared
// read-only by the effects' LFOs.
class LfoSineTable
{
public:
    static constexpr int32_t size = 32768;
    // Table index per radian: 32767 / 2 pi.
    static constexpr float indexPerRadian = 5215.03f;

    static const float* get();

    // The table value at a phase in radians, the index clamped to the table.
    static float at (const float* table, float phase) noexcept
    {
        auto i = (int32_t) (phase * indexPerRadian);
        i = i < 0 ? 0 : (i > size - 1 ? size - 1 : i);
        return table[i];
    }
};
