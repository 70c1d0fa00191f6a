/*
 * Tests indices against an inclusive range; a parameter is judged by its index, and null lies in
 * no range.
 */
#include "parameters/ParameterPadlockRange.h"
#include "parameters/Parameter.h"

bool ParameterPadlockRange::contains (int index) const { return first <= index && index <= last; }

bool ParameterPadlockRange::contains (const Parameter* parameter) const
{
    return parameter != nullptr && contains (parameter->getIndex());
}

void ParameterPadlockRange::setRange (int newFirst, int newLast) noexcept
{
    first = newFirst;
    last = newLast;
}
