// The four settings pages of the options window: each edits exactly its
// parameters, follows changes made elsewhere without writing them back,
// and keeps what the user set across a restart where it should.
#include "DialogTestSupport.h"
#include "gui/dialogs/TessaronGUISettingsComponent.h"
#include "gui/dialogs/TessaronInputOutputSettingsComponent.h"
#include "gui/dialogs/TessaronSynthesisSettingsComponent.h"
#include "gui/editor/BasePluginEditor.h"
#include "gui/editor/TessaronOptionsPages.h"
#include "gui/dialogs/OptionsWindow.h"
#include "processor/Tessaron.h"
#include "support/EditorSupport.h"
#include "support/TestSupport.h"
#include "parameters/ParameterIds.h"
#include "parameters/LayerParameterLayout.h"

namespace
{
// Counts the notifying sets of one parameter, as the processor sees them.
struct SetCounter : public Parameter::Listener
{
    SetCounter (ParameterManager& p, int i) : parameters (p), index (i) { parameters.addListener (index, this); }
    ~SetCounter() override
    {
        if (auto* parameter = parameters.getParameter (index))
            parameter->removeListener (this);
    }
    void parameterChanged (Parameter*) override { ++count; }

    ParameterManager& parameters;
    int index;
    int count = 0;
};

struct PageRig
{
    testsupport::ScopedConfigHome home;
    std::unique_ptr<Tessaron> processor = std::make_unique<Tessaron>();
    ParameterManager& parameters = processor->parameterManager;
    dialogtest::StyledDesktop desktop;
};
} // namespace

TEST (SynthesisSettingsPage, EachGroupEditsItsOwnParameterAndCurrentGroupsFollowTheEngine)
{
    PageRig rig;
    rig.parameters.setIntValue (ParameterId::retriggerMode, 1); // Retrigger Mode SH-101, before the page exists
    TessaronSynthesisSettingsComponent page (*rig.processor);
    EXPECT_EQ (page.getCurrentRetrigger().getSelectedIndex(), 1);
    EXPECT_EQ (page.getCurrentQuality().getSelectedIndex(), 0);

    const struct
    {
        RadioButtons* group;
        int parameter;
    } cases[] = {
        { &page.getDefaultQuality(), 259 },
        { &page.getCurrentQuality(), 251 },
        { &page.getDefaultRetrigger(), 260 },
        { &page.getCurrentRetrigger(), 252 },
    };
    for (auto& c : cases)
    {
        const int before[] = { rig.parameters.getIntValue (ParameterId::soundQuality),
                               rig.parameters.getIntValue (ParameterId::retriggerMode),
                               rig.parameters.getIntValue (ParameterId::defaultSoundQuality),
                               rig.parameters.getIntValue (ParameterId::defaultRetriggerMode) };
        const int chosen = 1 - c.group->getSelectedIndex();
        c.group->setSelectedIndex (chosen, true);
        EXPECT_EQ (rig.parameters.getIntValue (c.parameter), chosen) << c.group->getTitle();
        // The other three stay.
        int k = 0;
        for (const int other : { 251, 252, 259, 260 })
        {
            if (other != c.parameter)
            {
                EXPECT_EQ (rig.parameters.getIntValue (other), before[k]) << c.group->getTitle() << " moved " << other;
            }
            ++k;
        }
    }

    // The host changes the current quality: the group follows and writes nothing back.
    SetCounter sets (rig.parameters, ParameterId::soundQuality);
    rig.parameters.setIntValue (ParameterId::soundQuality, 0);
    testsupport::pumpMessages (30);
    EXPECT_EQ (page.getCurrentQuality().getSelectedIndex(), 0);
    EXPECT_EQ (sets.count, 1);
}

