#pragma once

#include <atomic>
#include <cstdint>

// How the audio thread tells a sleeping editor that something it shows may
// have moved (MIDI, a sounding voice, a meter, a lamp, an arpeggiator step).
// The audio thread never blocks here: it raises a flag, and only on the edge
// from a sleeping editor writes once to an event descriptor that the message
// loop watches. The editor announces its sleep before it stops ticking, so a
// signal either reaches the descriptor or is seen by the announcement.
class DisplayActivity
{
public:
    DisplayActivity();
    ~DisplayActivity();
    DisplayActivity (const DisplayActivity&) = delete;
    DisplayActivity& operator= (const DisplayActivity&) = delete;

    // Audio thread: wait-free, a system call only when it wakes the editor.
    void signal() noexcept;

    // Message thread: whether anything moved since the last call.
    bool takeMoved() noexcept { return moved.exchange (false); }
    // Message thread: the editor is about to sleep. False when something moved
    // meanwhile; the editor then stays awake.
    bool announceSleep() noexcept;
    // Message thread: the editor woke for a reason of its own, or stopped.
    void cancelSleep() noexcept { asleep.store (false); }
    // Readable after a signal woke a sleeping editor; -1 where none could be made.
    int getDescriptor() const noexcept { return descriptor; }
    // Empties the descriptor once its wake has been taken.
    void drain() noexcept;

    // The LFO lamps the editor shows (bit 2 L + lfo for layer L, from 0); a
    // change of another lamp is no news. All of them until the editor says.
    void setShownLfoLamps (uint32_t lamps) noexcept { shownLfoLamps.store (lamps); }
    uint32_t getShownLfoLamps() const noexcept { return shownLfoLamps.load(); }

private:
    std::atomic<uint32_t> shownLfoLamps { ~0u };
    std::atomic<bool> moved { false };
    std::atomic<bool> asleep { false };
    int descriptor = -1;
};
