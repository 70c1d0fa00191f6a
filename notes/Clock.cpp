#include "notes/Clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

Clock::Clock (const juce::String& clockName) : name (clockName) { increment = canCount() ? tempo / (sampleRate * 60.0) : 0.0; }

void Clock::setGate (double newGate)
{
    if (newGate != gate)
    {
        gate = newGate;
        dirty = true;
    }
}

void Clock::setStepsPerBeat (double newStepsPerBeat)
{
    if (newStepsPerBeat != stepsPerBeat)
    {
        stepsPerBeat = newStepsPerBeat;
        dirty = true;
    }
}

void Clock::setTempo (double newTempo)
{
    if (newTempo != tempo)
    {
        tempo = newTempo;
        dirty = true;
    }
}

void Clock::setSampleRate (double newSampleRate)
{
    if (newSampleRate != sampleRate)
    {
        sampleRate = newSampleRate;
        dirty = true;
    }
}

void Clock::setPosition (double newPosition)
{
    if (newPosition != position)
    {
        setPositionBase (newPosition);
        dirty = true;
    }
}

void Clock::setPositionBase (double newPosition)
{
    position = basePosition = newPosition;
    samplesSinceBase = 0;
}

void Clock::start (double startPosition)
{
    if (running)
        return;

    dirty = true;
    state = idle;
    running = true;
    setPositionBase (startPosition);
}

void Clock::stop()
{
    if (! running)
        return;

    dirty = true;
    setPositionBase (0.0);
    state = idle;
    running = false;
}

bool Clock::canCount() const
{
    return std::isfinite (tempo) && tempo > 0.0 && std::isfinite (sampleRate) && sampleRate > 0.0 && std::isfinite (stepsPerBeat)
           && stepsPerBeat > 0.0;
}

int32_t Clock::samplesUntil (double target, double p) const
{
    const double samples = (target - p) * samplesPerBeat();
    const double whole = std::ceil (samples - 1.0e-6);

    // Anything beyond the counter's range (or not a number at all) simply
    // never arrives; the grid is recomputed when a setter changes the inputs.
    if (! (whole < (double) std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (whole <= 0.0)
        return 0;
    return (int32_t) whole;
}

void Clock::scheduleNextEdge (double p)
{
    const double L = stepLength();
    const double t = 0.005 * L;
    const double E = std::ceil (p / L) * L; // a position on a boundary ends the step before it
    const double S = E - L;
    const double G = L * gate;
    const double H = S + G;

    if (p < 0.0)
    {
        // Wait, idle, for the first sample at or after position 0.
        state = idle;
        nextState = gateOn;
        countdown = samplesUntil (0.0, p);
        return;
    }

    switch (state)
    {
        case idle:
            nextState = gateOn;
            countdown = 0;
            break;

        case gateOn:
            nextState = gateOff;
            if (p > H)
                // Past the gate end: so close to the next step that the gate
                // stays open until that step's gate end, or close it now.
                countdown = p > E - t ? samplesUntil (G + E, p) : 0;
            else
                countdown = samplesUntil (H, p);
            break;

        default: // gateOff
            nextState = gateOn;
            if (p > H)
                countdown = samplesUntil (E, p);
            else
                // A step that began less than 0.5 % of a step ago opens at once.
                countdown = p > S + t ? samplesUntil (E, p) : 0;
            break;
    }
}

bool Clock::process()
{
    if (! running)
        return false;

    if (dirty)
    {
        if (! canCount())
        {
            // Stay dirty, so counting resumes as soon as the inputs are usable.
            edgeFlag = false;
            return false;
        }

        dirty = false;
        const double newIncrement = tempo / (sampleRate * 60.0);
        if (newIncrement != increment)
        {
            setPositionBase (position);
            increment = newIncrement;
        }
        scheduleNextEdge (position);
    }

    bool edge = false;

    if (countdown != 0)
    {
        edgeFlag = false;
    }
    else if (state == idle || state != nextState)
    {
        lastEdgePosition = position;
        firstEdge = (state == idle);
        state = nextState;
        edgeFlag = true;
        edge = true;
    }

    --countdown;
    ++samplesSinceBase;
    position = basePosition + (double) samplesSinceBase * increment;

    if (countdown < 0)
        dirty = true;

    return edge;
}

int32_t Clock::getSamplesWithoutEdge (int32_t limit) const noexcept
{
    if (! running)
        return limit;
    // A stalled clock stays as it is; any other new grid is worked out by process().
    if (dirty)
        return canCount() ? 0 : limit;
    return std::clamp (countdown, 0, limit);
}

void Clock::skipSamples (int32_t n) noexcept
{
    if (! running || n <= 0)
        return;
    edgeFlag = false;
    if (dirty)
        return;
    // The position is the base plus a count times the increment, so n samples
    // at once land exactly where n single ones do.
    countdown -= n;
    samplesSinceBase += n;
    position = basePosition + (double) samplesSinceBase * increment;
}

bool Clock::isGateOn() const { return state == gateOn; }

bool Clock::isGateOff() const { return state == gateOff; }

bool Clock::isInFirstHalfOfStep() const
{
    const double x = position * stepsPerBeat;
    const double fraction = x - std::floor (x);
    return fraction > 0.0 && fraction < 0.5;
}
