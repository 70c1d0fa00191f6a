// The synthesizer's editor on the shipped skin, driven as the skin's buttons
// and menus drive it: events, the parameters they write and the widgets
// that follow those parameters.
#include "gui/dialogs/StatusBar.h"
#include "gui/browsers/PresetBrowserWindow.h"
#include "gui/dialogs/GlobalPresetSettingsComponent.h"
#include "gui/dialogs/InstallFactoryPresetsWindow.h"
#include "gui/dialogs/TimbrePresetSettingsComponent.h"
#include "gui/browsers/MidiControlComponent.h"
#include "gui/dialogs/AboutWindow.h"
#include "gui/dialogs/OptionsWindow.h"
#include "gui/dialogs/TessaronPresetsSettingsComponent.h"
#include "gui/editor/ArpeggiatorController.h"
#include "gui/editor/PresetController.h"
#include "gui/editor/SynthesisViewController.h"
#include "gui/editor/TessaronEditor.h"
#include "gui/browsers/HostParametersComponent.h"
#include "gui/widgets/GFXAnimation.h"
#include "gui/widgets/GFXDisplay.h"
#include "gui/widgets/GFXMultiStateButton.h"
#include "gui/widgets/GFXPanel.h"
#include "gui/widgets/GFXToggleButton.h"
#include "gui/widgets/ImageMidiKeyboard.h"
#include "gui/widgets/InterfaceFonts.h"
#include "gui/widgets/NoteDisplay.h"
#include "gui/widgets/NumericDisplay.h"
#include "gui/widgets/NumericDisplayCells.h"
#include "gui/widgets/PitchBender.h"
#include "parameters/EventIds.h"
#include "parameters/ParameterIds.h"
#include "engine/SynthEngine.h"
#include "processor/AudioProcessorEditorWrapper.h"
#include "support/EditorSupport.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace
{
// Each test gets a fresh processor and an editor obtained from it. The helpers then act at three
// levels: fire() hands an event id to the editor's handler, set() and value() go straight to the
// parameters, and widget(), shown() and buttonState() look at what the skin shows by name. An
// event's effect on a parameter can be read back at once, but a widget that follows the parameter
// needs settle() in between.
class TessaronEditorTest : public ::testing::Test
{
protected:
    // The processor must exist before the editor, which is obtained from it. Both checks end SetUp
    // early, and googletest then leaves out the test body, so the tests can use the editor without
    // testing it for null. MainPanel serves as the probe: if it cannot be found, the names the
    // tests rely on cannot be either, and the test is skipped instead of failed.
    void SetUp() override
    {
        processor = std::make_unique<Tessaron>();
        editor = testsupport::editorOf (*processor);
        ASSERT_NE (editor, nullptr);
        if (TessaronEditor::findControllerByName (editor, "MainPanel") == nullptr)
            GTEST_SKIP() << "no embedded skin";
    }

    // Parameter notifications reach the editor asynchronously.
    void settle() { testsupport::pumpMessages (30); }

    // Looks a component up by its skin name and casts it to the type the test needs. An unknown
    // name and a component of another type end the same way: a recorded failure carrying the name,
    // and a null result. The failure does not stop the test, so names passed here must exist in
    // the skin with that type.
    template <class Widget = juce::Component>
    Widget* widget (const juce::String& name)
    {
        auto* w = dynamic_cast<Widget*> (TessaronEditor::findControllerByName (editor, name));
        EXPECT_NE (w, nullptr) << name;
        return w;
    }

    int value (int index) { return processor->parameterManager.getIntValue (index); }
    void set (int index, int v) { processor->parameterManager.setIntValue (index, v); }
    // Calls the handler directly with no source component, so the event is handled before fire()
    // returns, without a message loop turn.
    void fire (int uid) { editor->eventFired (nullptr, uid); }
    // For the buttons checked with it, 1 stands for lit or selected and 0 for dark.
    int buttonState (const juce::String& name) { return widget<GFXMultiStateButton> (name)->getState(); }
    bool shown (const juce::String& name) { return widget (name)->isVisible(); }
    // Layers 1..8 as the buttons count them.
    static int mute (int layer) { return LayerParameterLayout::indexOfCopy (layer - 1, ParameterId::mute); }

    std::unique_ptr<Tessaron> processor;
    // A plain pointer that the fixture does not delete; it is fetched from the processor in SetUp
    // and used only while that processor lives.
    TessaronEditor* editor = nullptr;
};
} // namespace

// Checks the state a new editor is in before any event: how many skin widgets it found, which view
// and panels show, what the menus hold and whether the factory preset window is open. Later tests
// build on this start, for instance on the synthesis view being current.
TEST_F (TessaronEditorTest, FindsTheSkinWidgetsAndStartsInTheSynthesisView)
{
    // The matrix views join when the skin's ModulationMatrix tag builds them.
    int matrices = 0;
    // Names count from 1, and a matrix view that was not built adds nothing. With all eight
    // present the expected total below is 166 + 8 = 174; with none it is 166.
    for (int n = 1; n <= 8; ++n)
        matrices += TessaronEditor::findControllerByName (editor, "ModulationMatrixLayer" + juce::String (n)) != nullptr ? 1 : 0;
    // An exact count, so a skin widget that is added, removed or renamed shows up here and the 166
    // has to move with it.
    EXPECT_EQ (editor->getNumFoundWidgets(), 166 + matrices);

    EXPECT_EQ (editor->getCurrentView(), TessaronEditor::synthesisView);
    EXPECT_TRUE (shown ("SynthesisPanel"));
    EXPECT_FALSE (shown ("MixerPanel"));
    EXPECT_FALSE (shown ("ModulationMatrixPanel"));
    EXPECT_EQ (buttonState ("SelectViewSynthButton"), 1);
    EXPECT_EQ (buttonState ("SelectViewMixerButton"), 0);
    // The length rows share their place with the gate and tie rows and show only in the length
    // mode, which is off at the start. Hence step 1 of the length row is hidden while step 16 of
    // the gate row shows.
    EXPECT_FALSE (shown ("ArpeLengthRow1Step1Button"));
    EXPECT_TRUE (shown ("ArpeGateStep16Button"));
    EXPECT_FALSE (shown ("BottomPanelNoKeyboard"));

    // The menus list the effects and vocal types, ticked as the parameters stand.
    EXPECT_EQ (editor->getSynthesisView().getInsertEffectMenu().getNumItems(), 9);
    EXPECT_EQ (editor->getSynthesisView().getVocalTypeMenu().getNumItems(), 6);
    // Position 4 counts from zero, so Phaser is the fifth entry. It is the same number that the
    // insert effect parameter takes for the phaser.
    EXPECT_EQ (editor->getSynthesisView().getInsertEffectMenu().getItem (4)->name, "Phaser");

    // Empty preset folders: the factory presets are offered at once.
    ASSERT_NE (editor->getInstallFactoryPresetsWindow(), nullptr);
    // Compared with what the processor reports instead of a fixed value, so the test holds both on
    // a machine with presets and on one without.
    EXPECT_EQ (editor->getInstallFactoryPresetsWindow()->isVisible(), ! processor->hasPresetFiles());
}

