// Conversions, clamping and text forms of the nine parameter types.
#include "parameters/AnswerParameter.h"
#include "parameters/BoolParameter.h"
#include "parameters/EnumParameter.h"
#include "parameters/FloatParameter.h"
#include "parameters/IntParameter.h"
#include "parameters/LogicParameter.h"
#include "parameters/NoteParameter.h"
#include "parameters/StateParameter.h"
#include "parameters/StringParameter.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
// NaN compares unequal to everything, itself included, so the tests feed it in and then compare
// the result with an ordinary number.
const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// Fills the list through setItems, so enum tests built here also run the splitting and range
// update. The caller owns the result, and the clone test moves it into a list of Parameter
// pointers.
std::unique_ptr<EnumParameter> makeEnum (const juce::String& items)
{
    auto e = std::make_unique<EnumParameter> (1, "E");
    e->setItems (items);
    return e;
}
} // namespace

// One object takes the whole series of inputs, so each check sees what the latest call made of the
// value left by the one before.
TEST (FloatParameter, ClampsEveryInputAndNeverHoldsNaN)
{
    FloatParameter p (0, "F", 0.0f, 1.0f, 0.5f);

    struct Case
    {
        const char* text;
        float value;
    };
    // Text is read as a leading number: " 0.25xyz" skips the space and stops at the x, and "abc"
    // has no digits and counts as 0. "1e999" is too large for a float and still has to land on the
    // maximum, 1.
    const Case texts[] = { { "abc", 0.0f }, { " 0.25xyz", 0.25f }, { "7", 1.0f },      { "-3", 0.0f },
                           { "nan", 0.0f }, { "1e999", 1.0f },     { "-1e999", 0.0f }, { "0.75", 0.75f } };

    for (const auto& c : texts)
    {
        p.setTextValue (c.text, false);
        EXPECT_EQ (p.getFloatValue(), c.value) << c.text;
    }

    // NaN needs a check of its own, because comparisons with it are false and a plain lower/upper
    // clamp would let it through. It becomes the minimum; the value before this call was 0.75.
    p.setFloatValue (notANumber, false);
    EXPECT_EQ (p.getFloatValue(), 0.0f);
    p.setFloatValue (inf, false);
    EXPECT_EQ (p.getFloatValue(), 1.0f);
    p.setFloatValue (-inf, false);
    EXPECT_EQ (p.getFloatValue(), 0.0f);
    p.setNormalisedValue (notANumber, false);
    EXPECT_EQ (p.getFloatValue(), 0.0f);
    p.setNormalisedValue (2.0f, false);
    EXPECT_EQ (p.getFloatValue(), 1.0f);
    p.setIntValue (5, false);
    EXPECT_EQ (p.getFloatValue(), 1.0f);
    p.setBoolValue (false, false);
    EXPECT_EQ (p.getFloatValue(), 0.0f);

    // The default given to the constructor obeys the same rules as the setters: NaN becomes the
    // minimum and 3.0 is cut to 1.0.
    EXPECT_EQ (FloatParameter (0, "F", 0.0f, 1.0f, notANumber).getFloatValue(), 0.0f);
    EXPECT_EQ (FloatParameter (0, "F", 0.0f, 1.0f, 3.0f).getFloatValue(), 1.0f);
}

TEST (FloatParameter, ConversionsOverASignedRange)
{
    // With a minimum of -1, plain and normalised values differ, so a mix-up of the two shows. The
    // default 0 lies at (0 + 1) / 2 = 0.5.
    FloatParameter p (0, "Bend", -1.0f, 1.0f, 0.0f);
    EXPECT_EQ (p.getTextValue(), "0.000000000");
    EXPECT_FLOAT_EQ (p.getNormalisedValue(), 0.5f);
    EXPECT_TRUE (p.getBoolValue()); // the midpoint is true

    p.setTextValue ("-0.5", false);
    EXPECT_EQ (p.getFloatValue(), -0.5f);
    EXPECT_EQ (p.getTextValue(), "-0.500000000");
    // (-0.5 + 1) / 2 = 0.25, which is below the midpoint. The bool is therefore false although the
    // value is not zero.
    EXPECT_FLOAT_EQ (p.getNormalisedValue(), 0.25f);
    EXPECT_FALSE (p.getBoolValue());
    EXPECT_EQ (p.getIntValue(), 0); // truncated towards zero

    // The way back is minimum plus share of the width: -1 + 0.75 * 2 = 0.5.
    p.setNormalisedValue (0.75f, false);
    EXPECT_FLOAT_EQ (p.getFloatValue(), 0.5f);
    p.setBoolValue (true, false);
    EXPECT_EQ (p.getFloatValue(), 1.0f);
    EXPECT_EQ (p.getIntValue(), 1);

    FloatParameter q (0, "Q", 0.0f, 1.0f, 0.1f);
    // The text has nine decimals and shows the float that is really stored. The float nearest to
    // 0.1 is about 0.1000000015, hence the trailing 1.
    EXPECT_EQ (q.getTextValue(), "0.100000001");
    q.setFloatValue (0.99f, false);
    EXPECT_EQ (q.getTextValue(), "0.990000010");
}

