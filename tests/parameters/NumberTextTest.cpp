/*
 * Checks how numbers become text and text becomes numbers. Formatting has a fixed-point and a
 * significant-digits form; reading takes the longest valid number at the start of the text,
 * ignores what follows, and gives 0 when there is none. Values too large for the target end in
 * infinity or at the limits of int instead of overflowing. The last test switches the C locale of
 * the whole process and has to put it back for the tests after it.
 */
#include "parameters/NumberText.h"
#include <gtest/gtest.h>
#include <clocale>
#include <cmath>
#include <limits>

TEST (NumberText, FixedPointRoundsHalfAwayFromZeroOnTheScaledValue)
{
    struct Case
    {
        double value;
        int decimals;
        const char* text;
    };
    // The value is scaled by the power of ten and then rounded with halves going away from zero:
    // 0.125 at two decimals becomes 12.5, then 13, hence 0.13. The float rows show the float's own
    // error, since 0.1f widened to double is slightly above 0.1.
    const Case cases[] = {
        { 0.5, 9, "0.500000000" },
        { 0.125, 2, "0.13" },
        { 0.0009765625, 9, "0.000976563" },
        { static_cast<double> (0.1f), 9, "0.100000001" },
        { static_cast<double> (0.99f), 9, "0.990000010" },
        { -1.0, 9, "-1.000000000" },
        { -0.5, 9, "-0.500000000" },
        { 0.0, 9, "0.000000000" },
        { 12.0, 0, "12" },
        { 2.5, 0, "3" },
        { 1.0e12, 9, "1000000000000.000000000" },
        { 123.456, 3, "123.456" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (NumberText::formatFixed (c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

TEST (NumberText, SignificantDigitsLikePrintfG)
{
    EXPECT_EQ (NumberText::formatSignificant (0.5, 9), "0.5");
    EXPECT_EQ (NumberText::formatSignificant (static_cast<double> (0.1f), 9), "0.100000001");
    EXPECT_EQ (NumberText::formatSignificant (-3.0, 9), "-3");
    // An exponent beyond the requested digits switches to scientific notation.
    EXPECT_EQ (NumberText::formatSignificant (1.0e20, 9), "1e+20");
}

TEST (NumberText, ReadsTheLeadingNumberAndNothingElse)
{
    struct Case
    {
        const char* text;
        double value;
    };
    // An exponent without digits is not part of the number, so 1e reads as 1. The words for nan
    // and infinity are not numbers here, and a zero mantissa stays 0 whatever its exponent.
    const Case cases[] = {
        { "abc", 0.0 },      { "", 0.0 },    { " 0.25xyz", 0.25 }, { "7", 7.0 },         { "-0.5", -0.5 },  { "+2", 2.0 },
        { "\t 1e2", 100.0 }, { "1e", 1.0 },  { "2.5e-1x", 0.25 },  { ".5", 0.5 },        { "5.", 5.0 },     { ".", 0.0 },
        { "-", 0.0 },        { "nan", 0.0 }, { "inf", 0.0 },       { "-infinity", 0.0 }, { "1e-400", 0.0 }, { "0.0000e999", 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (NumberText::readDouble (c.text), c.value) << c.text;

    EXPECT_EQ (NumberText::readDouble ("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ (NumberText::readDouble ("-1e400"), -std::numeric_limits<double>::infinity());
    // 1e300 fits a double but not a float, so the infinity arises only in the narrower type.
    EXPECT_EQ (NumberText::readFloat ("1e300"), std::numeric_limits<float>::infinity());
    EXPECT_EQ (NumberText::readFloat ("-1e300"), -std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ (NumberText::readFloat ("0.1"), 0.1f);
}

TEST (NumberText, IntegersReadLikeAtoiAndSaturate)
{
    struct Case
    {
        const char* text;
        int value;
    };
    // A sign must touch its digits, so "- 7" gives 0. One step past the largest int already
    // saturates.
    const Case cases[] = {
        { "2.7", 2 },
        { "-5", -5 },
        { "  42abc", 42 },
        { "abc", 0 },
        { "", 0 },
        { "+7", 7 },
        { "- 7", 0 },
        { "2147483647", 2147483647 },
        { "2147483648", std::numeric_limits<int>::max() },
        { "99999999999999999999999", std::numeric_limits<int>::max() },
        { "-2147483648", std::numeric_limits<int>::min() },
        { "-99999999999999999999999", std::numeric_limits<int>::min() },
    };

    for (const auto& c : cases)
        EXPECT_EQ (NumberText::readInt (c.text), c.value) << c.text;
}

TEST (NumberText, TruncationNeverLeavesTheIntRange)
{
    EXPECT_EQ (NumberText::truncateToInt (2.9), 2);
    EXPECT_EQ (NumberText::truncateToInt (-2.9), -2);
    EXPECT_EQ (NumberText::truncateToInt (2147483647.0), 2147483647);
    // The fraction is cut first, which leaves exactly the smallest int, still in range.
    EXPECT_EQ (NumberText::truncateToInt (-2147483648.9), std::numeric_limits<int>::min());
    EXPECT_EQ (NumberText::truncateToInt (std::nan ("")), std::numeric_limits<int>::min());
    // Unlike readInt, which saturates upwards, a positive value out of range also gives the
    // smallest int, the same answer as for NaN.
    EXPECT_EQ (NumberText::truncateToInt (1.0e30), std::numeric_limits<int>::min());
    EXPECT_EQ (NumberText::truncateToInt (-1.0e30), std::numeric_limits<int>::min());
}

TEST (NumberText, IgnoresTheCLocale)
{
    // A locale with a decimal comma must change nothing; skip where none is installed.
    const char* previous = std::setlocale (LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string that the pointer
    // refers to.
    const std::string saved = previous != nullptr ? previous : "C";

    // A failed setlocale returns null and changes nothing, so the skip leaves the locale as it
    // was.
    if (std::setlocale (LC_NUMERIC, "de_DE.UTF-8") == nullptr && std::setlocale (LC_NUMERIC, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";

    // These checks are not fatal, so the locale is restored below even when one of them fails.
    EXPECT_EQ (NumberText::formatFixed (0.5, 9), "0.500000000");
    EXPECT_EQ (NumberText::formatSignificant (0.5, 9), "0.5");
    EXPECT_EQ (NumberText::readDouble ("0.25"), 0.25);
    std::setlocale (LC_NUMERIC, saved.c_str());
}
