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
    bool isEmpty() const noexcept { return count == 0; }
    // Calls f (note) for each kept note of a layer that stillHeld (layer) lets
    // go, in the order they came, and keeps the others in theirs. f must not
    // add a note of a layer still held.
    template <typename StillHeld, typename Function>
    void release (StillHeld&& stillHeld, Function&& f)
    {
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i)
        {
            if (stillHeld (notes[i].layer))
                notes[kept++] = notes[i];
            else
                f (notes[i]);
        }
        count = kept;
    }
    void clear() noexcept { count = 0; }

private:
    std::array<Note, 512> notes {};
    size_t count = 0;
};
