/*
 * Formats doubles as text and reads numbers from the start of a text. Formatting deals with nan
 * and the infinities first, then rounds by integer arithmetic or leaves the digits to
 * std::to_chars. Reading walks the text by hand, gathers the part that forms a number as ASCII and
 * passes it to std::from_chars; the float reader narrows the double result. Integers are
 * accumulated directly, with saturation.
 */
#include "parameters/NumberText.h"
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace
{
bool isBlank (juce::juce_wchar c) noexcept { return juce::CharacterFunctions::isWhitespace (c); }

bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

juce::String fromAscii (const char* begin, const char* end)
{
    return juce::String (juce::CharPointer_ASCII (begin), static_cast<size_t> (end - begin));
}

// nan and the infinities read the same in every format.
std::optional<juce::String> nonFiniteText (double value)
{
    if (std::isnan (value))
        return juce::String ("nan");

    if (std::isinf (value))
        return juce::String (value < 0 ? "-inf" : "inf");

    return std::nullopt;
}

// Steps over an optional '+' or '-' and says whether it was a minus.
bool readSign (juce::String::CharPointerType& p) noexcept
{
    if (*p != '-' && *p != '+')
        return false;

    const bool negative = *p == '-';
    ++p;
    return negative;
}
} // namespace

namespace NumberText
{
juce::String formatFixed (double value, int decimals)
{
    decimals = juce::jlimit (0, 15, decimals);

    if (auto text = nonFiniteText (value))
        return *text;

    // Rounding the magnitude sends halves away from zero for both signs: -0.125 with 2 decimals
    // becomes "-0.13".
    const double magnitude = std::abs (value);
    const double scale = std::pow (10.0, decimals);
    const double scaled = magnitude * scale + 0.5;
    std::string digits;

    // The limit lies below 2^63, so the cast to 64 bits cannot overflow.
    if (scaled < 9.0e18)
    {
        digits = std::to_string (static_cast<std::uint64_t> (scaled));

        // Pads to decimals + 1 digits so that one stands before the point: 0.05 with 2 decimals
        // gives "5", then "005", then "0.05".
        if ((int) digits.size() <= decimals)
            digits.insert (0, static_cast<size_t> (decimals + 1) - digits.size(), '0');

        if (decimals > 0)
            digits.insert (digits.size() - static_cast<size_t> (decimals), 1, '.');
    }
    else
    {
        // Beyond 64 bits the scaled value has no fraction left to round.
        char buffer[400];
        // The largest double has 309 digits before the point; with the point and 15 decimals that
        // fits the buffer.
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), magnitude, std::chars_format::fixed, decimals);
        digits.assign (buffer, result.ptr);
    }

    // The sign follows the value, not the rounded digits: -0.001 with 2 decimals gives "-0.00",
    // while negative zero gets no sign.
    if (value < 0)
        digits.insert (0, 1, '-');

    return juce::String (digits);
}

juce::String formatSignificant (double value, int significantDigits)
{
    significantDigits = juce::jlimit (1, 17, significantDigits);

    if (auto text = nonFiniteText (value))
        return *text;

    char buffer[64];
    // std::to_chars writes no terminating zero, so the returned end pointer sets the length.
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, significantDigits);
    return fromAscii (buffer, result.ptr);
}

double readDouble (const juce::String& text) { return readDoubleOr (text, 0.0); }

