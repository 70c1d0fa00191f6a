/*
 * Checks the behaviour widgets share through GUIController: binding to parameters and actions from
 * XML, delivery of parameter changes, listeners, and blinking. A Probe stands in for a real widget
 * and records the callbacks it gets. Parameter changes and blink ticks arrive through the message
 * loop, so a test has to pump messages before it can expect them, and a count that must stay at
 * zero is checked after pumping too.
 */
#include "WidgetTestSupport.h"
#include "gui/widgets/GFXKnob.h"
#include "support/TestSupport.h"

using namespace widgettest;

namespace
{
// A controller that counts what reaches it.
struct Probe : GUIController
{
    void updateFromParameter (Parameter* p) override
    {
        ++updates;
        lastValue = p->getNormalisedValue();
    }
    void addAction (const juce::String& type, int uid, const juce::String& name) override
    {
        actions.add (type + "|" + juce::String (uid) + "|" + name);
    }
    void blinkStateChanged() override { ++blinkCalls; }

    int updates = 0;
    // Lies outside the normalised range of 0 to 1, so it cannot be mistaken for a delivered value.
    float lastValue = -1.0f;
    int blinkCalls = 0;
    juce::StringArray actions;
};
} // namespace

TEST (GUIController, LinksBindTheLastConnectedParameterWithNamesInAnyCase)
{
    Tables t;
    auto* volume = t.parameter ("Master Volume");
    auto* tune = t.parameter ("FX 2 Feedback Cutoff");

    struct Case
    {
        const char* xml;
        Parameter* expected;
    };
    // Element and attribute names match in any case, but the values do not: "connectedto" and
    // "master volume" bind nothing. Of several links the last one that resolves wins, so an
    // unknown name leaves the earlier binding in place.
    const Case cases[] {
        { "<Knob><links><link as='connectedTo' param='Master Volume'/><link as='connectedTo' param='FX 2 Feedback "
          "Cutoff'/></links></Knob>",
          tune },
        { "<Knob><LINKS><Link AS='connectedTo' PARAM='Master Volume'/></LINKS></Knob>", volume },
        { "<Knob><links><link as='connectedto' param='Master Volume'/></links></Knob>", nullptr },
        { "<Knob><links><link as='connectedTo' param='master volume'/></links></Knob>", nullptr },
        { "<Knob><links><link as='connectedTo' param='Master Volume'/><link as='connectedTo' param='No Such'/></links></Knob>",
          volume },
    };
    for (const auto& c : cases)
    {
        Probe probe;
        t.load (probe, c.xml);
        EXPECT_EQ (probe.getParameter(), c.expected) << c.xml;
    }

    // Only the second parameter's changes reach a widget bound twice.
    Probe probe;
    t.load (probe, cases[0].xml);
    // Loading may already have caused an update, so counting starts here.
    probe.updates = 0;
    volume->setNormalisedValue (0.1f, true);
    testsupport::pumpMessages (30);
    EXPECT_EQ (probe.updates, 0);
    tune->setNormalisedValue (0.25f, true);
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return probe.updates == 1; }));
}

TEST (GUIController, ActionsNeedAKnownEventAndAType)
{
    Tables t;
    Probe probe;
    // The two spellings of the learn event yield one action between them. Its name is spelled
    // differently from both, so it comes from the lookup and not from the XML. The entry with an
    // empty type adds nothing.
    t.load (probe, "<Button><actions>"
                   "<action type='onClick' event='Toggle Midi Learn'/>"
                   "<action type='onClick' event='toggle midi learn'/>"
                   "<action type='' event='Options'/>"
                   "<action type='onRightClick' event='About'/>"
                   "</actions></Button>");
    EXPECT_EQ (probe.actions.joinIntoString (";"), "onClick|1010|Toggle midi learn;onRightClick|1001|About");
}

TEST (GUIController, ChangesCoalesceIntoOneUpdateWithTheLatestValue)
{
    Tables t;
    Probe probe;
    auto* volume = t.parameter ("Master Volume");
    probe.bindParameter (volume);
    volume->setNormalisedValue (0.2f, true);
    volume->setNormalisedValue (0.7f, true);
    testsupport::pumpMessages (50);
    // Exactly one update in all, so binding does not add one of its own.
    EXPECT_EQ (probe.updates, 1);
    EXPECT_FLOAT_EQ (probe.lastValue, 0.7f);
}

