#pragma once

#include <array>
#include <cstddef>

// Notes that arrive while the sound fades out before a reset, kept in their
// order to start (and stop) on the new sound once the reset has landed. A
// fixed store on the audio thread: past its size, further notes are dropped.
class HeldNotes
{
public:
    struct Note
    {
        int layer = 0, key = 0;
        float velocity = 0.0f;
        bool isOn = false;
    };

    void add (const Note& note) noexcept
    {
        if (count < notes.size())
            notes[count++] = note;
    }
    // Calls f (note) for each kept note in the order they came, then forgets them.
    template <typename Function>
    void release (Function&& f)
    {
        const size_t n = count;
        count = 0;
        for (size_t i = 0; i < n; ++i)
            f (notes[i]);
    }
    void clear() noexcept { count = 0; }

private:
    std::array<Note, 512> notes {};
    size_t count = 0;
};
