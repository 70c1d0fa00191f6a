// The setter protocol: who is called, when, how often and in which order.
#include "parameters/FloatParameter.h"
#include "parameters/IntParameter.h"
#include "parameters/StringParameter.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace
{
// Counts the calls it gets and keeps the text seen at the last one. With a shared log it also
// writes its name there, which makes the order among several recorders visible.
struct Recorder : Parameter::Listener
{
    explicit Recorder (std::vector<std::string>* log = nullptr, std::string id = {}) : order (log), name (std::move (id)) {}

    void parameterChanged (Parameter* p) override
    {
        ++calls;
        // Read from the parameter during the call, so it shows what the value is at delivery and
        // not at the time of the set.
        lastText = p->getTextValue();
        if (order != nullptr)
            order->push_back (name);
        // Runs after the call is logged, so a callback that removes listeners or sets a value
        // cannot hide the call that triggered it.
        if (onChange)
            onChange (p);
    }

    void parameterChangeGestureBegin (Parameter*) override
    {
        ++begins;
        if (order != nullptr)
            order->push_back (name + " begin");
    }
    // Ends are counted but not logged, so the order log of a gesture holds only its begins.
    void parameterChangeGestureEnd (Parameter*) override { ++ends; }

    std::vector<std::string>* order;
    std::string name;
    int calls = 0, begins = 0, ends = 0;
    juce::String lastText;
    std::function<void (Parameter*)> onChange;
};

class ParameterListeners : public ::testing::Test
{
protected:
    // Delivers what is still queued while the parameter is alive, so nothing carries over into the
    // next test.
    void TearDown() override { testsupport::pumpMessages (10); }
    FloatParameter p { 0, "Volume", 0.0f, 1.0f, 0.5f };
};
} // namespace

// Two notifying sets give two synchronous calls but a single asynchronous one, because sets made
// before the delivery are merged.
TEST_F (ParameterListeners, SynchronousAtOnceAsynchronousOnceWithTheLastValue)
{
    Recorder sync, async;
    p.addListener (&sync);
    p.addAsyncListener (&async);

    p.setFloatValue (0.25f, true);
    EXPECT_EQ (sync.calls, 1);
    EXPECT_EQ (sync.lastText, "0.250000000");
    p.setFloatValue (0.75f, true);
    EXPECT_EQ (sync.calls, 2);
    EXPECT_EQ (async.calls, 0); // not before the message thread runs

    ASSERT_TRUE (testsupport::pumpUntil ([&] { return async.calls > 0; }));
    // Pumps on after the first delivery, so that a wrong second one would have time to arrive and
    // be counted.
    testsupport::pumpMessages (20);
    EXPECT_EQ (async.calls, 1);
    EXPECT_EQ (async.lastText, "0.750000000");

    // The recorders are locals and the parameter belongs to the fixture, so they have to leave its
    // lists before they go out of scope.
    p.removeListener (&sync);
    p.removeAsyncListener (&async);
}

TEST_F (ParameterListeners, EqualValueCallsNobodyWhateverNotifySays)
{
    Recorder sync, async;
    p.addListener (&sync);
    p.addAsyncListener (&async);

    p.setFloatValue (0.5f, true);
    // The text is parsed before the comparison, so 0.5 equals the stored value although the full
    // text has nine decimals.
    p.setTextValue ("0.5", true);
    p.setNormalisedValue (0.5f, false);
    // A wrong asynchronous call would come late, so the messages must run before a count of zero
    // means anything.
    testsupport::pumpMessages (30);
    EXPECT_EQ (sync.calls, 0);
    EXPECT_EQ (async.calls, 0);

    StringParameter s (1, "Name", "Default");
    s.addListener (&sync);
    s.setTextValue ("Default", true);
    EXPECT_EQ (sync.calls, 0);
    s.setTextValue ("default", true); // case is a change
    EXPECT_EQ (sync.calls, 1);
    s.removeListener (&sync);

    p.removeListener (&sync);
    p.removeAsyncListener (&async);
}