TEST (IntParameter, ConversionsAndClamping)
{
    // The minimum is 1, not 0, so a result of 1 shows clamping to the range and not just a failed
    // conversion to zero.
    IntParameter p (0, "Voices", 1, 32, 1);

    p.setTextValue ("2.7", false);
    EXPECT_EQ (p.getIntValue(), 2);
    p.setTextValue ("-5", false);
    EXPECT_EQ (p.getIntValue(), 1);
    // This number does not fit an int, yet as text it must end at the maximum. The float setter
    // below treats its oversized input differently and gives the minimum.
    p.setTextValue ("99999999999", false);
    EXPECT_EQ (p.getIntValue(), 32);
    // 1 + 0.5 * 31 = 16.5, which rounds to 17. Normalised values are rounded, while text and
    // floats are cut: "2.7" gives 2 and 7.9 gives 7.
    p.setNormalisedValue (0.5f, false);
    EXPECT_EQ (p.getIntValue(), 17);
    p.setNormalisedValue (notANumber, false);
    EXPECT_EQ (p.getIntValue(), 1);
    p.setNormalisedValue (1.5f, false);
    EXPECT_EQ (p.getIntValue(), 32);
    p.setFloatValue (7.9f, false);
    EXPECT_EQ (p.getIntValue(), 7);
    p.setFloatValue (notANumber, false);
    EXPECT_EQ (p.getIntValue(), 1);
    // C++ leaves the conversion of a float outside the int range undefined, so the range has to be
    // tested before the cast, not after it.
    p.setFloatValue (3.0e9f, false);
    EXPECT_EQ (p.getIntValue(), 1); // beyond int: the minimum
    p.setFloatValue (-3.0e9f, false);
    EXPECT_EQ (p.getIntValue(), 1);
    p.setBoolValue (true, false);
    EXPECT_EQ (p.getIntValue(), 32);
    EXPECT_TRUE (p.getBoolValue());
    EXPECT_FLOAT_EQ (p.getNormalisedValue(), 1.0f);
    // False stores the minimum, which is 1 here. It still reads back as false, because the bool
    // comes from the position in the range and not from the number being non-zero.
    p.setBoolValue (false, false);
    EXPECT_FALSE (p.getBoolValue());
    EXPECT_EQ (p.getTextValue(), "1");

    IntParameter t (0, "Transpose", -24, 24, 0);
    t.setIntValue (-30, false);
    EXPECT_EQ (t.getTextValue(), "-24");
    EXPECT_FLOAT_EQ (t.getNormalisedValue(), 0.0f);

    // The width of this range, 4294967295, overflows int, so the subtraction needs a wider type. A
    // float cannot hold 2147483647 exactly either, and the top of the range must still come back
    // as exactly that number.
    IntParameter wide (0, "Wide", std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0);
    EXPECT_NEAR (wide.getNormalisedValue(), 0.5f, 1.0e-6f);
    wide.setNormalisedValue (1.0f, false);
    EXPECT_EQ (wide.getIntValue(), std::numeric_limits<int>::max());
}

