#include "EditorTestSupport.h"
#include "gui/browsers/MidiControlComponent.h"
#include "gui/dialogs/OptionsWindow.h"
#include "gui/dialogs/StatusBar.h"
#include "gui/widgets/BlinkingComponent.h"
#include "gui/widgets/GFXAnimation.h"
#include "gui/widgets/GFXMultiStateButton.h"
#include "gui/widgets/GFXPanel.h"
#include "processor/AudioProcessorEditorWrapper.h"
#include "support/EditorSupport.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

using editortest::EditorRig;

namespace
{
class CountingEditor : public BasePluginEditor
{
public:
    explicit CountingEditor (BasePlugin* p) : BasePluginEditor (p) {}
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

// What ticks in the editor's tree: blinking widgets (and how many of them
// run their timers) and the framework keyboards whose state timer runs.
struct Ticking
{
    int blinking = 0, shownBlinking = 0, blinkTimers = 0, keyboards = 0, keyboardTimers = 0;

    explicit Ticking (juce::Component& root) { count (root, true); }

    void count (juce::Component& parent, bool parentShown)
    {
        for (auto* child : parent.getChildren())
        {
            const bool shown = parentShown && child->isVisible();
            if (auto* b = dynamic_cast<BlinkingComponent*> (child); b != nullptr && b->isBlinking())
            {
                ++blinking;
                shownBlinking += shown ? 1 : 0;
                blinkTimers += b->isBlinkTimerRunning() ? 1 : 0;
            }
            if (auto* k = dynamic_cast<juce::MidiKeyboardComponent*> (child))
            {
                ++keyboards;
                // The framework's keyboard keeps its timer behind a private base.
                keyboardTimers += ((juce::Timer&) *k).isTimerRunning() ? 1 : 0;
            }
            count (*child, shown);
        }
    }
};

TEST (BasePluginEditor, StartsInvisibleAndRefreshesOnlyWhileShown)
{
    Tessaron processor;
    CountingEditor editor (&processor);
    EXPECT_FALSE (editor.isVisible());
    editor.startTimer (BasePluginEditor::refreshIntervalMs);

    testsupport::pumpMessages (120);
    EXPECT_EQ (editor.refreshes, 0);

    {
        AudioProcessorEditorWrapper window (processor, editor);
        EXPECT_TRUE (editor.isVisible());
        EXPECT_EQ (editor.getParentComponent(), &window);
        EXPECT_EQ (window.getWidth(), editor.getWidth());
        EXPECT_EQ (window.getHeight(), editor.getHeight());
        EXPECT_TRUE (testsupport::pumpUntil ([&] { return editor.refreshes >= 2; }));

        // The wrapper follows the editor's size, status bar included.
        editor.setEditorSize (640, 480);
        EXPECT_EQ (window.getWidth(), 640);
        EXPECT_EQ (window.getHeight(), 480 + editor.getStatusBar().getHeight());
    }

    // Closing the window hides and detaches the editor, which lives on.
    EXPECT_FALSE (editor.isVisible());
    EXPECT_EQ (editor.getParentComponent(), nullptr);
    const int afterClose = editor.refreshes;
    testsupport::pumpMessages (120);
    EXPECT_EQ (editor.refreshes, afterClose);

    // Reopening shows the same editor again, at the size it had.
    AudioProcessorEditorWrapper again (processor, editor);
    EXPECT_TRUE (editor.isVisible());
    EXPECT_EQ (again.getWidth(), 640);
    EXPECT_EQ (again.getHeight(), 480 + editor.getStatusBar().getHeight());
}

TEST (BasePluginEditor, TheKeptEditorTicksOnlyWhileAWindowShowsIt)
{
    Tessaron plugin;
    auto* editor = testsupport::editorOf (plugin);
    ASSERT_NE (editor, nullptr);
    // Its refresh timer and its widgets' blinking (the 32 arpeggiator length
    // steps blink from the start) run only while a window shows it; its
    // keyboards' state timers never run, the refresh watches their keys.
    EXPECT_FALSE (editor->isRefreshRunning());
    const bool skin = editor->isSkinLoaded();
    {
        const Ticking closed (*editor);
        EXPECT_GE (closed.blinking, skin ? 32 : 0);
        EXPECT_GE (closed.keyboards, skin ? 2 : 1);
        EXPECT_EQ (closed.blinkTimers, 0);
        EXPECT_EQ (closed.keyboardTimers, 0);
    }

    plugin.createEditorEarly();
    EXPECT_EQ (plugin.getEditorComponent(), editor);

    // A host asks for the size at load time and may never open the window:
    // the answer comes from the hidden editor, which keeps its refresh stopped.
    EXPECT_EQ (plugin.getEditorBounds(), juce::Rectangle<int> (editor->getWidth(), editor->getHeight()));
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_FALSE (editor->isVisible());
    EXPECT_FALSE (editor->isRefreshRunning());

    for (int opening = 0; opening < 2; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> window (plugin.createEditor());
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (editor->getParentComponent(), window.get()) << opening;
        EXPECT_TRUE (editor->isVisible());
        EXPECT_TRUE (editor->isRefreshRunning());
        EXPECT_EQ (editor->getRefreshInterval(), 25);
        const Ticking open (*editor);
        // The arpeggiator's length steps blink in a row hidden until its mode shows it.
        EXPECT_EQ (open.blinkTimers, open.shownBlinking);
        EXPECT_LT (open.shownBlinking, open.blinking - (skin ? 31 : 0));
        EXPECT_GE (open.keyboards, skin ? 2 : 1);
        EXPECT_EQ (open.keyboardTimers, 0);
        window.reset();
        EXPECT_EQ (plugin.getEditorComponent(), editor);
        EXPECT_EQ (editor->getParentComponent(), nullptr);
        EXPECT_FALSE (editor->isVisible());
        EXPECT_FALSE (editor->isRefreshRunning());
        const Ticking closed (*editor);
        EXPECT_EQ (closed.blinkTimers, 0);
        EXPECT_EQ (closed.keyboardTimers, 0);
    }
}

TEST (BasePluginEditor, ShippedSkinSizesTheEditorAndEveryLookedUpNameResolves)
{
    EditorRig rig;
    auto& editor = rig.editor;
    EXPECT_TRUE (editor.isSkinLoaded());
    EXPECT_EQ (editor.getStatusBar().getHeight(), 16);
    EXPECT_EQ (editor.getWidth(), 1087);
    EXPECT_EQ (editor.getContentHeight(), 675);
    EXPECT_EQ (editor.getHeight(), 691);
    EXPECT_EQ (editor.getStatusBar().getBounds(), juce::Rectangle<int> (0, 675, 1087, 16));

    // Dialogs are centred above the status bar.
    juce::Rectangle<int> area;
    editor.getModalArea (area);
    EXPECT_EQ (area, juce::Rectangle<int> (0, 0, 1087, 675));

    const auto table = juce::File (MORVANTA_SKIN_TABLES).getChildFile ("required-names.csv");
    juce::StringArray lines;
    table.readLines (lines);
    lines.removeEmptyStrings();
    ASSERT_GT (lines.size(), 170);
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto name = lines[i].upToFirstOccurrenceOf (",", false, false);
        // Widget classes still to come are left out until they exist.
        if (GFXPanel::createWidget (lines[i].fromFirstOccurrenceOf (",", false, false), name, &editor) == nullptr)
            continue;
        EXPECT_NE (BasePluginEditor::findControllerByName (&editor, name), nullptr) << name;
    }
    EXPECT_NE (editor.getMidiLearnButton(), nullptr);
    EXPECT_NE (editor.getMidiActivityLed(), nullptr);
}

TEST (BasePluginEditor, NameIndexAnswersAsTheSearchDoes)
{
    // The search takes a direct child first, then goes child by child into
    // each whole subtree: "deep" is found under a, though b's is shallower.
    juce::Component root, a ("a"), a1 ("dup"), a11 ("deep"), b ("b"), b1 ("deep"), c ("dup");
    root.addChildComponent (a);
    a.addChildComponent (a1);
    a1.addChildComponent (a11);
    root.addChildComponent (b);
    b.addChildComponent (b1);
    root.addChildComponent (c);

    const auto index = BasePluginEditor::indexControllersByName (root);
    EXPECT_EQ (index.size(), 4u);
    for (auto* name : { "a", "b", "dup", "deep" })
        EXPECT_EQ (index.at (name), BasePluginEditor::findControllerByName (&root, name)) << name;
    EXPECT_EQ (index.at ("dup"), &c);
    EXPECT_EQ (index.at ("deep"), &a11);
}

TEST (BasePluginEditor, SkinRootTagIsMatchedIgnoringCaseAndAnyOtherRootBuildsNothing)
{
    Tessaron processor;
    struct Case
    {
        const char* tag;
        bool builds;
    };
    for (const auto& c : { Case { "pluginEDITOR", true }, Case { "SkinEditor", false } })
    {
        CountingEditor editor (&processor);
        const int before = editor.getNumChildComponents();
        juce::XmlElement root (c.tag);
        root.setAttribute ("background", "no-such-image.png");
        auto* knob = root.createNewChildElement ("Knob");
        knob->setAttribute ("name", "ExtraKnob");
        root.createNewChildElement ("MidiKeyboard")->setAttribute ("name", "PanelOnlyWidget");
        editor.createControllersFromXml (root);
        EXPECT_EQ (BasePluginEditor::findControllerByName (&editor, "ExtraKnob") != nullptr, c.builds) << c.tag;
        // Widgets that live only inside panels are not built at the top.
        EXPECT_EQ (editor.getNumChildComponents(), before + (c.builds ? 1 : 0)) << c.tag;
        // A missing background keeps the size.
        EXPECT_EQ (editor.getWidth(), 1087);
    }
}

TEST (BasePluginEditor, ValueReadoutsAndLearnPromptsRespectTheirPriorities)
{
    EditorRig rig;
    auto& editor = rig.editor;
    auto& bar = editor.getStatusBar();
    auto& map = *rig.processor.midiControl;
    auto* p = rig.automatableParameter();
    ASSERT_NE (p, nullptr);

    editor.parameterTouched (p);
    EXPECT_EQ (bar.getText(), p->getName() + ": " + rig.processor.getParameterDisplayText (p->getIndex()));
    EXPECT_EQ (bar.getPriority(), BasePluginEditor::mouseValuePriority);
    bar.clear();

    // Learning: the prompt follows each half of the selection.
    editor.eventFired (nullptr, EventsMap::toggleMidiLearnCommand);
    ASSERT_TRUE (map.isLearning());
    EXPECT_EQ (bar.getText(), "Waiting for a controller or parameter movement...");
    EXPECT_EQ (bar.getPriority(), 7);
    auto* button = editor.getMidiLearnButton();
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getState(), 1);
    EXPECT_TRUE (button->isBlinking());
    EXPECT_EQ (button->getBlinkPeriod(), 100);