// Fires each browse event and checks that the browser of the matching preset kind opens, with its
// own title and size.
TEST_F (TessaronEditorTest, BrowseEventsShowTheirKindsBrowser)
{
    // One row per browse event. The sizes are those with the keyboard shown; without the keyboard
    // the browsers are lower.
    const struct
    {
        int uid;
        PresetKind kind;
        const char* title;
        int width, height;
    } browsers[] = {
        { EventsMap::browsePresetsCommand, PresetKind::global, "Presets", 1024, 620 },
        { EventId::browseTimbres, PresetKind::timbre, "Timbres", 900, 550 },
        { EventId::browseArpePresets, PresetKind::arpeggiator, "Arpe", 800, 500 },
        { EventId::browseFx1Presets, PresetKind::reverb, "Reverb", 800, 500 },
        { EventId::browseFx2Presets, PresetKind::delay, "Delay", 800, 500 },
    };
    for (const auto& b : browsers)
    {
        // The window is fetched before the event fires: browsers exist from the start as hidden
        // children of the editor, and the event only makes them visible.
        auto* window = editor->getPresets().getBrowserWindow (b.kind);
        ASSERT_NE (window, nullptr) << b.title;
        EXPECT_EQ (window->getTitle(), b.title);
        EXPECT_EQ (window->getParentComponent(), editor);
        EXPECT_EQ (window->getWidth(), b.width) << b.title;
        EXPECT_EQ (window->getHeight(), b.height) << b.title;
        EXPECT_FALSE (window->isVisible()) << b.title;
        fire (b.uid);
        EXPECT_TRUE (window->isVisible()) << b.title;
        // Hidden again so that one browser at a time is open when the next row is checked.
        window->hide();
    }
}

// Checks that the two preset settings events open their own windows, then that the options window
// carries its six pages in the expected order.
TEST_F (TessaronEditorTest, PresetSettingsEventsShowTheirWindowsAndTheOptionsHoldAllSixPages)
{
    // The windows are held as plain components because visibility and parent are all the table
    // needs; title and hiding are reached by casts further down.
    struct Window
    {
        int uid;
        juce::Component* window;
        const char* title;
    };
    const Window windows[] = {
        { EventId::globalPresetSettings, editor->getPresets().getGlobalPresetSettingsWindow(), "Global Preset Settings" },
        { EventId::timbrePresetSettings, editor->getPresets().getTimbrePresetSettingsWindow(), "Timbre Preset Settings" },
    };
    for (const auto& w : windows)
    {
        ASSERT_NE (w.window, nullptr) << w.title;
        EXPECT_EQ (w.window->getParentComponent(), editor);
        EXPECT_FALSE (w.window->isVisible()) << w.title;
        fire (w.uid);
        EXPECT_TRUE (w.window->isVisible()) << w.title;
        // Wrapped in a juce::String so that the texts are compared and not two character pointers.
        EXPECT_EQ (dynamic_cast<WindowComponent*> (w.window)->getTitle(), juce::String (w.title));
        dynamic_cast<ModalComponent*> (w.window)->hide();
    }

    auto& tabs = editor->getOptionsWindow().getTabbedComponent();
    // The order matters only here. The other tests look a page up by its tab name, so renaming a
    // tab breaks them while reordering does not.
    EXPECT_EQ (tabs.getTabNames(), juce::StringArray ({ "Parameters", "Synthesis", "Presets", "Midi Control", "In/Out", "GUI" }));
}

// Every window of the editor darkens what lies behind it while it is shown, so
// the user sees that the editor underneath does not take clicks.
TEST_F (TessaronEditorTest, EveryWindowDimsTheEditorBehindIt)
{
    // This window opens by itself when there are no preset files. Left open, it would darken the
    // corner before the bright reference is taken, and every comparison below would start from a
    // wrong colour.
    editor->getInstallFactoryPresetsWindow()->hide();
    auto& options = editor->getOptionsWindow();
    auto& tabs = options.getTabbedComponent();
    // The page is kept for the last part of the test, where its update button opens a second
    // window over the options.
    auto* presetsPage =
        dynamic_cast<TessaronPresetsSettingsComponent*> (tabs.getTabContentComponent (tabs.getTabNames().indexOf ("Presets")));
    ASSERT_NE (presetsPage, nullptr);

    // The corner stays outside every window; it darkens by black at alpha 84 per dimming window.
    const auto corner = [this] { return editor->createComponentSnapshot ({ 0, 0, 4, 4 }).getPixelAt (1, 1); };
    // The reference colour, taken with no window showing. All expected values are derived from it,
    // so the test does not depend on the colour of the skin.
    const auto bright = corner();
    // Each dimming window scales a channel by (255 - 84) / 255, about 0.67, and stacked windows
    // multiply. A red of 200 is expected near 134 behind one window and near 90 behind two.
    const auto expectDimmed = [&] (int times, const juce::String& name) {
        const auto pixel = corner();
        double factor = 1.0;
        for (int i = 0; i < times; ++i)
            factor *= (255.0 - ModalComponent::CoveringWindow::dimmingAlpha) / 255.0;
        // Two levels of tolerance cover the rounding of 8-bit blending, which can add up when two
        // windows lie over each other.
        EXPECT_NEAR (pixel.getRed(), bright.getRed() * factor, 2.0) << name;
        EXPECT_NEAR (pixel.getGreen(), bright.getGreen() * factor, 2.0) << name;
        EXPECT_NEAR (pixel.getBlue(), bright.getBlue() * factor, 2.0) << name;
    };
    // Guards the test itself: on a nearly black corner the dimming would be smaller than the
    // tolerance, and the checks would pass without showing anything. At brightness 0.1 a channel
    // near 25 still drops by about 8.
    ASSERT_GT (bright.getBrightness(), 0.1f);

    std::vector<std::pair<juce::String, ModalComponent*>> windows {
        { "About", editor->getAboutWindow() },
        { "Factory presets", editor->getInstallFactoryPresetsWindow() },
        { "Global settings", editor->getPresets().getGlobalPresetSettingsWindow() },
        { "Timbre settings", editor->getPresets().getTimbrePresetSettingsWindow() },
        { "Options", &options },
    };
    // Adds one browser per preset kind from the shared list, so a new kind is covered without a
    // change here.
    for (auto kind : allPresetKinds)
        windows.emplace_back ("Browser " + std::to_string ((int) kind), editor->getPresets().getBrowserWindow (kind));
    for (auto& [name, window] : windows)
    {
        ASSERT_NE (window, nullptr) << name;
        window->show();
        expectDimmed (1, name);
        window->hide();
        // Compared exactly, without tolerance: after hiding, nothing of the dimming may stay
        // behind. It also means that the next window starts from the bright corner again.
        EXPECT_EQ (corner(), bright) << name;
    }

    // The author update window opens over the options: twice as dark.
    options.show();
    tabs.setCurrentTabIndex (tabs.getTabNames().indexOf ("Presets"));
    // Calls the page's click handler with its own button, so the window is open when the call
    // returns and can be checked at once.
    presetsPage->buttonClicked (&presetsPage->getUpdateButton());
    auto& update = presetsPage->getUpdateWindow();
    ASSERT_TRUE (update.isVisible());
    expectDimmed (2, "Author update");
    // Messages are pumped until the OK button becomes usable, and only then are the windows
    // hidden, the upper one first.
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return update.getOkButton().isEnabled(); }));
    update.hide();
    options.hide();
}

