#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// A small ordered list of ints with a fixed capacity, for the layer's held keys
// and the voices of its latest note. It lives inside the layer, so note
// handling on the audio thread never allocates. An append to a full list is
// dropped; the layer keeps its lists within bounds (one entry per key, one per
// voice).
template <int Capacity>
class NoteList
{
public:
    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    void clear() noexcept { count = 0; }
    int32_t operator[] (int index) const noexcept { return items[(size_t) index]; }
    int32_t getLast() const noexcept { return count > 0 ? items[(size_t) (count - 1)] : -1; }

    bool add (int32_t value) noexcept
    {
        if (count >= Capacity)
            return false;
        items[(size_t) count++] = value;
        return true;
    }

    int indexOf (int32_t value) const noexcept
    {
        for (int i = 0; i < count; ++i)
            if (items[(size_t) i] == value)
                return i;
        return -1;
    }

    bool contains (int32_t value) const noexcept { return indexOf (value) >= 0; }

    void removeAt (int index) noexcept
    {
        if (index < 0 || index >= count)
            return;
        for (int i = index; i + 1 < count; ++i)
            items[(size_t) i] = items[(size_t) i + 1];
        --count;
    }

    // Removes the first occurrence; false when the value is not listed.
    bool removeFirst (int32_t value) noexcept
    {
        const int index = indexOf (value);
        removeAt (index);
        return index >= 0;
    }

private:
    std::array<int32_t, static_cast<size_t> (Capacity)> items {};
    int count = 0;
};
