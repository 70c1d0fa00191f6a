/*
 * Loads the skin's button widgets from small XML elements, works them with mouse events and checks
 * what comes out. Results are read in three places: the events a RecordingListener has logged, the
 * parameter a widget is linked to, and the frame of the test strip that shownFrame recognises in
 * the rendered picture. Each test has its own Tables object, which loads the elements and hands
 * out parameters. The drag and rocker tests pass hand-made mouse events straight to the handlers.
 */
#include "WidgetTestSupport.h"
#include "gui/widgets/GFXButton.h"
#include "gui/widgets/GFXMultiStateButton.h"
#include "gui/widgets/GFXRocker.h"
#include "gui/widgets/GFXToggleButton.h"
#include "gui/widgets/ToggleButtonDragGroup.h"
#include "support/TestSupport.h"

using namespace widgettest;

namespace
{
const auto left = juce::ModifierKeys::leftButtonModifier;
const auto right = juce::ModifierKeys::rightButtonModifier;
const auto ctrlLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
} // namespace

TEST (SkinButton, ClicksFireTheirActionsAndTheTooltipNamesThem)
{
    Tables t;
    struct Case
    {
        const char* actions;
        juce::ModifierKeys mods;
        const char* fired;
    };
    // Options is logged as event 1000 and About as 1001. A right click falls back to onClick when
    // there is no onRightClick, as the third row shows, but the last row has both and fires only
    // the right-click action. An onRightClick action is fired neither by a left click nor by one
    // with ctrl.
    const Case cases[] {
        { "<action type='onClick' event='Options'/><action type='onClickWithCtrl' event='About'/>", left, "event 1000" },
        { "<action type='onClick' event='Options'/><action type='onClickWithCtrl' event='About'/>", ctrlLeft, "event 1001" },
        { "<action type='onClick' event='Options'/><action type='onClickWithCtrl' event='About'/>", right, "event 1000" },
        { "<action type='onRightClick' event='About'/>", left, "" },
        { "<action type='onRightClick' event='About'/>", ctrlLeft, "" },
        { "<action type='onRightClick' event='About'/><action type='onClick' event='Options'/>", right, "event 1001" },
    };
    for (const auto& c : cases)
    {
        GFXButton button ("b");
        t.load (button, juce::String ("<Button><gfx resource='TestButton.png' framesNum='2'/><actions>") + c.actions
                            + "</actions></Button>");
        button.setVisible (true);
        RecordingListener listener;
        button.addListener (&listener);
        click (button, c.mods);
        EXPECT_EQ (listener.log.joinIntoString (","), c.fired) << c.actions;
    }

    GFXButton button ("b");
    t.load (button, "<Button><actions><action type='onClick' event='Options'/><action type='onClickWithCtrl' "
                    "event='About'/></actions></Button>");
    // The tooltip names the action that a click would fire at that moment, so it has to change as
    // soon as ctrl goes down, without a mouse event.
    button.modifierKeysChanged ({});
    EXPECT_EQ (button.getTooltip(), "Options");
    button.modifierKeysChanged (juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (button.getTooltip(), "About");
}

TEST (SkinButton, PressedFrameAndFallback)
{
    Tables t;
    GFXButton button ("b");
    t.load (button, "<Button><gfx resource='TestButton.png' framesNum='2'/></Button>");
    EXPECT_EQ (shownFrame (render (button), "TestButton"), 0);
    // Never loaded from XML, so it has no strip and must draw its plain fallback.
    GFXButton plain ("Save");
    EXPECT_EQ (render (plain).getPixelAt (0, 0), juce::Colours::black); // outline
}

TEST (ToggleButton, FramesFollowStateHighlightAndEnablement)
{
    Tables t;
    auto* enabled = t.parameter ("Enabled");
    // Set before the element is loaded, so the toggle starts in the on state through its link.
    enabled->setBoolValue (true, false);
    GFXToggleButton toggle ("t");
    t.load (toggle, "<ToggleButton style='3D'><gfx resource='TestToggle3D.png' framesNum='7'/>"
                    "<links><link as='connectedTo' param='Enabled'/></links></ToggleButton>");
    EXPECT_EQ (toggle.getWidth(), 10);
    EXPECT_EQ (toggle.getHeight(), 6);
    EXPECT_EQ (toggle.getFrameToShow (true, true), 3);
    // On without highlight shows frame 2, and so does off with highlight further down. Disabled
    // and off shows frame 0 even though the highlight is still set.
    EXPECT_EQ (shownFrame (render (toggle), "TestToggle3D"), 2);
    toggle.setToggleState (false, juce::dontSendNotification);
    toggle.setHighlighted (true);
    EXPECT_EQ (shownFrame (render (toggle), "TestToggle3D"), 2);
    toggle.setEnabled (false);
    EXPECT_EQ (shownFrame (render (toggle), "TestToggle3D"), 0);

    // A click writes the parameter and tells the editor.
    toggle.setEnabled (true);
    toggle.setHighlighted (false);
    toggle.setVisible (true);
    RecordingListener listener;
    toggle.addListener (&listener);
    // The toggle was switched off above, so this click turns it on. The parameter must follow, and
    // the listener must hear of one value change.
    click (toggle);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_TRUE (enabled->getBoolValue());
    EXPECT_EQ (listener.log.joinIntoString (","), "value");
}

TEST (ToggleButton, DragAcrossAGroupSpreadsThePressedState)
{
    Tables t;
    juce::Component row;
    row.setBounds (0, 0, 320, 20);
    // Declared before the buttons, because they hold its address and must be gone first.
    ToggleButtonDragGroup group;
    juce::OwnedArray<GFXToggleButton> steps;
    for (int i = 0; i < 16; ++i)
    {
        auto* step = steps.add (new GFXToggleButton ("s" + juce::String (i)));
        t.load (*step, "<ToggleButton clickEvent='onPress'><links><link as='connectedTo' param='Arpe Gate Step "
                           + juce::String (i + 1) + "'/></links></ToggleButton>");
        // Puts the parameter to off and then brings the button in line by hand, so all sixteen
        // steps start from the same state.
        step->getParameter()->setBoolValue (false, false);
        step->updateFromParameter (step->getParameter());
        step->setBounds (i * 20, 0, 20, 20);
        row.addAndMakeVisible (step);
        step->setDragGroup (&group);
    }
    // The probes are attached after the setup, so they log only what the drag writes.
    std::vector<std::unique_ptr<ParameterProbe>> probes;
    for (auto* step : steps)
        probes.push_back (std::make_unique<ParameterProbe> (step->getParameter()));

    // Press step 3 (index 2), drag right across 4..6, then back to 5.
    auto& pressed = *steps[2];
    const juce::Point<float> down (10, 10);
    pressed.mouseDown (mouseAt (pressed, down, down));
    ASSERT_TRUE (pressed.getToggleState());
    // Positions are relative to the pressed button, which starts at x = 40 in the row. So 30 is 70
    // in the row and lies on index 3, 50 on index 4, 70 on index 5, 90 on index 6, and the last
    // move goes back to index 5.
    for (float x : { 30.0f, 50.0f, 70.0f, 90.0f, 70.0f })
        pressed.mouseDrag (mouseAt (pressed, { x, 10 }, down, left, true));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (steps[i]->getToggleState(), i >= 2 && i <= 6) << i;
        // Each button that was crossed writes its parameter exactly once. Index 5 is crossed
        // twice, so the way back must not write again or switch it off.
        EXPECT_EQ (probes[(size_t) i]->log.size(), i >= 2 && i <= 6 ? 1 : 0) << i;
    }
    steps.clear(); // members leave the group before it goes
}