// The option pages with a default-file row show it whole: the row lies inside
// its page, its box and path field inside the row, and the field starts after
// the whole "Default map" label.
TEST_F (TessaronEditorTest, DefaultFileRowsStayWholeInsideTheirPages)
{
    auto& options = editor->getOptionsWindow();
    auto& tabs = options.getTabbedComponent();
    options.show();
    // Pairs the name of a tab with the default-file row expected on that page; the name also marks
    // the failure messages.
    const std::pair<const char*, DefaultResourceCheckBox*> rows[] = {
        { "Midi Control", &editor->getMidiControlPage()->getDefaultBox() },
        { "Parameters", &editor->getHostParametersPage()->getDefaultBox() },
    };
    for (auto& [tab, row] : rows)
    {
        tabs.setCurrentTabIndex (tabs.getTabNames().indexOf (tab));
        auto* page = tabs.getCurrentContentComponent();
        // The row may sit at any depth inside the page, so its bounds are converted to the page's
        // coordinates before they are compared. This check has to stop the test, since the lines
        // below use the page.
        ASSERT_TRUE (page != nullptr && page->isParentOf (row)) << tab;
        const auto inPage = page->getLocalArea (row, row->getLocalBounds());
        EXPECT_TRUE (page->getLocalBounds().contains (inPage)) << tab << " " << inPage.toString();
        // The page must itself lie inside the tabbed component; a row that fits an overhanging
        // page could still be cut off.
        EXPECT_TRUE (tabs.getLocalBounds().contains (tabs.getLocalArea (page, page->getLocalBounds()))) << tab;

        auto& box = row->getCheckBox();
        auto& path = row->getPathComponent();
        EXPECT_TRUE (row->getLocalBounds().contains (box.getBounds())) << tab;
        EXPECT_TRUE (row->getLocalBounds().contains (path.getBounds())) << tab << " " << path.getBounds().toString();
        // The x position where the label ends: the left edge of the box, 15 + 5 pixels, then the
        // measured width of the text. With the box at 0 and a text 70 wide that is 90, so the box
        // must reach at least 90 and the path field may start at 95 or later. The width comes from
        // the interface's text font, so a change of font moves the limit with it.
        const int labelEnd = box.getX() + 15 + 5 + juce::roundToInt (InterfaceFonts::text().getStringWidthFloat (box.getText()));
        EXPECT_GE (box.getRight(), labelEnd) << tab;
        EXPECT_GE (path.getX(), labelEnd + 5) << tab;
    }
    options.hide();
}

// Goes through the three views and checks in each one that a single panel shows and a single
// button is lit.
TEST_F (TessaronEditorTest, ViewEventsShowOnePanelAndLightItsButton)
{
    // The row order makes each event a real change: the editor starts in the synthesis view, goes
    // to the mixer, then the matrix, and returns to the synthesis view last.
    const struct
    {
        int uid, view;
        const char* panel;
        const char* button;
    } views[] = {
        { EventId::selectMixerView, TessaronEditor::mixerView, "MixerPanel", "SelectViewMixerButton" },
        { EventId::selectModulationMatrixView, TessaronEditor::matrixView, "ModulationMatrixPanel", "SelectViewFMMButton" },
        { EventId::selectSynthesisView, TessaronEditor::synthesisView, "SynthesisPanel", "SelectViewSynthButton" },
    };
    for (const auto& v : views)
    {
        fire (v.uid);
        EXPECT_EQ (editor->getCurrentView(), v.view);
        // All three panels and buttons are checked after each switch, so one that stays on from
        // the previous view is caught. There is no settle() here: the switch has to be complete
        // when the event returns.
        for (const auto& other : views)
        {
            EXPECT_EQ (shown (other.panel), other.view == v.view) << other.panel << " in view " << v.view;
            EXPECT_EQ (buttonState (other.button), other.view == v.view ? 1 : 0) << other.button;
        }
    }
}

// Selecting layer 5 must light its button alone, show its matrix alone and move the on-screen
// keyboard to that layer's MIDI channel.
TEST_F (TessaronEditorTest, SelectingALayerLightsOnlyItsButtonAndFollowsItsChannel)
{
    // Layer copies count from zero, so copy 4 is layer 5. The channel is set before the layer is
    // selected, so the keyboard can only learn it by following the selection.
    set (LayerParameterLayout::indexOfCopy (4, ParameterId::midiChannel), 7);
    fire (EventId::selectLayer5);
    EXPECT_EQ (value (ParameterId::selectedLayer), 5);
    settle();
    for (int n = 1; n <= 8; ++n)
    {
        EXPECT_EQ (buttonState ("Layer" + juce::String (n) + "SelectButton"), n == 5 ? 1 : 0) << n;
        // The matrix views may be absent from the skin, so the lookup is done directly; widget()
        // would report a missing one as a failure.
        if (auto* matrix = TessaronEditor::findControllerByName (editor, "ModulationMatrixLayer" + juce::String (n)))
        {
            EXPECT_EQ (matrix->isVisible(), n == 5) << n;
        }
    }
    auto* keyboard = widget<ImageMidiKeyboard> ("Keyboard");
    // Needs both steps to have worked: the selection reached the keyboard, and the channel was
    // read from layer 5 and not from another layer.
    EXPECT_EQ (keyboard->getMidiChannel(), 7);
}

// Checks that one event serves as a toggle and how it decides which way to go, then that the vowel
// button wraps round after its last value.
TEST_F (TessaronEditorTest, MuteAllButTogglesBackAndVowelsCycle)
{
    fire (EventId::muteAllLayersBut3);
    for (int l = 1; l <= 8; ++l)
        EXPECT_EQ (value (mute (l)), l == 3 ? 0 : 1) << l;
    // Layer 3 already plays alone, so the same event now releases all the others instead of muting
    // them again.
    fire (EventId::muteAllLayersBut3);
    for (int l = 1; l <= 8; ++l)
        EXPECT_EQ (value (mute (l)), 0) << l;

    // Layer 3 muted alone: one press unmutes it and mutes the others.
    set (mute (3), 1);
    // With layer 3 muted and the rest open, the event takes the muting direction: layer 3 goes
    // from 1 to 0 and the other seven from 0 to 1.
    fire (EventId::muteAllLayersBut3);
    for (int l = 1; l <= 8; ++l)
        EXPECT_EQ (value (mute (l)), l == 3 ? 0 : 1) << l;

    // The plain mute event touches layer 3 alone. It was just unmuted, so the toggle brings it to
    // 1.
    fire (EventId::muteLayer3);
    EXPECT_EQ (value (mute (3)), 1);

    const int vowel1 = ParameterId::vowel1;
    set (vowel1, 4); // U
    // From 4, the last vowel, the step wraps to 0; the next one is an ordinary step to 1.
    fire (EventId::toggleVowel1);
    EXPECT_EQ (value (vowel1), 0); // A
    fire (EventId::toggleVowel1);
    EXPECT_EQ (value (vowel1), 1); // E
}

