#pragma once

// Receiver of the notes that a layer's note filter lets through.
// Keys are 0..127, velocities 0..1.
class NoteFilterOutput
{
public:
    virtual ~NoteFilterOutput() = default;

    virtual void noteOn (int key, float velocity) = 0;
    virtual void noteOff (int key, float velocity) = 0;
};