    // A touched parameter becomes the learn choice; its readout (6) does not
    // push the prompt (7) away.
    editor.parameterTouched (p);
    testsupport::pumpMessages (20);
    EXPECT_EQ (bar.getText(), "'" + p->getName() + "' parameter is free. Waiting for a free controller now...");

    map.selectLearnController (21);
    testsupport::pumpMessages (20);
    EXPECT_EQ (bar.getText(), "CC# 21 is assigned to parameter '" + p->getName() + "'.");
    EXPECT_EQ (map.getParameterForController (21), p);

    map.setLearning (false);
    map.setLearning (true);
    map.selectLearnController (22);
    testsupport::pumpMessages (20);
    EXPECT_EQ (bar.getText(), "CC# 22 is free. Waiting for a parameter now...");

    // Leaving learn mode clears the bar and stops the blinking.
    editor.eventFired (nullptr, EventsMap::toggleMidiLearnCommand);
    EXPECT_FALSE (map.isLearning());
    EXPECT_EQ (bar.getText(), "");
    EXPECT_EQ (bar.getPriority(), 0);
    EXPECT_EQ (button->getState(), 0);
    EXPECT_FALSE (button->isBlinking());

    // A controller move shows the name and colon even with an empty text.
    map.handleController (juce::MidiMessage::controllerEvent (1, 21, 64));
    testsupport::pumpMessages (20);
    EXPECT_TRUE (bar.getText().startsWith (p->getName() + ": ")) << bar.getText();
    EXPECT_EQ (bar.getPriority(), BasePluginEditor::midiValuePriority);

