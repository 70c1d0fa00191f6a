#include "parameters/IntParameter.h"
#include "parameters/ParameterPadlockRange.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

namespace
{
struct PadlockRecorder : ParameterPadlock::Listener
{
    void padlockChanged (ParameterPadlock* p) override
    {
        ++calls;
        lastLocked = p->isLocked();
    }

    int calls = 0;
    bool lastLocked = false;
};
} // namespace

TEST (ParameterPadlock, RangeContainsBothEnds)
{
    ParameterPadlockRange lock;
    EXPECT_FALSE (lock.contains (0)); // empty until a range is set
    lock.setRange (1130, 1172);
    EXPECT_EQ (lock.getFirst(), 1130);
    EXPECT_EQ (lock.getLast(), 1172);

    struct Case
    {
        int index;
        bool inside;
    };
    const Case cases[] = { { 1129, false }, { 1130, true }, { 1150, true }, { 1172, true }, { 1173, false }, { 130, false } };

    for (const auto& c : cases)
        EXPECT_EQ (lock.contains (c.index), c.inside) << c.index;

    IntParameter inside (1172, "Inside", 0, 1, 0), outside (1005, "Outside", 0, 1, 0);
    EXPECT_TRUE (lock.contains (&inside));
    EXPECT_FALSE (lock.contains (&outside));
    EXPECT_FALSE (lock.contains (static_cast<const Parameter*> (nullptr)));
}

TEST (ParameterPadlock, ChangesCoalesceIntoOneDeliverySeeingTheCurrentState)
{
    ParameterPadlockRange lock;
    PadlockRecorder a, b;
    lock.addListener (&a);
    lock.addListener (&b);
    lock.addListener (&a);
    lock.addListener (nullptr);

    EXPECT_FALSE (lock.isLocked());
    lock.setLocked (true);
    EXPECT_TRUE (lock.isLocked());
    lock.setLocked (false);
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return a.calls > 0; }));
    testsupport::pumpMessages (20);
    EXPECT_EQ (a.calls, 1);
    EXPECT_EQ (b.calls, 1);
    EXPECT_FALSE (a.lastLocked);

    // Setting the state it has posts nothing.
    lock.setLocked (false);
    testsupport::pumpMessages (30);
    EXPECT_EQ (a.calls, 1);

    lock.removeListener (&b);
    lock.setLocked (true);
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return a.calls > 1; }));
    EXPECT_TRUE (a.lastLocked);
    EXPECT_EQ (b.calls, 1);
    lock.removeListener (&a);
}