TEST (GUIController, ADestroyedWidgetIsNeverCalledAndClosesItsOpenGesture)
{
    Tables t;
    auto* volume = t.parameter ("Master Volume");
    ParameterProbe host (volume);
    {
        // An update is pending when the widget goes.
        Probe probe;
        probe.bindParameter (volume);
        volume->setNormalisedValue (0.3f, true);
    }
    testsupport::pumpMessages (30); // ASan reports any call into the dead probe
    host.log.clear();

    {
        auto knob = std::make_unique<GFXKnob> ("k");
        knob->setSize (20, 20);
        knob->bindParameter (volume);
        // There is a press and a drag but no mouseUp, so the gesture is still open when the knob
        // is destroyed.
        knob->mouseDown (mouseAt (*knob, { 10, 10 }, { 10, 10 }));
        knob->mouseDrag (mouseAt (*knob, { 10, 0 }, { 10, 10 }, juce::ModifierKeys::leftButtonModifier, true));
        volume->setNormalisedValue (0.9f, true);
    }
    testsupport::pumpMessages (30);
    // The host saw the drag begin and, when the knob went, end.
    EXPECT_EQ (host.log.indexOf ("gesture begin"), 0);
    // indexOf finds the first match, so its being the last entry also proves there is only one
    // end. It comes after the 0.9 change, which means the destructor sent it.
    EXPECT_EQ (host.log.indexOf ("gesture end"), host.log.size() - 1);
}

TEST (GUIController, ListenersAreKeptOnceAndCalledLastAddedFirst)
{
    Probe probe;
    struct Named : GUIController::Listener
    {
        Named (juce::StringArray& l, const char* n) : log (l), name (n) {}
        void eventFired (GUIController*, int) override { log.add (name); }
        juce::StringArray& log;
        juce::String name;
    };
    juce::StringArray log;
    Named a (log, "a"), b (log, "b");
    probe.addListener (&a);
    probe.addListener (&b);
    // Adding a again must not move it: if it went to the end, the log would read "ab". The null
    // listener is ignored.
    probe.addListener (&a);
    probe.addListener (nullptr);
    probe.notifyEventFired (7);
    EXPECT_EQ (log.joinIntoString (""), "ba");
}

TEST (GUIController, BlinkingStartsAtTheDefaultPeriodAndStopsOnlyWhenRunning)
{
    Probe probe;
    probe.setBlinking (false, 0);
    EXPECT_EQ (probe.blinkCalls, 0);

    probe.setBlinking (true, 0);
    // A period of 0 selects the default.
    EXPECT_EQ (probe.getBlinkPeriod(), 150);
    // Starting calls blinkStateChanged at once, before any tick.
    EXPECT_EQ (probe.blinkCalls, 1);
    EXPECT_FALSE (probe.isBlinkPhaseOn());
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return probe.isBlinkPhaseOn(); }));
    probe.setBlinking (false, 0);
    EXPECT_FALSE (probe.isBlinkPhaseOn());
    EXPECT_FALSE (probe.isBlinkTimerRunning());
}

TEST (GUIController, PausedBlinkingWakesNoTimerAndResumesWithThePhaseOff)
{
    Probe probe;
    probe.setBlinkingPaused (true);
    probe.setBlinking (true, 20);
    EXPECT_TRUE (probe.isBlinking());
    EXPECT_FALSE (probe.isBlinkTimerRunning());
    // Read after setBlinking, since starting may itself make a call; the 100 ms that follow would
    // cover five periods of 20 ms.
    const int calls = probe.blinkCalls;
    testsupport::pumpMessages (100);
    EXPECT_EQ (probe.blinkCalls, calls);
    EXPECT_FALSE (probe.isBlinkPhaseOn());

    probe.setBlinkingPaused (false);
    EXPECT_TRUE (probe.isBlinkTimerRunning());
    EXPECT_FALSE (probe.isBlinkPhaseOn());
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return probe.isBlinkPhaseOn(); }));

    // Paused in its off phase, it shows its on look until resumed.
    probe.setBlinkingPaused (true);
    // The phase was on just before the pause, so pausing resets it instead of freezing it.
    EXPECT_FALSE (probe.isBlinkPhaseOn());
    EXPECT_FALSE (probe.isBlinkTimerRunning());

    // Switched off while paused, resuming does not start it again.
    probe.setBlinking (false, 0);
    probe.setBlinkingPaused (false);
    EXPECT_FALSE (probe.isBlinking());
    EXPECT_FALSE (probe.isBlinkTimerRunning());
}