// The delivery carries no value of its own. The silent set posts nothing, yet the pending delivery
// reads its 0.2f, which prints as 0.200000003.
TEST_F (ParameterListeners, SilentSetAfterANotifyingOneIsSeenByTheDelivery)
{
    Recorder sync, async;
    p.addListener (&sync);
    p.addAsyncListener (&async);

    p.setFloatValue (0.1f, true);
    p.setFloatValue (0.2f, false);
    EXPECT_EQ (sync.calls, 1);
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return async.calls > 0; }));
    testsupport::pumpMessages (20);
    EXPECT_EQ (async.calls, 1);
    EXPECT_EQ (async.lastText, "0.200000003");

    // Silent sets alone post nothing.
    p.setFloatValue (0.3f, false);
    testsupport::pumpMessages (30);
    EXPECT_EQ (async.calls, 1);

    p.removeListener (&sync);
    p.removeAsyncListener (&async);
}

TEST_F (ParameterListeners, LastAddedFirstNoDuplicatesNoNull)
{
    std::vector<std::string> order;
    Recorder a (&order, "a"), b (&order, "b"), c (&order, "c");
    p.addListener (&a);
    p.addListener (&b);
    p.addListener (&c);
    p.addListener (&a); // already there
    p.addListener (nullptr);
    p.removeListener (nullptr);

    // Adding a again neither doubles it nor moves it to the front: it is still called last.
    p.setFloatValue (0.9f, true);
    EXPECT_EQ (order, (std::vector<std::string> { "c", "b", "a" }));

    order.clear();
    p.notifyGestureBegin();
    p.notifyGestureEnd();
    EXPECT_EQ (order, (std::vector<std::string> { "c begin", "b begin", "a begin" }));
    EXPECT_EQ (a.ends, 1);

    order.clear();
    p.removeListener (&b);
    p.removeListener (&b); // absent: nothing
    p.notifyListeners();
    EXPECT_EQ (order, (std::vector<std::string> { "c", "a" }));

    // One listener may sit in both lists.
    p.addAsyncListener (&a);
    order.clear();
    p.setFloatValue (0.1f, true);
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return order.size() >= 3; }));
    // The first two entries are the synchronous walk; the second a comes later from the message
    // loop.
    EXPECT_EQ (order, (std::vector<std::string> { "c", "a", "a" }));

    p.removeListener (&a);
    p.removeListener (&c);
    p.removeAsyncListener (&a);
}

TEST_F (ParameterListeners, ListenersMayRemoveThemselvesOrOthersDuringTheWalk)
{
    std::vector<std::string> order;
    Recorder a (&order, "a"), b (&order, "b"), c (&order, "c");
    p.addListener (&a);
    p.addListener (&b);
    p.addListener (&c);

    // c is called first and removes itself in its own call; b and a must still get theirs.
    c.onChange = [&] (Parameter* q) { q->removeListener (&c); };
    p.setFloatValue (0.1f, true);
    EXPECT_EQ (order, (std::vector<std::string> { "c", "b", "a" }));

    // b removes everyone, the walk stops without reading past the end.
    order.clear();
    // Only a and b are left, and b is called first. It empties the list, so a is not called even
    // though the walk had not reached it yet.
    b.onChange = [&] (Parameter* q) {
        q->removeListener (&a);
        q->removeListener (&b);
    };
    p.setFloatValue (0.2f, true);
    EXPECT_EQ (order, (std::vector<std::string> { "b" }));

    order.clear();
    p.setFloatValue (0.3f, true);
    EXPECT_TRUE (order.empty());
}

TEST_F (ParameterListeners, ASetMadeDuringDeliveryLeadsToOneMoreDelivery)
{
    IntParameter n (1, "N", 0, 10, 0);
    Recorder async;
    // The first delivery sees 1 and sets 2, which posts again. The second sees 2 and sets nothing,
    // so the chain ends after two calls.
    async.onChange = [&] (Parameter* q) {
        if (q->getIntValue() == 1)
            q->setIntValue (2, true);
    };
    n.addAsyncListener (&async);

    n.setIntValue (1, true);
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return async.calls >= 2; }));
    testsupport::pumpMessages (20);
    EXPECT_EQ (async.calls, 2);
    EXPECT_EQ (async.lastText, "2");
    n.removeAsyncListener (&async);
}

TEST_F (ParameterListeners, DestroyingAParameterWithAPendingUpdateCallsNobody)
{
    Recorder async;
    {
        // The inner scope destroys the parameter between the post and the pump, with the listener
        // still registered. The pending update has to go with it.
        IntParameter n (1, "N", 0, 10, 0);
        n.addAsyncListener (&async);
        n.setIntValue (3, true);
    }
    testsupport::pumpMessages (30);
    EXPECT_EQ (async.calls, 0);
}