TEST (MultiStateButton, CountsFramesFromItsStatesAndFiresWithoutChangingState)
{
    Tables t;
    t.parameter ("Master Volume")->setNormalisedValue (0.5f, false);
    GFXMultiStateButton button ("m");
    t.load (button, "<MultiStateButton states='9'><gfx resource='TestMulti9.png' framesNum='7'/>"
                    "<links><link as='connectedTo' param='Master Volume'/></links>"
                    "<actions><action type='onClick' event='Toggle Midi Learn'/></actions></MultiStateButton>");
    // The 9 states win over the 7 frames named in the gfx element; the frame height has to be cut
    // by the same count.
    EXPECT_EQ (button.getFramesNum(), 9);
    EXPECT_EQ (button.getHeight(), 13);
    // The parameter stands at 0.5, which is the middle of the states 0 to 8.
    EXPECT_EQ (button.getState(), 4);
    EXPECT_EQ (shownFrame (render (button), "TestMulti9"), 4);

    button.setVisible (true);
    RecordingListener listener;
    button.addListener (&listener);
    click (button);
    EXPECT_EQ (listener.log.joinIntoString (","), "event 1010");
    // The click fires its action but leaves the state alone, because the state follows the linked
    // parameter.
    EXPECT_EQ (button.getState(), 4);

    // A state beyond the strip draws nothing rather than reading outside it.
    button.setState (40);
    // Here -1 means that no frame of the strip was recognised in the picture.
    EXPECT_EQ (shownFrame (render (button), "TestMulti9"), -1);
    GFXMultiStateButton plain ("p");
    plain.setSize (20, 20);
    plain.setState (40);
    EXPECT_EQ (render (plain).getPixelAt (2, 2), juce::Colours::black); // outline of the box
}

TEST (Rocker, UpperHalfIsMoreAndCtrlWithoutCtrlActionsFiresNothing)
{
    Tables t;
    GFXRocker rocker ("r");
    t.load (rocker, "<Rocker><gfx resource='TestRocker.png' framesNum='3'/><actions>"
                    "<action type='onLessClick' event='Select previous preset'/>"
                    "<action type='onMoreClick' event='Select next preset'/></actions></Rocker>");
    ASSERT_EQ (rocker.getHeight(), 20);
    RecordingListener listener;
    rocker.addListener (&listener);
    struct Case
    {
        float y;
        juce::ModifierKeys mods;
        const char* fired;
        int half;
    };
    // The rocker is 20 high, so y = 9 is the last row of the upper half and y = 10 the first of
    // the lower. The upper half fires the next preset, event 1002, and shows frame 2; the lower
    // fires the previous one, event 1003, and shows frame 0. With ctrl the half is still drawn
    // pressed, but no event goes out.
    for (auto c : { Case { 9, left, "event 1002", 2 }, Case { 10, left, "event 1003", 0 }, Case { 9, ctrlLeft, "", 2 } })
    {
        // The listener is shared by the three cases, so its log is emptied before each press.
        listener.log.clear();
        rocker.mouseDown (mouseAt (rocker, { 5, c.y }, { 5, c.y }, c.mods));
        EXPECT_EQ (listener.log.joinIntoString (","), c.fired);
        EXPECT_EQ (shownFrame (render (rocker), "TestRocker"), c.half);
        rocker.mouseUp (mouseAt (rocker, { 5, c.y }, { 5, c.y }, {}));
        // Frame 1 is the rocker at rest, and letting go must bring it back after either half.
        EXPECT_EQ (shownFrame (render (rocker), "TestRocker"), 1);
    }
}
