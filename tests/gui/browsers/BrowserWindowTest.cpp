/*
 * Drives the preset browser window over a light processor, and the global and timbre panels over
 * the full synthesizer, checking that display and processor state follow each other. Most steps
 * act on one side, run the message loop with pumpMessages(), and then read the other side, because
 * updates may arrive as messages. Each window test has its own rig and preset tree. The two panel
 * checks share one synthesizer, so padlocks and parameters set by the first are still set in the
 * second.
 */
#include "BrowserTestRig.h"
#include "gui/browsers/ArpePresetBrowserComponent.h"
#include "gui/browsers/GlobalPresetBrowserComponent.h"
#include "gui/browsers/LayersLayoutMidiKeyboard.h"
#include "gui/browsers/TimbrePresetBrowserComponent.h"
#include "parameters/ParameterIds.h"
#include "processor/Tessaron.h"
#include "parameters/LayerParameterLayout.h"
#include <thread>

using browsertest::names;

TEST (PresetBrowserWindow, TitleFollowsTheChosenPresetAndRestoreDefaultShowsItsFolder)
{
    browsertest::WindowRig rig;
    rig.preset ("A/Bass");
    rig.preset ("A/Lead");
    rig.scan();
    rig.window->resetBrowser();
    EXPECT_EQ (rig.window->getTitle(), "Timbres");

    rig.processor->selectPresetFile (rig.collection, rig.presetPath ("A/Bass"));
    testsupport::pumpMessages (20);
    // The path to the preset is opened column by column: the root, its folder A, then the info on
    // the chosen file.
    EXPECT_EQ (rig.columnNames(), names ({ "Timbres", "A", "info:Bass" }));
    EXPECT_EQ (rig.window->getTitle(), "Timbres - Bass");
    EXPECT_TRUE (rig.window->getNewFolderButton().isEnabled());
    EXPECT_TRUE (rig.window->getCopyButton().isEnabled());

    // Choosing another row in the browser applies it and names it.
    rig.folderColumn (1)->selectItem (1);
    // Rows count from 0, so row 1 of folder A is Lead, after Bass. The processor must know the new
    // file at once, while the title is read only after the message loop has run.
    EXPECT_EQ (rig.processor->getPresetFile (rig.collection), rig.presetPath ("A/Lead"));
    testsupport::pumpMessages (20);
    EXPECT_EQ (rig.window->getTitle(), "Timbres - Lead");

    // Opening the window again shows the current preset.
    rig.window->resetBrowser();
    rig.window->open();
    testsupport::pumpMessages (20);
    EXPECT_TRUE (rig.window->isVisible());
    EXPECT_EQ (rig.columnNames(), names ({ "Timbres", "A", "info:Lead" }));

    rig.window->getRestoreDefaultButton().triggerClick();
    testsupport::pumpMessages (20);
    EXPECT_TRUE (rig.processor->isDefaultPresetCurrent (rig.collection));
    // The info column goes with the preset, but folder A stays open, and the title falls back to
    // the collection's name alone.
    EXPECT_EQ (rig.columnNames(), names ({ "Timbres", "A" }));
    EXPECT_EQ (rig.window->getTitle(), "Timbres");
}

TEST (PresetBrowserWindow, ANotificationFromAnotherThreadIsHandledOnTheMessageThread)
{
    browsertest::WindowRig rig;
    rig.preset ("Bass");
    rig.scan();
    rig.window->resetBrowser();
    // Sets the current preset without having the window reveal it: the path to reveal is still
    // expected to be empty further down, until presetLoaded() brings news of this collection.
    rig.processor->setPresetFile (rig.collection, rig.presetPath ("Bass"));
    rig.processor->setDefaultPresetCurrent (rig.collection, false);

    // Another collection's news leaves the window alone.
    PresetCollection other ("Arpe", ".mvarp");
    // Joining at once means the call has returned before the check, so only work left to the
    // message loop can still be outstanding.
    std::thread ([&] { rig.window->presetLoaded (&other); }).join();
    testsupport::pumpMessages (20);
    EXPECT_EQ (rig.browser().getPathToReveal(), juce::String());

    // The message loop does not run between the join and the next check, so a path already set
    // there would have been set on the other thread. It may appear only after pumpMessages().
    std::thread ([&] { rig.window->presetLoaded (rig.collection); }).join();
    EXPECT_EQ (rig.browser().getPathToReveal(), juce::String()); // nothing read off the message thread
    testsupport::pumpMessages (20);
    EXPECT_EQ (rig.browser().getPathToReveal(), rig.presetPath ("Bass"));
    EXPECT_EQ (rig.columnNames(), names ({ "Timbres", "info:Bass" }));
}