TEST (EnumParameter, ItemsBeforeNumbers)
{
    // Here the items are themselves numbers. "1" has to match the item of that name at index 1;
    // read as a normalised number it would select the last item, "16".
    auto channels = makeEnum ("omni;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16");
    EXPECT_EQ (channels->getMaximum(), 16);
    channels->setTextValue ("1", false);
    EXPECT_EQ (channels->getIntValue(), 1);
    EXPECT_EQ (channels->getTextValue(), "1");
    channels->setTextValue ("Omni", false); // no item, read as number 0
    EXPECT_EQ (channels->getTextValue(), "omni");

    auto quantize = makeEnum ("1 bit;2 bits;3 bits;4 bits;5 bits;6 bits;7 bits;8 bits;9 bits;10 bits;11 bits;12 bits;13 bits;14 "
                              "bits;15 bits;16 bits;Off");
    // An item must match as a whole, so "2" is not "2 bits" and is read as a number. That number
    // is a normalised position, not an index: 2 is cut to 1, the last item. As an index it would
    // have given "3 bits".
    quantize->setTextValue ("2", false);
    EXPECT_EQ (quantize->getTextValue(), "Off");

    auto three = makeEnum ("a;b;c");
    // Three items span 0 to 2, so 0.24 * 2 = 0.48 rounds down to 0 and 0.25 * 2 = 0.5 rounds up to
    // 1.
    three->setNormalisedValue (0.24f, false);
    EXPECT_EQ (three->getIntValue(), 0);
    three->setNormalisedValue (0.25f, false);
    EXPECT_EQ (three->getIntValue(), 1);
    EXPECT_FLOAT_EQ (three->getNormalisedValue(), 0.5f);
    EXPECT_TRUE (three->getBoolValue());
    three->setTextValue ("c", false);
    EXPECT_EQ (three->getIntValue(), 2);
    three->setTextValue ("C", false); // case matters: number 0
    EXPECT_EQ (three->getIntValue(), 0);
    EXPECT_FALSE (three->getBoolValue());
}

TEST (EnumParameter, SetItemsSplitsExactlyAndKeepsTheRangeConsistent)
{
    struct Case
    {
        const char* text;
        int count;
        const char* last;
    };
    // Empty pieces count as items, also after a trailing separator: "a;b;" has three, the last one
    // empty. Spaces belong to the item, so " y" keeps its blank.
    const Case cases[] = { { "a;;b", 3, "b" }, { "a;b;", 3, "" }, { " x ; y", 2, " y" }, { "one", 1, "one" } };

    for (const auto& c : cases)
    {
        auto e = makeEnum (c.text);
        EXPECT_EQ (e->getNumItems(), c.count) << c.text;
        EXPECT_EQ (e->getItems()[c.count - 1], c.last) << c.text;
        EXPECT_EQ (e->getItemText(), c.text);
    }

    // No items: the range stays 0..1 and nothing reads past the list.
    auto empty = makeEnum ("");
    EXPECT_EQ (empty->getNumItems(), 0);
    EXPECT_EQ (empty->getMaximum(), 1);
    // Index 1 is inside the range but has no item behind it, so the text must come out empty.
    empty->setIntValue (1, false);
    EXPECT_EQ (empty->getTextValue(), "");

    // A one-item list has a one-point range; its normalised value stays a number.
    auto single = makeEnum ("only");
    // Maximum and minimum are both 0 here, and dividing by that width would give 0 / 0, which is
    // NaN.
    EXPECT_EQ (single->getNormalisedValue(), 0.0f);

    // Shrinking the list pulls the value in and tells the listeners.
    struct Counter : Parameter::Listener
    {
        int calls = 0;
        void parameterChanged (Parameter*) override { ++calls; }
    } counter;

    // The listener joins after the value is set, so the count covers the setItems calls alone.
    // Index 3 is beyond the new maximum of 1 and is pulled down to it, which makes one call.
    auto e = makeEnum ("a;b;c;d");
    e->setIntValue (3, false);
    e->addListener (&counter);
    e->setItems ("a;b");
    EXPECT_EQ (e->getIntValue(), 1);
    EXPECT_EQ (counter.calls, 1);
    e->setItems ("a;b"); // same text: nothing
    EXPECT_EQ (counter.calls, 1);
}

TEST (NoteParameter, NamesAndNumbers)
{
    NoteParameter n (0, "Zone", 127);
    // The number after the dash is the note divided by 12: 60 is 5 * 12 + 0, or C-5. 127 is 10 *
    // 12 + 7, a G in octave ten, which is written as H.
    EXPECT_EQ (n.getTextValue(), "G-H");
    n.setTextValue ("C-5", false);
    EXPECT_EQ (n.getIntValue(), 60);
    n.setTextValue ("c-5", false); // no note name: the number 0
    EXPECT_EQ (n.getIntValue(), 0);
    n.setTextValue ("1", false); // normalised 1: the top note
    EXPECT_EQ (n.getIntValue(), 127);
    n.setIntValue (200, false);
    EXPECT_EQ (n.getIntValue(), 127);
    EXPECT_EQ (NoteParameter (0, "N", -5).getIntValue(), 0);
}

