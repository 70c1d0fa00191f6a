/*
 * Parses a small XML element and checks the look-up helpers on it: tag, attribute and child names
 * match in any case, while attribute values come back as written. A missing attribute gives the
 * caller's fallback, a missing child gives null, and a null element has no tag name. Boolean text
 * is checked through both the attribute reader and the plain text test, which must agree.
 */
#include "parameters/XmlHelpers.h"
#include <gtest/gtest.h>

TEST (XmlHelpers, NamesMatchWithoutCaseValuesStayAsWritten)
{
    auto e = juce::XmlDocument::parse (R"(<Root NAME="Mixed Case" Index="12" Min="-0.5"><Param/><param x="1"/></Root>)");
    ASSERT_NE (e, nullptr);

    EXPECT_TRUE (XmlHelpers::hasTagName (*e, "root"));
    EXPECT_TRUE (XmlHelpers::hasTagName (e.get(), "ROOT"));
    EXPECT_FALSE (XmlHelpers::hasTagName (*e, "roots"));
    EXPECT_FALSE (XmlHelpers::hasTagName (nullptr, "root"));

    EXPECT_EQ (XmlHelpers::getAttribute (*e, "name"), "Mixed Case");
    EXPECT_EQ (XmlHelpers::getAttribute (*e, "missing", "fallback"), "fallback");
    EXPECT_TRUE (XmlHelpers::hasAttribute (*e, "index"));
    EXPECT_FALSE (XmlHelpers::hasAttribute (*e, "value"));
    EXPECT_EQ (XmlHelpers::getIntAttribute (*e, "INDEX", -1), 12);
    EXPECT_EQ (XmlHelpers::getIntAttribute (*e, "value", -1), -1);
    EXPECT_DOUBLE_EQ (XmlHelpers::getDoubleAttribute (*e, "min", 9.0), -0.5);

    auto* child = XmlHelpers::getChildByName (*e, "PARAM");
    ASSERT_NE (child, nullptr);
    EXPECT_EQ (child->getTagName(), "Param"); // the first match
    EXPECT_EQ (XmlHelpers::getChildByName (*e, "other"), nullptr);
}

TEST (XmlHelpers, BooleanAttributesReadTrueFromTheirFirstLetter)
{
    struct Case
    {
        const char* text;
        bool value;
    };
    // After leading white space the first character decides: "10" reads as true from its 1, while
    // "on" and "-1" read as false.
    const Case cases[] = {
        { "1", true },      { "true", true },   { "True", true }, { "yes", true }, { "Y", true },
        { "  true", true }, { "\ttrue", true }, { "t", true },    { "10", true },  { "on", false },
        { "0", false },     { "false", false }, { "", false },    { "no", false }, { "-1", false },
    };

    for (const auto& c : cases)
    {
        juce::XmlElement e ("x");
        e.setAttribute ("Auto", c.text);
        // The fallback is the opposite of the expected value, so a helper that missed "Auto" and
        // returned the fallback would fail every case.
        EXPECT_EQ (XmlHelpers::getBoolAttribute (e, "auto", ! c.value), c.value) << '"' << c.text << '"';
        EXPECT_EQ (XmlHelpers::isTrueText (c.text), c.value) << '"' << c.text << '"';
    }

    juce::XmlElement none ("x");
    EXPECT_TRUE (XmlHelpers::getBoolAttribute (none, "auto", true));
    EXPECT_FALSE (XmlHelpers::getBoolAttribute (none, "auto"));
}