    // The default-map notice.
    bar.clear();
    editor.defaultResourceChanged (nullptr);
    EXPECT_EQ (bar.getText(), "");
    editor.defaultResourceChanged (&editor.getMidiControlPage()->getDefaultBox());
    EXPECT_EQ (bar.getText(), "Default Map settings will be affected when plugin is loaded.");
    EXPECT_EQ (bar.getPriority(), 4);
}

TEST (BasePluginEditor, MidiLampLightsOnTheNextRefreshAndEachMessageRestartsItsHold)
{
    EditorRig rig;
    auto& editor = rig.editor;
    auto* led = editor.getMidiActivityLed();
    ASSERT_NE (led, nullptr);

    // Hidden (host window closed): the timer fires but the flag stays for later.
    rig.processor.midiActivity = 1;
    editor.timerCallback();
    EXPECT_EQ (rig.processor.midiActivity.load(), 1);
    EXPECT_EQ (led->getFrame(), 0);

    AudioProcessorEditorWrapper window (rig.processor, editor);
    editor.timerCallback();
    EXPECT_EQ (rig.processor.midiActivity.load(), 0);
    EXPECT_EQ (led->getFrame(), 1);
    EXPECT_TRUE (led->isTimerRunning());
    EXPECT_EQ (led->getTimerInterval(), 175);

    // A message during the hold starts the hold again (a stale longer
    // countdown stands for a hold already partly run).
    led->startTimer (1000);
    rig.processor.midiActivity = 1;
    editor.timerCallback();
    EXPECT_EQ (led->getTimerInterval(), 175);
    EXPECT_EQ (led->getFrame(), 1);

    // No message: the refresh leaves the lamp to its hold, which puts it out.
    editor.timerCallback();
    EXPECT_EQ (led->getFrame(), 1);
    led->timerCallback();
    EXPECT_EQ (led->getFrame(), 0);
    EXPECT_FALSE (led->isTimerRunning());

    // The refresh runs every 25 ms for the editor's whole life.
    EXPECT_TRUE (editor.isRefreshRunning());
    EXPECT_EQ (editor.getRefreshInterval(), 25);
}

