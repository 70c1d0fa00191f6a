#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

// Float storage of a delay line that costs nothing until it sounds. Fresh
// memory from calloc is zero already (large blocks come untouched from the
// kernel), and emptying a line that nothing was written to since it was last
// zero is skipped, so loading and preparing an instance fills no pages.
// Writing goes through the non-const accessors, which mark the line as used.
class DelayLineBuffer
{
public:
    // A fresh line of count zeros; the old one is released.
    void allocate (size_t count)
    {
        values.reset();
        values.reset (static_cast<float*> (std::calloc (count, sizeof (float))));
        if (values == nullptr && count > 0)
            throw std::bad_alloc();
        length = count;
        written = false;
    }

    void zero() noexcept
    {
        if (written && length > 0)
            std::memset (values.get(), 0, length * sizeof (float));
        written = false;
    }

    float* data() noexcept { written = true; return values.get(); }
    const float* data() const noexcept { return values.get(); }
    float& operator[] (size_t i) noexcept { written = true; return values[i]; }
    float operator[] (size_t i) const noexcept { return values[i]; }
    size_t size() const noexcept { return length; }

private:
    struct Free
    {
        void operator() (float* p) const noexcept { std::free (p); }
    };
    std::unique_ptr<float[], Free> values;
    size_t length = 0;
    bool written = false;
};