TEST (SynthesisSettingsPage, TwoByTwoGridWithTheSecondRowBelowTheTallerFirst)
{
    PageRig rig;
    TessaronSynthesisSettingsComponent page (*rig.processor);
    page.setSize (501, 300);
    const int half = 250;
    EXPECT_EQ (page.getDefaultQuality().getBounds().withHeight (0), juce::Rectangle<int> (0, 0, half - 3, 0));
    EXPECT_EQ (page.getCurrentQuality().getBounds().withHeight (0), juce::Rectangle<int> (half + 3, 0, half - 3, 0));
    const int y = page.getDefaultQuality().getBottom() + 6;
    EXPECT_EQ (page.getDefaultRetrigger().getPosition(), juce::Point<int> (0, y));
    EXPECT_EQ (page.getCurrentRetrigger().getPosition(), juce::Point<int> (half + 3, y));
}

TEST (InputOutputSettingsPage, BoxesShowTheDefaultsAndChooseOnlyDefaults)
{
    PageRig rig;
    rig.parameters.setIntValue (ParameterId::defaultLayer2MidiChannel, 5); // Default Layer 2 Midi Channel
    rig.parameters.setIntValue (ParameterId::defaultFx2AudioOutputNumber, 11); // Default FX 2 Audio Output Number
    TessaronInputOutputSettingsComponent page (*rig.processor);
    EXPECT_EQ (page.getMidiBox (0).getText(), "All");
    EXPECT_EQ (page.getMidiBox (1).getText(), "5");
    EXPECT_EQ (page.getOutputBox (9).getText(), "11");
    EXPECT_EQ (page.getOutputBox (0).getText(), "1");

    // Choosing "All" for layer 2 stores omni in its default only.
    auto& box = page.getMidiBox (1);
    box.popupMenuItemSelected (&box.getMenu(), 0);
    EXPECT_EQ (rig.parameters.getIntValue (ParameterId::defaultLayer2MidiChannel), 0);
    EXPECT_EQ (rig.parameters.getTextValue (LayerParameterLayout::indexOfCopy (1, ParameterId::midiChannel)), "omni");
    rig.parameters.setIntValue (LayerParameterLayout::indexOfCopy (1, ParameterId::midiChannel), 3);
    box.popupMenuItemSelected (&box.getMenu(), 0);
    EXPECT_EQ (rig.parameters.getIntValue (LayerParameterLayout::indexOfCopy (1, ParameterId::midiChannel)), 3);

    // The same item again sets nothing.
    SetCounter sets (rig.parameters, ParameterId::defaultLayer2MidiChannel);
    box.popupMenuItemSelected (&box.getMenu(), 0);
    EXPECT_EQ (sets.count, 0);

    // FX 3's cell edits the FX 3 default, not a layer's.
    auto& fx3 = page.getOutputBox (10);
    fx3.popupMenuItemSelected (&fx3.getMenu(), 7);
    EXPECT_EQ (rig.parameters.getIntValue (ParameterId::defaultFx3AudioOutputNumber), 7);
    EXPECT_EQ (rig.parameters.getIntValue (ParameterId::fx3AudioOutputNumber), 1);

    // A default set elsewhere moves its box; the page writes nothing back.
    SetCounter outputSets (rig.parameters, ParameterId::defaultLayer2AudioOutputNumber);
    rig.parameters.setIntValue (ParameterId::defaultLayer2AudioOutputNumber, 4);
    testsupport::pumpMessages (30);
    EXPECT_EQ (page.getOutputBox (1).getText(), "4");
    EXPECT_EQ (outputSets.count, 1);
}