namespace
{
// The panels work on the synthesizer itself, made once for all of them.
struct PanelRig
{
    Tessaron synth;
    Tessaron* processor = &synth;
    DefaultLookAndFeel lookAndFeel;
};

void checkGlobalPanel (PanelRig& rig)
{
    auto& lookAndFeel = rig.lookAndFeel;
    GlobalPresetBrowserComponent panel (rig.processor, rig.processor->getPresetCollection (PresetKind::global));
    panel.setLookAndFeel (&lookAndFeel);
    panel.setSize (900, 600);
    auto& keyboard = panel.getLayersKeyboard();
    auto& parameters = rig.processor->parameterManager;
    // Copies count from 0, so copy 2 is the third layer, the same one the keyboard calls zone 2
    // and legend 2.
    const auto layer3 = [] (int id) { return LayerParameterLayout::indexOfCopy (2, id); };

    parameters.setIntValue (layer3 (ParameterId::enabled), 1);
    parameters.setIntValue (layer3 (ParameterId::zoneBeginning), 60);
    parameters.setIntValue (layer3 (ParameterId::zoneEnd), 72);
    parameters.getParameter (layer3 (ParameterId::timbrePresetName))->setTextValue ("Strings", true);
    // An empty preset name must show as a placeholder in the legend, not as a blank.
    parameters.getParameter (LayerParameterLayout::indexOfCopy (4, ParameterId::timbrePresetName))->setTextValue ({}, true);
    testsupport::pumpMessages (20);
    // Kept as a reference, so the cases below see each change without fetching the zone again.
    const auto& zone = keyboard.getZone (2);
    EXPECT_TRUE (zone.active);
    EXPECT_EQ (zone.lowNote, 60);
    EXPECT_EQ (zone.highNote, 72);
    EXPECT_EQ (keyboard.getLegend (2).getShownName(), "Strings");
    EXPECT_EQ (keyboard.getLegend (4).getShownName(), "- empty -");

    // A start above the end, or an end below the start, swaps the two.
    struct Case
    {
        bool start;
        int note;
        int low, high;
    };
    // Each case starts from the zone the one before left, so their order matters. From 60-72, a
    // start of 80 lies above the end and gives 72-80; an end of 50 lies below the start of 72 and
    // gives 50-72. A start of 128 is past the highest MIDI note, 127, and must change nothing.
    for (auto c : { Case { true, 80, 72, 80 }, Case { false, 50, 50, 72 }, Case { true, 128, 50, 72 } })
    {
        c.start ? keyboard.setZoneBeginning (2, c.note) : keyboard.setZoneEnd (2, c.note);
        EXPECT_EQ (zone.lowNote, c.low) << c.note;
        EXPECT_EQ (zone.highNote, c.high) << c.note;
    }

    // The bottom row stays above "Restore default" and "OK".
    const auto top = [&] (juce::Component& c) { return panel.getLocalPoint (&c, juce::Point<int>()).y; };
    // The buttons' corners are converted to the panel's coordinates first, so that they can be
    // compared with the row's bounds.
    EXPECT_LE (panel.getBottomRow().getBottom(), top (panel.getOkButton()));
    EXPECT_LE (panel.getBottomRow().getBottom(), top (panel.getRestoreDefaultButton()));
    EXPECT_GE (panel.getBottomRow().getY(), panel.getBrowser().getBottom());

    // Padlock buttons lock the layer's padlock; the padlock tells the button back.
    panel.getLayerPadlockButton (1).triggerClick();
    testsupport::pumpMessages (20);
    EXPECT_TRUE (rig.processor->getLayerPadlock (1).isLocked());
    // The opposite direction from the click above: the lock is set in the processor, and the
    // button must follow. Layer 6 stays locked for the timbre check, which uses layer 4.
    rig.processor->setArpePadlock (6, true);
    testsupport::pumpMessages (20);
    EXPECT_TRUE (panel.getArpePadlockButton (6).getToggleState());
    // The panel lets go of the look-and-feel, which belongs to the rig and is used again by the
    // next check.
    panel.setLookAndFeel (nullptr);
}

void checkTimbrePanel (PanelRig& rig)
{
    auto& lookAndFeel = rig.lookAndFeel;
    TimbrePresetBrowserComponent panel (rig.processor, rig.processor->getPresetCollection (PresetKind::timbre));
    panel.setLookAndFeel (&lookAndFeel);
    panel.setSize (900, 500);

    panel.getLayerButton (4).triggerClick();
    testsupport::pumpMessages (20);
    // Buttons count from 0 but the parameter from 1, so button 4 selects layer 5.
    EXPECT_EQ (rig.processor->parameterManager.getParameter (ParameterId::selectedLayer)->getIntValue(), 5);
    panel.updateLayerButtons();
    // Exactly one of the eight buttons may be lit, so the other seven are checked to be off as
    // well.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (panel.getLayerButton (i).getToggleState(), i == 4) << i;

    // This one padlock button stands for the selected layer's arpeggiator lock. With button 4
    // chosen it starts unlocked, and the click must lock number 4.
    EXPECT_FALSE (panel.getPadlockButton().getToggleState());
    panel.getPadlockButton().triggerClick();
    testsupport::pumpMessages (20);
    EXPECT_TRUE (rig.processor->getArpePadlock (4).isLocked());
    EXPECT_TRUE (panel.getPadlockButton().getToggleState());
    panel.setLookAndFeel (nullptr);
}
} // namespace

TEST (BrowserPanels, GlobalZonesNamesAndPadlocksTimbreLayerButtonsAndArpeLock)
{
    PanelRig rig;
    checkGlobalPanel (rig);
    checkTimbrePanel (rig);
}