// The pattern length lights the length buttons up to the chosen step and takes the later gate and
// tie buttons out of use. The length mode then only changes which rows show.
TEST_F (TessaronEditorTest, ArpeLengthDisablesLaterStepsAndLengthModeSwapsRows)
{
    fire (EventId::setArpeLengthTo5);
    EXPECT_EQ (value (ParameterId::arpeLength), 5);
    settle();
    // With length 5, steps 1 to 5 are lit and usable, and 6 to 16 are dark and disabled. Going
    // through all sixteen covers both sides of the boundary between 5 and 6.
    for (int s = 1; s <= 16; ++s)
    {
        const auto step = juce::String (s);
        EXPECT_EQ (buttonState ("ArpeLengthRow1Step" + step + "Button"), s <= 5 ? 1 : 0) << s;
        EXPECT_EQ (widget ("ArpeGateStep" + step + "Button")->isEnabled(), s <= 5) << s;
        EXPECT_EQ (widget ("ArpeTieStep" + step + "Button")->isEnabled(), s <= 5) << s;
    }

    fire (EventId::toggleArpeLengthMode); // on: the rows swap, no parameter moves
    EXPECT_TRUE (editor->getArpeggiator().isLengthMode());
    EXPECT_EQ (buttonState ("ArpeLengthButton"), 1);
    // The length buttons take the place of the gate and tie buttons, so the two sets must not show
    // together. Step 9 stands for the second length row.
    EXPECT_TRUE (shown ("ArpeLengthRow2Step9Button"));
    EXPECT_FALSE (shown ("ArpeGateStep9Button"));
    EXPECT_FALSE (shown ("ArpeTieStep9Button"));
    EXPECT_EQ (value (ParameterId::arpeLength), 5);
    fire (EventId::toggleArpeLengthMode);
    EXPECT_FALSE (shown ("ArpeLengthRow2Step9Button"));
    EXPECT_TRUE (shown ("ArpeGateStep9Button"));
}

TEST_F (TessaronEditorTest, InsertEffectMenuSetsTheEffectAndShowsOnlyItsPanel)
{
    // The position in this list is the effect number, so the order must match the values of the
    // insert effect parameter: 4 is the phaser, 8 the tremolo, 0 the bypass.
    const char* panels[] = { "BypassPanel",      "ChorusPanel",     "FlangerPanel",   "StringEnsemblePanel", "PhaserPanel",
                             "VowelFilterPanel", "DistortionPanel", "DecimatorPanel", "TremoloPanel" };
    for (int effect : { 4, 8, 0 })
    {
        // The choice is passed straight to the menu's callback, so no popup has to open. The menu
        // given as first argument tells the controller which parameter is meant, as the vocal type
        // call at the end shows.
        editor->getSynthesisView().popupMenuItemSelected (&editor->getSynthesisView().getInsertEffectMenu(), effect);
        EXPECT_EQ (value (ParameterId::insertEffect), effect);
        settle();
        for (int i = 0; i < 9; ++i)
        {
            // Panel and tick mark are checked for all nine effects, so a panel or tick left over
            // from the previous choice fails too.
            EXPECT_EQ (shown (panels[i]), i == effect) << panels[i] << " for " << effect;
            EXPECT_EQ (editor->getSynthesisView().getInsertEffectMenu().findItem (i)->ticked, i == effect);
        }
    }
    editor->getSynthesisView().popupMenuItemSelected (&editor->getSynthesisView().getVocalTypeMenu(), 3);
    EXPECT_EQ (value (ParameterId::vowelVocalType), 3);
}

TEST_F (TessaronEditorTest, SyncAndJoinSwitchesSwapOrDisableTheControlsTheyReplace)
{
    // Each switch on: the widgets it replaces are hidden or out of use and
    // its own are shown; off again: the other way round.
    for (int on : { 1, 0 })
    {
        // All three switches are set before one settle(), so the two LFOs and the delay are
        // checked for each setting in a single pass.
        set (ParameterId::lfo1Sync, on);
        set (ParameterId::lfo2Sync, on);
        set (ParameterId::fx2DelayTimeJoinChannels, on);
        settle();
        for (const char* lfo : { "LFO1", "LFO2" })
        {
            EXPECT_EQ (shown (juce::String (lfo) + "RateKnob"), on == 0) << lfo << " sync " << on;
            EXPECT_EQ (shown (juce::String (lfo) + "NoteRateSwitch"), on != 0) << lfo << " sync " << on;
        }
        // The join switch acts in two ways on the right channel: its two time fields stay visible
        // but disabled, while its scale switch is hidden.
        EXPECT_EQ (widget ("FX2DelayTimeRightNominator")->isEnabled(), on == 0) << "join " << on;
        EXPECT_EQ (widget ("FX2DelayTimeRightDenominator")->isEnabled(), on == 0) << "join " << on;
        EXPECT_EQ (shown ("FX2DelayRightScaleSwitch"), on == 0) << "join " << on;
    }
}

// The limit applies to the product of polyphony and unisono voices, and both displays blink
// together when it is exceeded.
TEST_F (TessaronEditorTest, VoiceCountsBlinkAboveThirtyTwo)
{
    // A display without digit cells counts as not blinking; without the size check the first cell
    // could not be read.
    const auto blinking = [this] (const char* name) {
        auto* display = widget<NumericDisplay> (name);
        return display->getNumDigitCells() > 0 && display->getDigitCell (0)->isBlinking();
    };
    // Both sides of the limit: 9 x 4 = 36 and 3 x 11 = 33 blink, while 8 x 4 and 32 x 1 are
    // exactly 32 and do not. The second case also shows that blinking stops again after the first
    // one started it.
    const struct
    {
        int polyphony, unisono;
        bool blinks;
    } cases[] = { { 9, 4, true }, { 8, 4, false }, { 32, 1, false }, { 3, 11, true } };
    for (const auto& c : cases)
    {
        set (ParameterId::polyphonyVoices, c.polyphony);
        set (ParameterId::unisonoVoices, c.unisono);
        settle();
        EXPECT_EQ (blinking ("PolyphonyVoicesDisplay"), c.blinks) << c.polyphony << " x " << c.unisono;
        EXPECT_EQ (blinking ("UnisonoVoicesDisplay"), c.blinks) << c.polyphony << " x " << c.unisono;
    }
}

