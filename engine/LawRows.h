#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

// A law table's rows found by their id in one step, so that a burst of
// parameter changes finds its rows without a walk through the table each: the
// row of each id from the lowest to the highest, worked out when the code is
// built. The table's rows have an id each, and no id has two rows.
template <const auto& table>
class LawRows
{
    static constexpr int32_t first = [] {
        int32_t lowest = table[0].id;
        for (const auto& row : table)
            lowest = std::min (lowest, row.id);
        return lowest;
    }();
    static constexpr int32_t end = [] {
        int32_t top = first;
        for (const auto& row : table)
            top = std::max (top, row.id + 1);
        return top;
    }();
    static constexpr auto rowOfId = [] {
        std::array<int16_t, (size_t) (end - first)> rows {};
        rows.fill (-1);
        for (size_t r = 0; r < std::size (table); ++r)
            rows[(size_t) (table[r].id - first)] = (int16_t) r;
        return rows;
    }();
    static_assert (std::size (table) < 32768, "a row is numbered in 16 bits");
    static_assert (
        [] {
            for (size_t r = 0; r < std::size (table); ++r)
                if (rowOfId[(size_t) (table[r].id - first)] != (int16_t) r)
                    return false;
            return true;
        }(),
        "no id has two rows");

public:
    // The row of an id, or nullptr.
    static auto find (int32_t id) noexcept -> decltype (&table[0])
    {
        if (id < first || id >= end || rowOfId[(size_t) (id - first)] < 0)
            return nullptr;
        return &table[(size_t) rowOfId[(size_t) (id - first)]];
    }
};
