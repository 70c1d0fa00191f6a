#pragma once

#include "notes/Clock.h"

// The arpeggiator's step clock: it works on pairs of steps and delays the
// second step of every pair by a fraction of a step (the shuffle), so the first
// step of a pair lasts (1 + shuffle) steps and the second (1 - shuffle).
class ShuffledClock : public Clock
{
public:
    // States of a pair: the first step's gate on and off, then the second's.
    enum PairState : int32_t
    {
        firstOn = 0,
        firstOff = 1,
        secondOn = 2,
        secondOff = 3
    };

    explicit ShuffledClock (const juce::String& clockName = {});

    void setShuffle (double newShuffle);
    double getShuffle() const noexcept { return shuffle; }

    bool isGateOn() const override;
    bool isGateOff() const override;
    bool isInFirstHalfOfStep() const override;

protected:
    void scheduleNextEdge (double p) override;

private:
    double shuffle = 0.0;
};