// Opens the same editor in a window twice, first without and then with the keyboard, and checks
// that editor, options and browsers take the sizes of each layout. The second half shows that the
// smaller layout leaves nothing behind.
TEST_F (TessaronEditorTest, HiddenKeyboardShrinksTheEditorWhenItIsShown)
{
    // The window as wide as the layout switch makes it: every tab and every
    // control of the six pages stays inside.
    auto& options = editor->getOptionsWindow();
    auto& tabs = options.getTabbedComponent();
    // Run once per layout, with the options shown. It checks the width, that no tab button
    // overhangs the tab bar, and that no visible control overhangs its page.
    const auto expectOptionsFit = [&] (const char* state) {
        EXPECT_EQ (options.getWidth(), 800) << state;
        auto& bar = tabs.getTabbedButtonBar();
        ASSERT_EQ (tabs.getNumTabs(), 6);
        for (int i = 0; i < tabs.getNumTabs(); ++i)
            EXPECT_TRUE (bar.getLocalBounds().contains (bar.getTabButton (i)->getBounds())) << state << " " << i;
        for (int i = 0; i < tabs.getNumTabs(); ++i)
        {
            // Each page is made current before its controls are measured, so the bounds belong to
            // the page as it is shown in this layout.
            tabs.setCurrentTabIndex (i);
            auto* page = tabs.getCurrentContentComponent();
            for (auto* child : page->getChildren())
            {
                // A hidden control may have any bounds, as the user does not see it.
                if (child->isVisible())
                {
                    EXPECT_TRUE (page->getLocalBounds().contains (child->getBounds()))
                        << state << " " << tabs.getTabNames()[i] << " " << child->getBounds().toString();
                }
            }
        }
    };

    // Must be set before the window is created, since opening the editor in a window is what
    // applies the layout.
    processor->keyboardVisible = false;
    {
        // Kept in its own block so that this window is gone before a second one is built around
        // the same editor.
        AudioProcessorEditorWrapper window (*processor, *editor);
        options.show();
        expectOptionsFit ("without keyboard");
        options.hide();
        EXPECT_FALSE (shown ("BottomPanel"));
        EXPECT_TRUE (shown ("BottomPanelNoKeyboard"));
        EXPECT_EQ (editor->getWidth(), 1087);
        EXPECT_EQ (editor->getHeight(), 474);
        EXPECT_EQ (window.getHeight(), 474);
        // The options, otherwise 600 high, and the browsers, otherwise up to 620 high, all come
        // down to 426 so that they fit into an editor of 474.
        EXPECT_EQ (editor->getOptionsWindow().getHeight(), 426);
        // The lower page holds fewer parameter rows per column: 12 here against 20 with the
        // keyboard.
        EXPECT_EQ (editor->getHostParametersPage()->getList().getRowsPerColumn(), 12);
        for (auto kind : allPresetKinds)
            EXPECT_EQ (editor->getPresets().getBrowserWindow (kind)->getHeight(), 426) << (int) kind;
    }
    processor->keyboardVisible = true;
    AudioProcessorEditorWrapper again (*processor, *editor);
    EXPECT_TRUE (shown ("BottomPanel"));
    // The full height is 691, which is 217 more than without the keyboard.
    EXPECT_EQ (editor->getHeight(), 675 + 16);
    EXPECT_EQ (editor->getPresets().getBrowserWindow (PresetKind::global)->getHeight(), 620);
    EXPECT_EQ (editor->getPresets().getBrowserWindow (PresetKind::timbre)->getHeight(), 550);
    EXPECT_EQ (editor->getHostParametersPage()->getList().getRowsPerColumn(), 20);
    EXPECT_EQ (options.getHeight(), 600);
    options.show();
    expectOptionsFit ("with keyboard");
    options.hide();
}

// Pasting is a question answered later, so the test changes the selected layer between question
// and answer. The paste must go to the layer selected when the answer comes, not to the one
// selected when the question was asked.
TEST_F (TessaronEditorTest, ClipboardPastesIntoTheLayerEditedWhenTheUserAnswers)
{
    auto* status = &editor->getStatusBar();
    // With an empty clipboard the event reports so in the status bar and asks nothing, hence no
    // alert exists afterwards.
    fire (EventId::pasteTimbre); // with nothing copied
    EXPECT_EQ (status->getText(), "Clipboard is empty");
    EXPECT_EQ (editor->getPresets().getTimbrePasteAlert(), nullptr);

    const int cutoff = ParameterId::vcfFrequency;
    // Gives layer 1 a recognisable cutoff, so a look at that one parameter tells whether a layer
    // has received the copied timbre.
    processor->parameterManager.getParameter (LayerParameterLayout::indexOfCopy (0, cutoff))->setNormalisedValue (0.125f, true);
    fire (EventId::copyTimbre); // of layer 1
    EXPECT_EQ (status->getText(), "Timbre copied to clipboard");

    set (ParameterId::selectedLayer, 2);
    fire (EventId::pasteTimbre);
    ASSERT_NE (editor->getPresets().getTimbrePasteAlert(), nullptr);
    set (ParameterId::selectedLayer, 4); // the answer comes after another layer was chosen
    // Delivers the user's answer by hand: result 2 accepts the paste and 1 declines it, as the
    // calls below show.
    editor->alertWindowResult (editor->getPresets().getTimbrePasteAlert(), 2);
    // Selected layer 4 is copy 3 and must hold the copied value. Layer 2, copy 1, was selected
    // when the question came up and must be unchanged.
    EXPECT_FLOAT_EQ (processor->parameterManager.getNormalisedValue (LayerParameterLayout::indexOfCopy (3, cutoff)), 0.125f);
    EXPECT_NE (processor->parameterManager.getNormalisedValue (LayerParameterLayout::indexOfCopy (1, cutoff)), 0.125f);
    EXPECT_EQ (status->getText(), "Timbre pasted from clipboard");

    // The clipboard keeps its timbre; "No" changes nothing.
    set (ParameterId::selectedLayer, 6);
    fire (EventId::pasteTimbre);
    editor->alertWindowResult (editor->getPresets().getTimbrePasteAlert(), 1);
    EXPECT_NE (processor->parameterManager.getNormalisedValue (LayerParameterLayout::indexOfCopy (5, cutoff)), 0.125f);
    // Asks again without a new copy: the paste succeeds only if neither the earlier paste nor the
    // refusal emptied the clipboard.
    fire (EventId::pasteTimbre);
    editor->alertWindowResult (editor->getPresets().getTimbrePasteAlert(), 2);
    EXPECT_FLOAT_EQ (processor->parameterManager.getNormalisedValue (LayerParameterLayout::indexOfCopy (5, cutoff)), 0.125f);

    fire (EventId::pasteArpePreset); // the arpeggiator clipboard is its own
    EXPECT_EQ (editor->getPresets().getArpePasteAlert(), nullptr);
}

// Types a letter into each name display and checks that the parameter behind it takes the new
// text.
TEST_F (TessaronEditorTest, NamesTypedIntoTheDisplaysNameTheirPresets)
{
    // The timbre display names the edited layer's timbre through the template.
    fire (EventId::selectLayer3);
    settle();
    // Layer 3 is being edited, so the timbre and arpeggiator displays must write copy 2. The last
    // row names layer 6 directly, copy 5, although that layer is not the edited one.
    const struct
    {
        const char* display;
        int index;
    } cases[] = {
        { "GlobalPresetNameDisplay", ParameterId::presetName },
        { "TimbreNameDisplay", LayerParameterLayout::indexOfCopy (2, ParameterId::timbrePresetName) },
        { "ArpePresetNameDisplay", LayerParameterLayout::indexOfCopy (2, ParameterId::arpePresetName) },
        { "FX1PresetNameDisplay", ParameterId::fx1PresetName },
        { "FX2PresetNameDisplay", ParameterId::fx2PresetName },
        { "Layer6PresetName", LayerParameterLayout::indexOfCopy (5, ParameterId::timbrePresetName) },
    };
    for (const auto& c : cases)
    {
        auto* display = widget<GFXDisplay> (c.display);
        // Goes through the handlers in the order a user would cause them: click into the display,
        // type a letter, confirm with Return. The parameter is compared after Return.
        display->focusGained (juce::Component::focusChangedByMouseClick);
        display->keyPressed (juce::KeyPress ('Q', juce::ModifierKeys::shiftModifier, 'Q'));
        display->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // Shows that the letter arrived. Without this check an ignored key press would leave
        // display and parameter equal, and the comparison below would pass for the wrong reason.
        ASSERT_TRUE (display->getText().endsWith ("Q")) << c.display;
        EXPECT_EQ (processor->parameterManager.getTextValue (c.index), display->getText()) << c.display;
    }
}