TEST (InputOutputSettingsPage, UseCurrentCopiesTheRunningRoutingIntoTheDefaults)
{
    PageRig rig;
    rig.parameters.setIntValue (LayerParameterLayout::indexOfCopy (2, ParameterId::midiChannel), 7); // Layer 3 Midi Channel
    rig.parameters.setIntValue (LayerParameterLayout::indexOfCopy (4, ParameterId::audioOutputNumber),
                                4); // Layer 5 Audio Output Number
    rig.parameters.setIntValue (ParameterId::fx2AudioOutputNumber, 9); // FX 2 Audio Output Number
    TessaronInputOutputSettingsComponent page (*rig.processor);

    page.buttonClicked (&page.getMidiUseCurrentButton());
    EXPECT_EQ (rig.parameters.getIntValue (ParameterId::defaultLayer3MidiChannel), 7);
    EXPECT_EQ (rig.parameters.getIntValue (ParameterId::defaultLayer5AudioOutputNumber), 1); // outputs wait for their own button
    page.buttonClicked (&page.getOutputUseCurrentButton());
    EXPECT_EQ (rig.parameters.getIntValue (ParameterId::defaultLayer5AudioOutputNumber), 4);
    EXPECT_EQ (rig.parameters.getIntValue (ParameterId::defaultFx2AudioOutputNumber), 9);
    EXPECT_EQ (rig.parameters.getIntValue (ParameterId::defaultFx1AudioOutputNumber), 1);
    testsupport::pumpMessages (30);
    EXPECT_EQ (page.getMidiBox (2).getText(), "7");
    EXPECT_EQ (page.getOutputBox (4).getText(), "4");
    EXPECT_EQ (page.getOutputBox (9).getText(), "9");

    // The output panel lies 35 pixels below the MIDI panel, both page-wide.
    page.setSize (640, 400);
    EXPECT_EQ (page.getOutputPanel().getY(), page.getMidiPanel().getBottom() + 35);
    EXPECT_EQ (page.getMidiPanel().getWidth(), 640);
    EXPECT_EQ (page.getOutputPanel().getWidth(), 640);
}

TEST (GUISettingsPage, KeyboardVisibilityIsRecordedAndSurvivesARestart)
{
    testsupport::ScopedConfigHome home;
    auto processor = std::make_unique<Tessaron>();
    ASSERT_TRUE (processor->keyboardVisible);
    {
        TessaronGUISettingsComponent page (*processor);
        page.setSize (600, 200);
        EXPECT_EQ (page.getPanel().getBounds().getTopLeft(), juce::Point<int> (0, 0));
        EXPECT_EQ (page.getPanel().getWidth(), 600);
        EXPECT_TRUE (page.getKeyboardCheckBox().isTicked());
        page.getKeyboardCheckBox().mouseUp (dialogtest::mouseEventAt (page.getKeyboardCheckBox(), { 2, 2 }));
        EXPECT_FALSE (processor->keyboardVisible);
    }
    processor.reset(); // writes the user settings file

    Tessaron again;
    EXPECT_FALSE (again.keyboardVisible);
    TessaronGUISettingsComponent page (again);
    EXPECT_FALSE (page.getKeyboardCheckBox().isTicked());
}

TEST (SettingsPages, TakeTheirPlacesAmongTheBaseEditorsTabs)
{
    PageRig rig;
    auto* editor = testsupport::editorOf (*rig.processor);
    ASSERT_NE (editor, nullptr);
    auto& tabs = editor->getOptionsWindow().getTabbedComponent();
    // The shipped editor has put its own set in already: take it out again.
    for (int i = tabs.getNumTabs(); --i >= 0;)
        if (juce::StringArray ({ "Synthesis", "Presets", "In/Out", "GUI" }).contains (tabs.getTabNames()[i]))
            tabs.removeTab (i);
    const int width = editor->getOptionsWindow().getWidth();
    const auto baseTabs = tabs.getTabNames();

    TessaronOptionsPages pages (*rig.processor);
    pages.insertInto (*editor);
    EXPECT_EQ (editor->getOptionsWindow().getWidth(), width + 100);

    // Wherever the base's own pages stand, ours keep this order around them.
    juce::StringArray expected { "Parameters", "Synthesis", "Presets", "Midi Control", "In/Out", "GUI" };
    for (int i = expected.size(); --i >= 0;)
        if (! baseTabs.contains (expected[i])
            && ! juce::StringArray ({ "Synthesis", "Presets", "In/Out", "GUI" }).contains (expected[i]))
            expected.remove (i);
    EXPECT_EQ (tabs.getTabNames(), expected);
    EXPECT_EQ (tabs.getTabContentComponent (tabs.getTabNames().indexOf ("In/Out")), &pages.inputOutput);
    tabs.clearTabs(); // the pages go before the editor
}