double readDoubleOr (const juce::String& text, double noNumber)
{
    auto p = text.getCharPointer();

    while (isBlank (*p))
        ++p;

    const bool negative = readSign (p);

    // Collect the longest "digits[.digits][e[sign]digits]" prefix as ASCII.
    std::string number;
    int integerDigits = 0; // significant digits before the point
    bool anyMantissaDigit = false;

    while (isDigit (*p))
    {
        // Leading zeros do not count: "007" has one significant digit. The count serves the range
        // decision further down.
        if (integerDigits > 0 || *p != '0')
            ++integerDigits;
        number += static_cast<char> (*p);
        anyMantissaDigit = true;
        ++p;
    }

    bool nonZeroFraction = false;
    int leadingFractionZeros = 0;

    if (*p == '.')
    {
        auto afterPoint = p + 1;

        // A point needs a digit on at least one side: ".5" and "5." are numbers, a lone "." is
        // not.
        if (isDigit (*afterPoint) || anyMantissaDigit)
        {
            number += '.';
            p = afterPoint;

            while (isDigit (*p))
            {
                // Zeros count as leading until the first other digit: "0.0012" has two.
                if (*p != '0')
                    nonZeroFraction = true;
                else if (! nonZeroFraction)
                    ++leadingFractionZeros;

                number += static_cast<char> (*p);
                anyMantissaDigit = true;
                ++p;
            }
        }
    }

    if (! anyMantissaDigit)
        return noNumber;

    long long exponent = 0;

    if (*p == 'e' || *p == 'E')
    {
        auto q = p + 1;
        const bool negativeExponent = readSign (q);

        // The exponent is taken only when a digit follows, so "2e" and "2em" both read as 2.
        if (isDigit (*q))
        {
            number += 'e';

            if (negativeExponent)
                number += '-';

            while (isDigit (*q))
            {
                number += static_cast<char> (*q);

                // Stops the growth at 9999999 at the latest, so a long run of digits cannot
                // overflow the counter.
                if (exponent < 1000000)
                    exponent = exponent * 10 + (*q - '0');

                ++q;
            }

            if (negativeExponent)
                exponent = -exponent;
        }
    }

    double result = 0.0;
    // std::from_chars accepts no leading plus, which is one reason the sign was taken off before.
    const auto parsed = std::from_chars (number.data(), number.data() + number.size(), result, std::chars_format::general);

    // This error covers too large and too small numbers alike and leaves result unset. "1e400" has
    // the magnitude 1 + 400, above 0, and becomes infinity; "0.001e-400" has -400 - 2 and becomes
    // 0.
    if (parsed.ec == std::errc::result_out_of_range)
    {
        // Decide between overflow and underflow from the decimal magnitude.
        const long long magnitude = integerDigits > 0 ? integerDigits + exponent : exponent - leadingFractionZeros;
        // A mantissa of zeros stays 0 whatever its exponent.
        const bool isZero = integerDigits == 0 && ! nonZeroFraction;
        result = (! isZero && magnitude > 0) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    else if (parsed.ec != std::errc())
    {
        result = 0.0;
    }

    return negative ? -result : result;
}

float readFloat (const juce::String& text)
{
    const double d = readDouble (text);

    // Converting a double beyond the float range is undefined in C++, so such values become
    // infinite before the cast.
    if (d > static_cast<double> (std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::infinity();

    if (d < -static_cast<double> (std::numeric_limits<float>::max()))
        return -std::numeric_limits<float>::infinity();

    return static_cast<float> (d);
}

int readInt (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (isBlank (*p))
        ++p;

    const bool negative = readSign (p);

    // Accumulate the magnitude, stopping the growth once it passes the limit.
    constexpr long long limit = static_cast<long long> (std::numeric_limits<int>::max()) + 1;
    long long magnitude = 0;

    while (isDigit (*p))
    {
        // One step past the limit reaches at most 2147483648 * 10 + 9, which fits in 64 bits; the
        // digits after that are stepped over.
        if (magnitude <= limit)
            magnitude = magnitude * 10 + (*p - '0');
        ++p;
    }

    // The limit is 2^31, so "-2147483648" takes the saturating branch too, with the same result,
    // and the cast sees smaller magnitudes.
    if (negative)
        return magnitude >= limit ? std::numeric_limits<int>::min() : static_cast<int> (-magnitude);

    return magnitude >= limit ? std::numeric_limits<int>::max() : static_cast<int> (magnitude);
}

int truncateToInt (double x) noexcept
{
    // Every int is exactly representable as a double, so these bounds are exact.
    if (std::isnan (x) || x >= 2147483648.0 || x <= -2147483649.0)
        return std::numeric_limits<int>::min();

    // The bounds leave room for a fraction: -2147483648.5 passes them and truncates to the
    // smallest int.
    return static_cast<int> (x);
}
} // namespace NumberText