// A click changes the padlock at once, while the button follows through the message loop. The lock
// is therefore checked directly and the button by pumping until it has caught up.
TEST_F (TessaronEditorTest, PadlockButtonsFollowThePadlocks)
{
    auto* button = widget<GFXMultiStateButton> ("Layer2PadlockButton");
    editor->buttonClicked (button);
    // Padlocks count layers from zero, so the button of layer 2 belongs to padlock 1.
    EXPECT_TRUE (processor->getLayerPadlock (1).isLocked());
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return button->getState() == 1; }));
    editor->buttonClicked (button);
    EXPECT_FALSE (processor->getLayerPadlock (1).isLocked());
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return button->getState() == 0; }));

    auto* arpe = widget<GFXMultiStateButton> ("ArpePadlockButton");
    // This button is handled by the arpeggiator's controller instead of the editor, and it locks
    // the arpeggiator of whichever layer is being edited.
    editor->getArpeggiator().buttonClicked (arpe);
    EXPECT_TRUE (processor->getArpePadlock (processor->getEditedLayer()).isLocked());
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return arpe->getState() == 1; }));
}

// Renders a loud note with the pitch wheel at its top, then checks which view moves the meters and
// that the bender on screen follows the wheel.
TEST_F (TessaronEditorTest, MetersFollowTheSoundInTheMixerViewAndTheBenderFollowsMidi)
{
    processor->prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> out (22, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
    // 16383 is the highest value of the 14-bit pitch wheel, so the bender must end up close to its
    // maximum.
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0);
    for (int block = 0; block < 20; ++block)
    {
        out.clear();
        processor->processBlock (out, midi);
        // The events belong to the first block only; left in the buffer, they would start the note
        // again in each block. Twenty blocks of 512 samples are about 0.23 seconds at 44.1 kHz, in
        // which the sound can build up.
        midi.clear();
    }

    // The synthesis view leaves the meters alone; the mixer view reads them.
    auto* meter = widget<GFXAnimation> ("Layer1LeftVUMeter");
    // With sound already rendered, a refresh in the synthesis view must still leave the meter on
    // frame 0. This makes the rise after the switch the mixer view's doing.
    editor->refresh();
    EXPECT_EQ (meter->getFrame(), 0);
    fire (EventId::selectMixerView);
    // No refresh is called here: switching to the mixer view has to bring the meters up to date by
    // itself.
    EXPECT_GT (meter->getFrame(), 0);

    // The bend reached the layer on the audio thread; the refresh moves the bender.
    auto* bender = widget<PitchBender> ("PitchBender");
    EXPECT_GT (bender->getValue(), 0.9 * bender->getMaximum());
}

TEST_F (TessaronEditorTest, OnlyTheSynthesisViewsRefreshLightsTheArpeggiatorsStepWithoutItsLock)
{
    // Lists the names of all lit gate and tie steps in one string, so a single comparison finds a
    // missing lamp as well as an extra one. For step 3 it gives "ArpeGateStep3 ArpeTieStep3 ".
    const auto litSteps = [this] {
        juce::String lit;
        for (int s = 1; s <= 16; ++s)
            for (const char* row : { "ArpeGateStep", "ArpeTieStep" })
                if (widget<GFXToggleButton> (row + juce::String (s) + "Button")->isHighlighted())
                    lit << row << s << " ";
        return lit;
    };
    // Leaves the synthesis view before anything plays, so that no lamp can have been lit when the
    // mixer view's refresh is checked.
    fire (EventId::selectMixerView);
    set (ParameterId::arpeMode, 1); // Up, on the edited layer
    processor->prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> out (22, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // Forty blocks of 512 samples, about 0.46 seconds, give the arpeggiator time to start on the
    // held note.
    for (int block = 0; block < 40; ++block)
    {
        out.clear();
        processor->processBlock (out, midi);
        midi.clear();
    }
    // Read once, after the last block. Nothing is rendered from here on, so the step cannot move
    // before the lamps are compared. A negative value would name no lamp and ends the test.
    const int step = processor->getNoteInput().getArpeggiator (processor->getEditedLayer()).getCurrentStep();
    ASSERT_GE (step, 0);

    editor->refresh();
    EXPECT_EQ (litSteps(), "");
    {
        // The audio callback holds the arpeggiator's lock for a whole block;
        // the lamps are read without it.
        testsupport::LockHeldElsewhere rendering (
            processor->getNoteInput().getArpeggiator (processor->getEditedLayer()).getLock());
        fire (EventId::selectSynthesisView); // showing the synthesis view refreshes it
        EXPECT_TRUE (rendering.release()) << "the refresh waited for the arpeggiator's lock";
    }
    // The arpeggiator counts steps from zero and the buttons from one, so current step 2 lights
    // the buttons of step 3.
    const auto n = juce::String (step + 1);
    EXPECT_EQ (litSteps(), "ArpeGateStep" + n + " ArpeTieStep" + n + " ");
}

// Silence lights no segment: every meter of the mixer view shows its strip's
// first frame, pixel for pixel, while the layers play nothing.
TEST_F (TessaronEditorTest, SilentLayersLightNoMeterSegment)
{
    // Blocks are rendered although no note is played, so the meters show levels the engine has
    // produced and not merely their starting state.
    processor->prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> out (22, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        out.clear();
        processor->processBlock (out, midi);
    }
    fire (EventId::selectMixerView);
    editor->refresh();

    for (int n = 1; n <= 8; ++n)
        for (const char* side : { "Left", "Right" })
        {
            const auto name = "Layer" + juce::String (n) + side + "VUMeter";
            auto* meter = widget<GFXAnimation> (name);
            ASSERT_NE (meter, nullptr);
            EXPECT_EQ (meter->getFrame(), 0) << name;

            const int w = meter->getFrameWidth(), h = meter->getFrameHeight();
            // The expected picture: the top left frame of the meter's image, copied at its own
            // size onto a transparent background.
            juce::Image unlit (juce::Image::ARGB, w, h, true);
            {
                juce::Graphics g (unlit);
                g.drawImage (meter->getImage(), 0, 0, w, h, 0, 0, w, h);
            }
            const auto shown = meter->createComponentSnapshot (meter->getLocalBounds());
            // Counts every differing pixel instead of stopping at the first, so a failure tells
            // one stray pixel from a whole lit segment. The frame number alone would not show a
            // segment that is lit within frame 0.
            int differing = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    differing += shown.getPixelAt (x, y) != unlit.getPixelAt (x, y) ? 1 : 0;
            EXPECT_EQ (differing, 0) << name;
        }
}

namespace
{
// Stands in for the window: records the areas the editor asks to repaint.
struct RepaintRecorder : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    // A request to repaint everything has no area of its own, so it is recorded as a square of
    // 65536 pixels, larger than any editor and sure to meet whatever area a test looks for.
    bool invalidateAll() override { return invalidate ({ 0, 0, 1 << 16, 1 << 16 }); }
    // The false result tells JUCE that the repaint has been dealt with, so the request goes no
    // further than this object. The editor can thus be watched without a real window.
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return false;
    }
    void releaseResources() override {}
    juce::RectangleList<int> areas;
};
} // namespace