TEST (BasePluginEditor, OptionsCommandShowsTheWindowAndClearsTheBar)
{
    EditorRig rig;
    auto& editor = rig.editor;
    editor.getStatusBar().setText ("x", 3, 0);
    editor.eventFired (nullptr, EventsMap::optionsCommand);
    EXPECT_TRUE (editor.getOptionsWindow().isVisible());
    EXPECT_EQ (editor.getStatusBar().getText(), "");
    editor.getOptionsWindow().hide();
    EXPECT_FALSE (editor.getOptionsWindow().isVisible());
}

TEST (BasePluginEditor, OptionsPagesOfTheSynthesizerGoBetweenTheBaseEditorsTwo)
{
    EditorRig rig;
    auto& tabs = rig.editor.getOptionsWindow().getTabbedComponent();
    // The shipped editor has put its own pages in already: back to the base's two.
    for (int i = tabs.getNumTabs(); --i >= 0;)
        if (! juce::StringArray ({ "Parameters", "Midi Control" }).contains (tabs.getTabNames()[i]))
            tabs.removeTab (i);
    EXPECT_EQ (tabs.getTabNames(), juce::StringArray ({ "Parameters", "Midi Control" }));
    EXPECT_EQ (tabs.getTabContentComponent (0), (juce::Component*) rig.editor.getHostParametersPage());
    EXPECT_EQ (tabs.getTabContentComponent (1), (juce::Component*) rig.editor.getMidiControlPage());

    // The insertions the synthesizer's editor makes, in its order.
    juce::Component synthesis, presets, inOut, gui;
    rig.editor.insertOptionsPage ("Synthesis", &synthesis, 1);
    rig.editor.insertOptionsPage ("In/Out", &inOut, 3);
    rig.editor.insertOptionsPage ("GUI", &gui, 4);
    rig.editor.insertOptionsPage ("Presets", &presets, 2);
    EXPECT_EQ (tabs.getTabNames(), juce::StringArray ({ "Parameters", "Synthesis", "Presets", "Midi Control", "In/Out", "GUI" }));
    EXPECT_EQ (tabs.getTabBackgroundColour (2), juce::Colour (0xffc5c5c5));

    // Changing the page clears the status bar.
    rig.editor.getStatusBar().setText ("x", 3, 0);
    tabs.setCurrentTabIndex (3);
    EXPECT_EQ (rig.editor.getStatusBar().getText(), "");
    for (int i = tabs.getNumTabs(); --i >= 0;)
        if (tabs.getTabContentComponent (i) == &synthesis || tabs.getTabContentComponent (i) == &presets
            || tabs.getTabContentComponent (i) == &inOut || tabs.getTabContentComponent (i) == &gui)
            tabs.removeTab (i);
}
} // namespace
