/*
 * Checks the velocity curves from table to lookup. Entries are compared with reference values and
 * with the linear curve, then float velocities are mapped to entries, including values between
 * bytes and outside 0 to 1. Last, curve numbers out of range must settle on the nearest valid
 * curve, for the getter and for apply() alike.
 */
#include "notes/VelocityCurves.h"

#include <gtest/gtest.h>

TEST (VelocityCurvesTest, EntriesMatchTheCurveFormulas)
{
    struct Row
    {
        int entry;
        // One value per curve, in index order; the fourth is entry / 127, as in 64 / 127 =
        // 0.503937.
        float values[7];
    };
    const Row rows[] = {
        { 1, { 0.073976f, 0.026403f, 0.012543f, 0.007874f, 0.005512f, 0.003150f, 0.001575f } },
        { 64, { 0.900610f, 0.783551f, 0.616135f, 0.503937f, 0.391149f, 0.221075f, 0.101002f } },
        { 126, { 0.998425f, 0.996850f, 0.994488f, 0.992126f, 0.987457f, 0.973597f, 0.926024f } },
    };

    VelocityCurves curves;
    for (const auto& row : rows)
        for (int c = 0; c < VelocityCurves::numCurves; ++c)
            EXPECT_NEAR (curves.getEntry (c, row.entry), row.values[c], 1.0e-6) << "curve " << c << " entry " << row.entry;

    for (int c = 0; c < VelocityCurves::numCurves; ++c)
    {
        EXPECT_EQ (curves.getEntry (c, 0), 0.0f);
        EXPECT_EQ (curves.getEntry (c, 127), 1.0f);
        // The ends are left out because all curves meet there, and the strict comparisons with the
        // linear curve would fail.
        for (int i = 1; i < 127; ++i)
        {
            EXPECT_GE (curves.getEntry (c, i), curves.getEntry (c, i - 1));
            const float linear = curves.getEntry (VelocityCurves::linearCurve, i);
            if (c < VelocityCurves::linearCurve)
            {
                EXPECT_GT (curves.getEntry (c, i), linear);
            }
            else if (c > VelocityCurves::linearCurve)
            {
                EXPECT_LT (curves.getEntry (c, i), linear);
            }
        }
    }
}

TEST (VelocityCurvesTest, EveryMidiVelocityMapsToItsOwnEntry)
{
    VelocityCurves curves;
    EXPECT_EQ (curves.getCurve(), VelocityCurves::linearCurve);

    // The framework hands velocities over as byte / 127 in single precision.
    for (int byte = 0; byte < 128; ++byte)
    {
        // Rounding may put this just below the exact fraction, yet the entry must be the byte
        // itself, not the one before.
        const float velocity = (float) byte * (1.0f / 127.0f);
        ASSERT_EQ (VelocityCurves::entryIndexFor (velocity), byte);
        ASSERT_EQ (curves.apply (velocity), curves.getEntry (VelocityCurves::linearCurve, byte));
    }
}

TEST (VelocityCurvesTest, VelocitiesBetweenBytesTakeTheEntryBelow)
{
    struct Case
    {
        float velocity;
        int entry;
    };
    // 0.5 * 127 = 63.5 gives 63. The third case lies at about 0.987 of an entry and must still
    // give 0, which limits how far a lookup may round up.
    const Case cases[] = {
        { 1.0f, 127 }, { 0.5f, 63 },  { 1.0f / 127.0f - 1.0e-4f, 0 }, { 0.0f, 0 },
        { -0.2f, 0 },  { 1.5f, 127 }, { 10.25f / 127.0f, 10 },        { 126.9f / 127.0f, 126 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VelocityCurves::entryIndexFor (c.velocity), c.entry) << c.velocity;
}

TEST (VelocityCurvesTest, CurveSelectionIsClamped)
{
    VelocityCurves curves;
    curves.setCurve (9);
    EXPECT_EQ (curves.getCurve(), 6);
    EXPECT_EQ (curves.apply (64.0f / 127.0f), curves.getEntry (6, 64));
    curves.setCurve (-1);
    EXPECT_EQ (curves.getCurve(), 0);
    EXPECT_EQ (curves.apply (64.0f / 127.0f), curves.getEntry (0, 64));
}