// Ticks the refresh by hand and records what it asks to repaint: nothing while nothing changes,
// and the keyboard's area after a key is played.
TEST_F (TessaronEditorTest, AnUntouchedEditorRepaintsNothingAndItsRefreshLightsPlayedKeys)
{
    editor->setVisible (true);
    // The editor owns the recorder once it is installed and deletes it when the image is reset to
    // null. The pointer is valid only until then.
    auto* recorder = new RepaintRecorder();
    editor->setCachedComponentImage (recorder);
    for (int view : { EventId::selectSynthesisView, EventId::selectMixerView }) // its lamps, its meters
    {
        fire (view);
        settle();
        // The first ticks may repaint what the view switch changed. They run before the record is
        // cleared, so only the forty ticks after it count.
        for (int tick = 0; tick < 10; ++tick)
            editor->timerCallback();
        recorder->areas.clear();
        for (int tick = 0; tick < 40; ++tick)
            editor->timerCallback();
        EXPECT_TRUE (recorder->areas.isEmpty()) << "view " << view << ": " << recorder->areas.getBounds().toString();
    }

    // The keyboard's own key watch is left to the refresh: one tick shows the key.
    auto* keyboard = widget<ImageMidiKeyboard> ("Keyboard");
    processor->keyboardState.noteOn (1, 60, 1.0f);
    // Exactly one tick: the key has to show with the first refresh after it was pressed.
    editor->timerCallback();
    EXPECT_TRUE (recorder->areas.intersects (editor->getLocalArea (keyboard, keyboard->getLocalBounds())));
    processor->keyboardState.noteOff (1, 60, 0.0f);
    // Removes the recorder, which also deletes it, before the test ends.
    editor->setCachedComponentImage (nullptr);
}

// The refresh runs from the message loop's own wait while the editor shows,
// without the framework's timer thread: a played key and MIDI activity show
// with nobody calling the refresh, and a hidden editor stops looking.
TEST_F (TessaronEditorTest, AShownEditorRefreshesFromTheMessageLoopAlone)
{
    editor->setVisible (true);
    // The refresh runs as soon as the editor is visible, while the editor's own JUCE timer stays
    // stopped.
    EXPECT_TRUE (editor->isRefreshRunning());
    EXPECT_FALSE (editor->isTimerRunning());
    // Nor does the tooltip make the framework poll the pointer (the desktop's
    // timer, behind a private base, runs while anyone listens to the whole desktop).
    EXPECT_FALSE (((juce::Timer&) juce::Desktop::getInstance()).isTimerRunning());
    auto* recorder = new RepaintRecorder();
    editor->setCachedComponentImage (recorder);
    auto* keyboard = widget<ImageMidiKeyboard> ("Keyboard");
    const auto keyboardArea = editor->getLocalArea (keyboard, keyboard->getLocalBounds());
    // Showing the editor and installing the recorder both cause repaints. They are let through and
    // cleared first, since they would cover the keyboard and look like the played key.
    settle();
    recorder->areas.clear();

    // The news is in place before the signal goes out, because the refresh it wakes reads the key
    // and the flag straight away.
    processor->keyboardState.noteOn (1, 60, 1.0f);
    processor->midiActivity = 1;
    processor->displayActivity.signal(); // as the audio thread does for the block
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return recorder->areas.intersects (keyboardArea); }));
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return processor->midiActivity.load() == 0; })); // the lamp took it

    editor->setVisible (false);
    EXPECT_FALSE (editor->isRefreshRunning());
    // Used as a detector: a tick would take the flag back to 0. That it still reads 1 after
    // settle() shows that the hidden editor no longer ticks.
    processor->midiActivity = 1;
    settle();
    EXPECT_EQ (processor->midiActivity.load(), 1);
    processor->keyboardState.noteOff (1, 60, 0.0f);
    editor->setCachedComponentImage (nullptr);
}

// Nothing moves: the refresh sleeps and does not even look at the MIDI flag.
// Each kind of news wakes it, and its next tick takes the flag.
TEST_F (TessaronEditorTest, TheRefreshSleepsWhileNothingMovesAndEachKindOfNewsWakesIt)
{
    processor->prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> out (22, 256);
    editor->setVisible (true);
    // Renders one block with a single event at its start, or with none when the optional is empty.
    const auto block = [&] (std::optional<juce::MidiMessage> message) {
        juce::MidiBuffer midi;
        if (message)
            midi.addEvent (*message, 0);
        out.clear();
        processor->processBlock (out, midi);
    };
    // The order of the first three rows counts: the note is started, then sounds without new
    // events, then ends. The rows after them need no note.
    const struct
    {
        const char* news;
        std::function<void()> bring;
    } kinds[] = {
        { "a block with a note", [&] { block (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)); } },
        // The note sounds and its meters and lamps move block after block.
        { "a block that only renders the sounding note", [&] { block ({}); } },
        { "a block that ends the note", [&] { block (juce::MidiMessage::noteOff (1, 60)); } },
        { "a signal from another thread", [&] { std::thread ([&] { processor->displayActivity.signal(); }).join(); } },
        // The mixer's mute buttons do not show in the synthesis view.
        { "a change of a parameter no shown widget follows", [&] { set (mute (1), value (mute (1)) != 0 ? 0 : 1); } },
        { "a repaint, as a status text asks", [&] { editor->getStatusBar().setText ("news", 0, 0); } },
    };
    // Each round waits until the refresh sleeps, sets the MIDI flag without a signal, checks that
    // it stays set, and then brings the news. The flag going to 0 proves that a tick ran, whatever
    // the news itself changes on screen.
    for (const auto& kind : kinds)
    {
        // What the last news left for later (deferred repaints) settles first.
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_TRUE (testsupport::pumpUntil ([&] { return editor->isRefreshAsleep(); })) << "before " << kind.news;
            testsupport::pumpMessages (100);
        }
        // The last pump may have woken the refresh once more, so sleep is checked again directly
        // before the flag is set.
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return editor->isRefreshAsleep(); })) << "before " << kind.news;
        ASSERT_TRUE (editor->isRefreshRunning());
        // Written without signalling, so setting the flag does not itself wake the refresh.
        processor->midiActivity = 1;
        testsupport::pumpMessages (100);
        EXPECT_EQ (processor->midiActivity.load(), 1) << "the sleeping refresh ticked before " << kind.news;
        kind.bring();
        EXPECT_TRUE (testsupport::pumpUntil ([&] { return processor->midiActivity.load() == 0; }))
            << kind.news << " left the refresh asleep";
    }
}

