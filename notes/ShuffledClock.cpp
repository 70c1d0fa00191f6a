#include "notes/ShuffledClock.h"

#include <cmath>

ShuffledClock::ShuffledClock (const juce::String& clockName) : Clock (clockName) {}

void ShuffledClock::setShuffle (double newShuffle)
{
    if (newShuffle != shuffle)
    {
        shuffle = newShuffle;
        dirty = true;
    }
}

bool ShuffledClock::isGateOn() const { return state == firstOn || state == secondOn; }

bool ShuffledClock::isGateOff() const { return state == firstOff || state == secondOff; }

bool ShuffledClock::isInFirstHalfOfStep() const
{
    const double L = stepLength();
    const double P = 2.0 * L;
    const double p = position;
    const double F = std::ceil (p / P) * P;
    const double B = F - P;
    const double T = F - L + L * shuffle;

    if (p > T)
        return p - T < F - p;
    return p - B < T - p;
}

void ShuffledClock::scheduleNextEdge (double p)
{
    const double L = stepLength();
    const double t = 0.005 * L;
    const double P = 2.0 * L;
    const double F = std::ceil (p / P) * P; // end of the current pair
    const double B = F - P; // its start
    const double T = F - L + L * shuffle; // start of its second step
    const double O = B + (T - B) * gate; // gate end of the first step
    const double M = T + (F - T) * gate; // gate end of the second step
    const double N = F + (T - B) * gate; // first gate end of the next pair
    const bool near = p <= B + t; // the pair began less than 0.5 % of a step ago

    // While waiting for the start; unlike the plain grid, a negative position
    // does not reset a running pair.
    if (p < 0.0 && state == idle)
    {
        countdown = samplesUntil (0.0, p);
        nextState = firstOn;
        return;
    }

    switch (state)
    {
        case idle:
            nextState = firstOn;
            countdown = 0;
            break;

        case firstOn:
            nextState = firstOff;
            if (p > T)
                countdown = p > M ? (p > F - t ? samplesUntil (N, p) : 0) : 0;
            else
                countdown = p > O ? 0 : samplesUntil (O, p);
            break;

        case firstOff:
            nextState = secondOn;
            countdown = p > T ? 0 : samplesUntil (T, p);
            break;

        case secondOn:
            nextState = secondOff;
            if (p > T)
                countdown = p > M ? 0 : samplesUntil (M, p);
            else
                countdown = near ? 0 : samplesUntil (M, p);
            break;

        default: // secondOff
            nextState = firstOn;
            if (p > T)
                countdown = samplesUntil (F, p);
            else
                countdown = near ? 0 : samplesUntil (F, p);
            break;
    }
}
