/*
 * Gives the padlock its set of parameters as two plain bounds, which setRange replaces without
 * telling listeners.
 */
#pragma once

#include "parameters/ParameterPadlock.h"

// A padlock over the inclusive index range first..last.
class ParameterPadlockRange : public ParameterPadlock
{
public:
    ParameterPadlockRange() = default;

    bool contains (int index) const override;
    bool contains (const Parameter* parameter) const override;

    void setRange (int newFirst, int newLast) noexcept;
    int getFirst() const noexcept { return first; }
    int getLast() const noexcept { return last; }

private:
    int first = 0;
    // With last below first, a new padlock contains no index.
    int last = -1;
};