// News from the audio thread is shown by the tick its wake runs, and the
// refresh sleeps again at once. News within the period after that tick is not
// left for a later wake: it shows when the period ends.
TEST_F (TessaronEditorTest, AudioNewsShowsAtOnceAndNewsRightAfterItWhenThePeriodEnds)
{
    editor->setVisible (true);
    // Repaints (the MIDI lamp going dark) then wake nobody: only the audio news does.
    editor->setCachedComponentImage (new RepaintRecorder());
    // Sets the flag first and signals second, from another thread as the audio callback would. The
    // join makes sure that the signal has been given when the lambda returns.
    const auto news = [&] {
        processor->midiActivity = 1;
        std::thread ([&] { processor->displayActivity.signal(); }).join();
    };
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return editor->isRefreshAsleep(); }));
        testsupport::pumpMessages (100);
    }
    ASSERT_TRUE (editor->isRefreshAsleep());

    news();
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return processor->midiActivity.load() == 0; }));
    // Checked without pumping any messages in between: the very tick that took the flag must have
    // put the refresh back to sleep.
    EXPECT_TRUE (editor->isRefreshAsleep()) << "a tick after the news had nothing to show";
    // Comes right after that tick, so this wake may have to wait for the rest of the period; it
    // must not be lost.
    news();
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return processor->midiActivity.load() == 0; }))
        << "news right after a tick was left unshown";
    editor->setCachedComponentImage (nullptr);
}

// A host renders silence: the first voice of every layer runs its LFOs and
// their lamps blink. Only a lamp the shown view shows (the edited layer's, in
// the synthesis view) wakes the sleeping refresh.
TEST_F (TessaronEditorTest, TheSleepingRefreshWakesOnlyForTheLfoLampsItShows)
{
    processor->prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> out (22, 256);
    // Takes layer and LFO counted from one, as the buttons name them, and turns the layer into the
    // zero-based copy.
    const auto lfoRate = [] (int layer, int lfo) {
        return LayerParameterLayout::indexOfCopy (layer - 1, lfo == 1 ? ParameterId::lfo1Rate : ParameterId::lfo2Rate);
    };
    // Layer 1 holds its lamps still; layer 2's LFO1 blinks fast.
    for (int lfo : { 1, 2 })
        processor->parameterManager.getParameter (lfoRate (1, lfo))->setNormalisedValue (0.0f, true);
    // Copy 1 is layer 2. The highest rate makes its lamp turn within few blocks, while the lowest
    // keeps layer 1 still.
    processor->parameterManager.getParameter (lfoRate (2, 1))->setNormalisedValue (1.0f, true);
    const auto silentBlock = [&] {
        out.clear();
        juce::MidiBuffer none;
        processor->processBlock (out, none);
    };
    silentBlock(); // publishes the lamps as they start
    editor->setVisible (true);
    // The same lamp of layer 2 turns in all three cases. Only in the second is it on screen: the
    // first edits layer 1, and the third shows the mixer view, which has no such lamp.
    const struct
    {
        int view, editedLayer;
        bool wakes;
    } cases[] = {
        { TessaronEditor::synthesisView, 1, false },
        { TessaronEditor::synthesisView, 2, true },
        { TessaronEditor::mixerView, 2, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("view ") + juce::String (c.view) + ", layer " + juce::String (c.editedLayer));
        editor->selectView (c.view);
        set (ParameterId::selectedLayer, c.editedLayer);
        // The switch's own repaints, some of them deferred, settle first.
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_TRUE (testsupport::pumpUntil ([&] { return editor->isRefreshAsleep(); }));
            testsupport::pumpMessages (100);
        }
        ASSERT_TRUE (editor->isRefreshAsleep());
        // Set without a signal, so it stays 1 until some wake makes the refresh tick.
        processor->midiActivity = 1;
        // Silent blocks until layer 2's LFO1 lamp turns.
        std::array<uint8_t, 16> lamps {}, before {};
        // The flags lie in pairs per layer: 0 and 1 are layer 1's two LFOs, and 2 is layer 2's
        // LFO1.
        processor->getEngine()->getLfoLampFlags (before.data());
        int blocks = 0;
        // Stops at the first block that turns the lamp, or after 200 blocks, about 1.2 seconds of
        // sound at this rate. No messages are pumped inside the loop, so a wake caused here is
        // acted on only by the pumping below.
        do
        {
            silentBlock();
            processor->getEngine()->getLfoLampFlags (lamps.data());
        } while (lamps[2] == before[2] && ++blocks < 200);
        ASSERT_NE (lamps[2], before[2]) << "layer 2's lamp never turned";
        // Layer 1's lamps must not have moved, or a wake in the first case would be justified and
        // the case would show nothing.
        EXPECT_EQ (lamps[0], before[0]);
        EXPECT_EQ (lamps[1], before[1]);
        if (c.wakes)
            EXPECT_TRUE (testsupport::pumpUntil ([&] { return processor->midiActivity.load() == 0; }))
                << "the shown lamp left the refresh asleep";
        else
        {
            // Gives a wrong wake time to arrive; checking straight after the loop would pass even
            // if one were pending.
            testsupport::pumpMessages (100);
            EXPECT_TRUE (editor->isRefreshAsleep());
            EXPECT_EQ (processor->midiActivity.load(), 1) << "a lamp that does not show woke the refresh";
        }
    }
}

// A blinking widget blinks while it shows: the arpeggiator's length steps
// blink from the start, in a row that shows only in the length mode.
TEST_F (TessaronEditorTest, HiddenBlinkingWidgetsRestUntilTheyShow)
{
    editor->setVisible (true);
    auto* step = widget<GFXMultiStateButton> ("ArpeLengthRow1Step1Button");
    ASSERT_TRUE (step->isBlinking());
    EXPECT_FALSE (step->isBlinkTimerRunning());
    fire (EventId::toggleArpeLengthMode);
    // Ticked by hand so that the timer's state can be checked at once, without waiting for the
    // running refresh.
    editor->timerCallback();
    EXPECT_TRUE (step->isVisible());
    EXPECT_TRUE (step->isBlinkTimerRunning());
    fire (EventId::toggleArpeLengthMode);
    editor->timerCallback();
    EXPECT_FALSE (step->isBlinkTimerRunning());

    // One that starts blinking while its view is hidden rests from the next
    // refresh on, and blinks once the view shows.
    auto* zoneEnd = widget<NoteDisplay> ("ZoneEndDisplay");
    // The view is hidden before zone learn starts, so the display begins to blink while nobody can
    // see it.
    fire (EventId::selectMixerView);
    editor->timerCallback();
    set (ParameterId::zoneLearn, 1);
    settle();
    // The wish to blink is there although the view is hidden; only the timer is to rest after the
    // next tick.
    ASSERT_TRUE (zoneEnd->isBlinking());
    editor->timerCallback();
    EXPECT_FALSE (zoneEnd->isBlinkTimerRunning());
    fire (EventId::selectSynthesisView);
    editor->timerCallback();
    EXPECT_TRUE (zoneEnd->isBlinkTimerRunning());
    // Ends zone learn and lets the display hear of it before the fixture is taken down.
    set (ParameterId::zoneLearn, 0);
    settle();
}
