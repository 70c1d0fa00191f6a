#pragma once

#include <juce_core/juce_core.h>

// Numbers to and from text, independent of the C locale, with no undefined
// behaviour for any input.
namespace NumberText
{
// Fixed point with exactly `decimals` digits after the point (0..15): the
// magnitude times 10^decimals plus 0.5 is truncated, a "-" precedes values
// below zero. 0.125 with 2 gives "0.13", 0.5 with 9 "0.500000000".
juce::String formatFixed (double value, int decimals);

// Up to `significantDigits` significant digits, as printf "%.9g" does in the
// "C" locale: 0.5 gives "0.5", 0.1f gives "0.100000001".
juce::String formatSignificant (double value, int significantDigits);

// Reads the longest number at the start of the text: leading white space,
// optional sign, digits with an optional fraction and exponent. Text without
// a number gives 0; "nan" and "inf" are no numbers. Too large magnitudes give
// +-infinity, too small ones 0.
double readDouble (const juce::String& text);
// The same, giving noNumber for a text without a number.
double readDoubleOr (const juce::String& text, double noNumber);
float readFloat (const juce::String& text);

// atoi reading: leading white space, optional sign, decimal digits up to the
// first other character; 0 without digits; saturates at the 32-bit limits.
int readInt (const juce::String& text);

// x truncated towards zero; NaN and values beyond the int range give the
// smallest int.
int truncateToInt (double x) noexcept;
} // namespace NumberText