TEST (BoolParameters, WordTablesPerClass)
{
    struct Case
    {
        const char* text;
        bool value;
    };

    BoolParameter b (0, "B");
    // The words must match in case, so "TRUE" is no word and counts as the number 0. Numbers in
    // text go by nearness: 0.7 is true and 0.4 is false.
    const Case boolCases[] = { { "true", true }, { "TRUE", false }, { "on", true },   { "no", false }, { "yes", true },
                               { "0.7", true },  { "0", false },    { "0.4", false }, { "1", true },   { "", false } };
    for (const auto& c : boolCases)
    {
        b.setTextValue (c.text, false);
        EXPECT_EQ (b.getBoolValue(), c.value) << c.text;
    }

    // Reading and writing use different word sets. "yes" is accepted here, but what is kept is a
    // bool, so the text comes back as this class's own word, "on".
    StateParameter s (0, "S");
    s.setTextValue ("yes", false);
    EXPECT_EQ (s.getTextValue(), "on");
    s.setTextValue ("off", false);
    EXPECT_EQ (s.getTextValue(), "off");

    AnswerParameter a (0, "A");
    a.setTextValue ("on", false);
    EXPECT_EQ (a.getTextValue(), "yes");
    a.setTextValue ("no", false);
    EXPECT_EQ (a.getTextValue(), "no");

    LogicParameter l (0, "L");
    l.setTextValue ("true", false);
    EXPECT_EQ (l.getTextValue(), "1");
    l.setTextValue ("0", false);
    EXPECT_EQ (l.getTextValue(), "0");
}

TEST (BoolParameters, NumericConversions)
{
    BoolParameter b (0, "B");
    // As a plain float 0.1 is true because it is not zero; as text or as a normalised value it
    // would be below the threshold. NaN also differs from zero, so it has to be caught separately
    // to give false.
    b.setFloatValue (0.1f, false);
    EXPECT_TRUE (b.getBoolValue());
    b.setFloatValue (notANumber, false);
    EXPECT_FALSE (b.getBoolValue());
    b.setNormalisedValue (0.5f, false);
    EXPECT_TRUE (b.getBoolValue());
    b.setNormalisedValue (notANumber, false);
    EXPECT_FALSE (b.getBoolValue());
    b.setIntValue (-3, false);
    EXPECT_TRUE (b.getBoolValue());
    EXPECT_EQ (b.getIntValue(), 1);
    EXPECT_EQ (b.getFloatValue(), 1.0f);
    EXPECT_EQ (b.getNormalisedValue(), 1.0f);

    FloatParameter f (1, "F", 0.0f, 1.0f, 0.2f);
    // The copy asks the source for its bool, and 0.2 lies in the lower half of 0 to 1. Passing 0.2
    // to setFloatValue would follow the non-zero rule instead.
    b.setValueFrom (&f, false); // nearer the minimum
    EXPECT_FALSE (b.getBoolValue());
}

TEST (StringParameter, TextAndNumbers)
{
    StringParameter s (0, "Name", "Default");
    EXPECT_EQ (s.getTextValue(), "Default");
    EXPECT_EQ (s.getFloatValue(), 0.0f);
    EXPECT_FALSE (s.getBoolValue());

    // Unlike FloatParameter, the text here is not padded to nine decimals: 0.5 stays "0.5", while
    // 0.1f needs the digits of its stored value.
    s.setFloatValue (0.5f, false);
    EXPECT_EQ (s.getTextValue(), "0.5");
    s.setNormalisedValue (0.1f, false);
    EXPECT_EQ (s.getTextValue(), "0.100000001");
    EXPECT_FLOAT_EQ (s.getNormalisedValue(), 0.1f);
    s.setIntValue (-12, false);
    EXPECT_EQ (s.getTextValue(), "-12");
    EXPECT_EQ (s.getIntValue(), -12);
    // The string has no range of its own, so its number is clamped to 0..1 when read as
    // normalised: -12 gives 0, and "42" further down gives 1.
    EXPECT_EQ (s.getNormalisedValue(), 0.0f);
    s.setBoolValue (true, false);
    EXPECT_EQ (s.getTextValue(), "true");
    EXPECT_TRUE (s.getBoolValue());
    s.setTextValue ("on", false);
    EXPECT_TRUE (s.getBoolValue());
    s.setTextValue ("42", false);
    EXPECT_EQ (s.getNormalisedValue(), 1.0f);

    NoteParameter n (1, "N", 60);
    // The source is asked for its text, so the string receives the note name and not "60".
    s.setValueFrom (&n, false);
    EXPECT_EQ (s.getTextValue(), "C-5");
}

