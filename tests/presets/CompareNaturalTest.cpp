#include "presets/CompareNatural.h"
#include <gtest/gtest.h>

namespace
{
int sign (int x) { return (x > 0) - (x < 0); }

struct Comparison
{
    const char* a;
    const char* b;
    int expectedSign;
};

class CompareNaturalCases : public ::testing::TestWithParam<Comparison>
{};

TEST_P (CompareNaturalCases, GivesTheExpectedSign)
{
    const auto& c = GetParam();
    EXPECT_EQ (sign (compareNatural (c.a, c.b)), c.expectedSign) << c.a << " vs " << c.b;
}

INSTANTIATE_TEST_SUITE_P (
    Table, CompareNaturalCases,
    ::testing::Values (Comparison { "Pad 1", "Pad 2", -1 }, Comparison { "Pad 2", "Pad 10", -1 },
                       Comparison { "Pad 10", "Pad 2", 1 }, Comparison { "Pad 007", "Pad 7", 0 },
                       Comparison { "Pad 7", "Pad 007", 0 }, Comparison { "abc", "aBd", 0 }, // first difference only in case
                       Comparison { "Bass 1 hard", "Bass 1 soft", 0 }, // the rest after equal digit runs is not compared
                       Comparison { "Bass", "Bass", -1 }, // equal names answer -1 both ways
                       Comparison { "Pad", "Pad 1", -1 }, // the first name runs out
                       Comparison { "Pad 1", "Pad", 1 }, // the second name runs out
                       Comparison { "", "x", -1 }, Comparison { "x", "", 1 },
                       Comparison { "a-", "a1", -1 }, // punctuation before alphanumerics
                       Comparison { "a1", "a-", 1 }, Comparison { "a1", "ab", -1 }, // digits before letters
                       Comparison { "ab", "a1", 1 }, Comparison { "a 0", "a 00", 1 }, // only zeros: skipped zeros decide
                       Comparison { "/x/Presets/Bass.old", "/y/Bass", -1 }, // folder part and extension ignored: equal names
                       Comparison { "/x/A/Pad 9.vkprst", "/x/B/Pad 10.vkprst", -1 }));

TEST (SortNatural, OrdersNumbersByValue)
{
    juce::StringArray paths { "/r/Pad 10.vkprst", "/r/Pad 2.vkprst", "/r/Pad 1.vkprst" };
    sortNatural (paths);
    EXPECT_EQ (paths, juce::StringArray ({ "/r/Pad 1.vkprst", "/r/Pad 2.vkprst", "/r/Pad 10.vkprst" }));
}

TEST (SortNatural, ManyEqualNamesSortWithoutFaultAndByPath)
{
    // Equal names would break a sort that trusts the comparison; the exact
    // path breaks the tie, so the result does not depend on the input order.
    juce::StringArray paths;
    for (int i = 39; i >= 0; --i)
        paths.add ("/root/" + juce::String (i).paddedLeft ('0', 2) + "/Same");
    for (int i = 0; i < 40; ++i)
        paths.add ("/other/Pad " + juce::String::repeatedString ("0", i % 4) + "7");

    sortNatural (paths);
    ASSERT_EQ (paths.size(), 80);

    juce::StringArray reversed;
    for (int i = paths.size(); --i >= 0;)
        reversed.add (paths[i]);
    sortNatural (reversed);
    EXPECT_EQ (reversed, paths);

    for (int i = 1; i < paths.size(); ++i)
        EXPECT_FALSE (isNaturallyBefore (paths[i], paths[i - 1])) << i;
}
} // namespace