TEST (ParameterTypes, SetValueFromReadsThroughTheGetterOfTheTargetType)
{
    FloatParameter f (0, "F", 0.0f, 10.0f, 7.6f);
    IntParameter i (1, "I", 0, 100, 0);
    // The int target reads 7.6 through getIntValue, which cuts it to 7. Rounding the float would
    // have given 8.
    i.setValueFrom (&f, false);
    EXPECT_EQ (i.getIntValue(), 7);

    StringParameter s (2, "S", "0.25");
    FloatParameter g (3, "G", 0.0f, 1.0f, 0.0f);
    g.setValueFrom (&s, false);
    EXPECT_EQ (g.getFloatValue(), 0.25f);

    auto e = makeEnum ("a;b;c");
    e->setValueFrom (&f, false); // 7 clamps to the last item
    EXPECT_EQ (e->getTextValue(), "c");
}

TEST (ParameterTypes, ClonesKeepClassRangeValueItemsAndFlag)
{
    struct Counter : Parameter::Listener
    {
        int calls = 0;
        void parameterChanged (Parameter*) override { ++calls; }
    } counter;

    std::vector<std::unique_ptr<Parameter>> originals;
    originals.push_back (std::make_unique<FloatParameter> (3, "F", -1.0f, 1.0f, -0.25f));
    originals.push_back (std::make_unique<IntParameter> (4, "I", 1, 11, 5));
    // The enum must stay third in this list, because the check at the end of the test fetches it
    // as originals[2].
    originals.push_back (makeEnum ("x;y;z"));
    originals.back()->setTextValue ("z", false);
    originals.push_back (std::make_unique<NoteParameter> (5, "N", 61));
    originals.push_back (std::make_unique<BoolParameter> (6, "B"));
    originals.back()->setBoolValue (true, false);
    originals.push_back (std::make_unique<StateParameter> (7, "S"));
    originals.back()->setBoolValue (true, false);
    originals.push_back (std::make_unique<AnswerParameter> (8, "A"));
    originals.push_back (std::make_unique<LogicParameter> (9, "L"));
    originals.back()->setBoolValue (true, false);
    originals.push_back (std::make_unique<StringParameter> (10, "T", "Some Name"));

    for (auto& original : originals)
    {
        original->setAutomatable (true);
        original->addListener (&counter);
        original->addAsyncListener (&counter);

        // clone hands back a raw pointer that the caller owns, so it goes straight into a
        // unique_ptr.
        std::unique_ptr<Parameter> copy (original->clone (1000 + original->getIndex(), "Layer 1 " + original->getName()));
        ASSERT_NE (copy, nullptr);
        // typeid on the dereferenced pointers compares the dynamic types, so a class that
        // inherited its parent's clone would be noticed here.
        EXPECT_EQ (typeid (*copy), typeid (*original));
        EXPECT_EQ (copy->getIndex(), 1000 + original->getIndex());
        EXPECT_EQ (copy->getName(), "Layer 1 " + original->getName());
        EXPECT_EQ (copy->getTextValue(), original->getTextValue());
        EXPECT_EQ (copy->getNormalisedValue(), original->getNormalisedValue());
        EXPECT_TRUE (copy->isAutomatable());

        // The copy starts without listeners.
        copy->setNormalisedValue (copy->getNormalisedValue() > 0.5f ? 0.0f : 1.0f, true);
    }

    EXPECT_EQ (counter.calls, 0);

    auto* copiedEnum = dynamic_cast<EnumParameter*> (originals[2]->clone (20, "E2"));
    ASSERT_NE (copiedEnum, nullptr);
    std::unique_ptr<Parameter> owner (copiedEnum);
    EXPECT_EQ (copiedEnum->getItemText(), "x;y;z");
    EXPECT_EQ (copiedEnum->getMaximum(), 2);

    for (auto& original : originals)
    {
        original->removeListener (&counter);
        original->removeAsyncListener (&counter);
    }
}
