/*
 * Checks the menus from which a user picks a parameter: the host menu, which covers all layers and
 * the mixer, and the destination menus of the modulation matrix. The helpers search the nested
 * menus and turn them into plain text, so the tests can compare paths, order and enabled state
 * with tables. The first tests build menus straight from the parameter manager; the later ones
 * hand them to a matrix view and look at what its rows show. One processor serves the whole suite,
 * so a test that changes it must put it back.
 */
#include "gui/browsers/ModulationMatrixComponent.h"
#include "gui/editor/ParameterChoiceMenus.h"
#include "gui/editor/BasePluginEditor.h"
#include "parameters/LayerParameterLayout.h"
#include "parameters/ParameterIds.h"
#include "processor/Tessaron.h"
#include "support/EditorSupport.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

namespace
{
// The path of submenu names down to an item, e.g. "Layer 3/LFOs".
juce::String pathOf (const PopupMenuEx& menu, int itemId, const juce::String& prefix = {})
{
    // Searches depth first and returns the place of the first item with the id. An item at the top
    // level gives "/" and not an empty string, because empty means not found.
    for (int i = 0; i < menu.getNumItems(); ++i)
    {
        const auto* item = menu.getItem (i);
        if (item->isSubMenu())
        {
            // The separator is added only below the first level: the prefix grows from empty to
            // "Layer 3" and then to "Layer 3/LFOs".
            const auto p = pathOf (*item->subMenu, itemId, prefix + (prefix.isEmpty() ? "" : "/") + item->name);
            if (p.isNotEmpty())
                return p;
        }
        else if (item->itemId == itemId)
            return prefix.isEmpty() ? "/" : prefix;
    }
    return {};
}

// Looks at the direct entries only, so deeper groups are reached by calling it again on the
// result. Returns null when there is no sub-menu of that name.
const PopupMenuEx* subMenu (const PopupMenuEx& menu, const juce::String& name)
{
    for (int i = 0; i < menu.getNumItems(); ++i)
        if (menu.getItem (i)->isSubMenu() && menu.getItem (i)->name == name)
            return menu.getItem (i)->subMenu.get();
    return nullptr;
}

// Lists one level in menu order, with sub-menus under their own names, so comparing the result
// checks the order as well as the content.
juce::StringArray entryNames (const PopupMenuEx& menu)
{
    juce::StringArray names;
    for (int i = 0; i < menu.getNumItems(); ++i)
        names.add (menu.getItem (i)->name);
    return names;
}

// Counts only items that can be picked. The enabled flag of a sub-menu itself is ignored in favour
// of what it holds, so a group full of disabled items gives false.
bool anyEnabled (const PopupMenuEx& menu)
{
    for (int i = 0; i < menu.getNumItems(); ++i)
    {
        const auto* item = menu.getItem (i);
        if (item->isSubMenu() ? anyEnabled (*item->subMenu) : item->enabled)
            return true;
    }
    return false;
}

// The processor is made once before the first test of the suite and deleted after the last, so
// parameter and matrix state carries over from one test to the next.
class ParameterChoiceMenusTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { processor = new Tessaron(); }
    static void TearDownTestSuite() { delete processor; }
    static const ParameterManager& parameters() { return processor->parameterManager; }
    static Tessaron* processor;
};
Tessaron* ParameterChoiceMenusTest::processor = nullptr;
using LayerParameterLayout::indexOfCopy;
} // namespace

TEST_F (ParameterChoiceMenusTest, HostMenuNamesLayerAndMixerItems)
{
    const auto menu = ParameterChoiceMenus::createHostParameterMenu (parameters());
    struct Case
    {
        // The name is the short text inside the menu, while the label is the full text shown once
        // the item is chosen and so has to name the layer or effect by itself.
        int id;
        const char* name;
        const char* label;
        const char* path;
    };
    // Layers count from 0 in the code and from 1 in the texts, so indexOfCopy (2, ...) belongs to
    // "Layer 3". A layer's fader is found under the mixer, although it is a layer parameter like
    // the others.
    const Case cases[] = {
        { -1, "- none -", "- none -", "/" },
        { ParameterId::masterVolume, "Master Volume", "Master Volume", "/" },
        { indexOfCopy (2, ParameterId::lfo1Rate), "LFO1 Rate", "Layer 3 LFO1 Rate", "Layer 3/LFOs" },
        { indexOfCopy (0, ParameterId::chorusSpeed), "Speed", "Layer 1 Chorus Speed", "Layer 1/Chorus" },
        { indexOfCopy (7, ParameterId::enabled), "Enabled", "Layer 8 Enabled", "Layer 8/Master" },
        { indexOfCopy (1, ParameterId::fader), "Fader", "Mixer Layer 2 Fader", "Mixer/Layer 2 Strip" },
        { ParameterId::fx1Paning, "Paning", "Mixer FX 1 Strip Paning", "Mixer/FX 1 Reverb/Strip" },
        { ParameterId::fx1EarlySize, "Early Size", "Mixer FX 1 Early Size", "Mixer/FX 1 Reverb" },
        { ParameterId::fx3Stereo, "Stereo", "Mixer FX 3 Stereo", "Mixer/FX 3 Chorus" },
    };
    for (const auto& c : cases)
    {
        const auto* item = menu.findItem (c.id);
        ASSERT_NE (item, nullptr) << c.id;
        EXPECT_EQ (item->name, c.name) << c.id;
        EXPECT_EQ (item->displayText, c.label) << c.id;
        EXPECT_EQ (pathOf (menu, c.id), c.path) << c.id;
    }
    // Not automatable or not offered: portamento mode, the template, the
    // effects' on/off switches and preset names.
    const int notOffered[] = { indexOfCopy (0, ParameterId::portamentoMode),
                               ParameterId::portamentoMode,
                               ParameterId::lfo1Rate,
                               ParameterId::fx1State,
                               ParameterId::fx2State,
                               ParameterId::fx3State,
                               ParameterId::fx1PresetName,
                               ParameterId::fx2PresetName,
                               indexOfCopy (0, ParameterId::arpePresetName),
                               ParameterId::selectedLayer };
    for (int id : notOffered)
        EXPECT_EQ (menu.findItem (id), nullptr) << id;
    // Counts the entries of the group that would hold portamento mode, so an extra item is noticed
    // even if its id is not in the list above.
    EXPECT_EQ (subMenu (*subMenu (menu, "Layer 1"), "Portamento/Unisono")->getNumItems(), 4);

    // Joining the names makes one comparison cover order, spelling and number, and a failure
    // prints the whole menu.
    EXPECT_EQ (entryNames (menu).joinIntoString ("|"),
               "- none -|Master Volume|Layer 1|Layer 2|Layer 3|Layer 4|Layer 5|Layer 6|Layer 7|Layer 8|Mixer");
    EXPECT_EQ (entryNames (*subMenu (menu, "Layer 5")).joinIntoString ("|"),
               "Master|Portamento/Unisono|Chorus|Flanger|String Ensemble|Phaser|Vowel|Distortion|Decimator|Tremolo|"
               "Pitch/Sync|Pulse|Source Mixer|Filters|Bender/Wheel|Envelopes|LFOs|Arpeggiator");
    EXPECT_EQ (entryNames (*subMenu (*subMenu (menu, "Layer 5"), "Master")).joinIntoString ("|"),
               "Enabled|Mute|Fine Tune|Paning|Volume");
    EXPECT_EQ (entryNames (*subMenu (*subMenu (menu, "Layer 5"), "Filters")).joinIntoString ("|"),
               "Filter Type|VCF Frequency|VCF ENV1|VCF ENV2|VCF LFO1|VCF LFO2|VCF Keyboard|VCF Resonance|"
               "VCF Resonance ENV2|VCF Resonance LFO2|HPF Frequency");
    EXPECT_EQ (entryNames (*subMenu (menu, "Mixer")).joinIntoString ("|"),
               "Layer 1 Strip|Layer 2 Strip|Layer 3 Strip|Layer 4 Strip|Layer 5 Strip|Layer 6 Strip|Layer 7 Strip|"
               "Layer 8 Strip|FX 1 Reverb|FX 2 Delay|FX 3 Chorus");
}

TEST_F (ParameterChoiceMenusTest, DestinationMenusOfferWhatEachSourceCanMove)
{
    const auto menus = ParameterChoiceMenus::createModulationDestinationMenus (parameters());
    EXPECT_EQ (menus->common.getName(), "parameterChoiceMenuForCommonControllers");
    EXPECT_EQ (menus->velocity.getName(), "parameterChoiceMenuForVelocity");
    EXPECT_EQ (menus->fallback.getName(), "parameterChoiceMenuForUnknownControllers");

    // id, enabled in the common menu, in the velocity menu (-1: absent), sub-menu.
    struct Case
    {
        // These ids are template indexes, not copies for a layer: one set of menus serves the
        // matrix of every layer. The velocity field has three states: -1 for absent, 0 for shown
        // but disabled, 1 for enabled.
        int id;
        bool common;
        int velocity;
        const char* group;
        const char* name;
    };
    // The rows cover the combinations: 86 is open to both menus, 95 only to the common one, 257
    // only to velocity, and 174 is missing from the velocity menu altogether.
    const Case cases[] = {
        { 86, true, 1, "Filters", "VCF Frequency" },
        { 95, true, 0, "Filters", "HPF Frequency" },
        { 257, false, 1, "Source Mixer", "Voice Volume" },
        { 82, true, 0, "Source Mixer", "Super Saw Detune" },
        { 63, true, 0, "Pitch/Sync", "VCO Frequency" },
        { 59, true, 1, "Pitch/Sync", "VCO Modulation" },
        { 118, true, 0, "LFOs", "LFO1 Rate" },
        { 21, true, 0, "Chorus", "Chorus Stereo" },
        { 112, true, 1, "Envelopes", "ENV2 Release" },
        { 174, true, -1, "Master", "Paning" },
        { 56, true, -1, "Tremolo", "Tremolo Depth" },
    };
    for (const auto& c : cases)
    {
        const auto* common = menus->common.findItem (c.id);
        ASSERT_NE (common, nullptr) << c.id;
        EXPECT_EQ (common->name, c.name) << c.id;
        EXPECT_EQ (common->enabled, c.common) << c.id;
        EXPECT_EQ (pathOf (menus->common, c.id), c.group) << c.id;
        const auto* velocity = menus->velocity.findItem (c.id);
        // Folds a missing item and the enabled flag into the one number of the table: null becomes
        // -1, false 0 and true 1.
        EXPECT_EQ (velocity == nullptr ? -1 : (int) velocity->enabled, c.velocity) << c.id;
        // The fallback menu must hold every id of the table, or this would dereference null. It
        // lists the destinations so their names can still be shown, but none can be chosen.
        EXPECT_FALSE (menus->fallback.findItem (c.id)->enabled) << c.id;
    }
    // None of these is a destination at all, so they must be absent and not merely disabled.
    for (int id : { 5, 13, 84, 91, 131, 177 })
        EXPECT_EQ (menus->common.findItem (id), nullptr) << id;
    // Only top-level entries are counted, a whole sub-menu being one.
    EXPECT_EQ (menus->common.getNumItems(), 16);
    EXPECT_EQ (menus->velocity.getNumItems(), 14);
    EXPECT_TRUE (anyEnabled (*subMenu (menus->common, "Chorus")));
    // The group stays in the velocity menu with all its items disabled, unlike the entries that
    // menu leaves out.
    EXPECT_FALSE (anyEnabled (*subMenu (menus->velocity, "Chorus")));
    EXPECT_FALSE (anyEnabled (menus->fallback));
    EXPECT_EQ (entryNames (menus->fallback), entryNames (menus->common));
}

TEST_F (ParameterChoiceMenusTest, ViewsGetTheMenuOfEachSourceCategory)
{
    // The editor attaches the matrices first, then hands out the menus.
    const auto menus = ParameterChoiceMenus::createModulationDestinationMenus (parameters());
    ParameterModulationMatrix matrix;
    // The order of the assignments is the order of the rows: row 0 is velocity to 86, row 1 is
    // expression to 95.
    matrix.addAssign ({ ParameterModulationMatrix::velocity, 86, 0.5f }, false);
    matrix.addAssign ({ ParameterModulationMatrix::expression, 95, 0.5f }, false);
    ModulationMatrixComponent view ("ModulationMatrixLayer1");
    view.setModulationMatrix (&matrix);
    // Without a menu the box has no text for its id, so it shows the placeholder. The assignment
    // exists already and only its name is missing.
    EXPECT_EQ (view.getRow (0)->getDestinationBox().getText(), "---");
    ParameterChoiceMenus::assignDestinationMenus (view, *menus);
    // Handing out the menus must also refresh rows that are already there, since nothing else in
    // this test would make them show their names.
    EXPECT_EQ (view.getRow (0)->getDestinationBox().getText(), "VCF Frequency");
    EXPECT_EQ (view.getRow (1)->getDestinationBox().getText(), "HPF Frequency");
    EXPECT_EQ (view.getRow (0)->getDestinationBox().getMenu().getName(), "parameterChoiceMenuForVelocity");

    const char* c = "CommonControllers";
    const char* v = "Velocity";
    // One entry for each slot of destinationMenus, in slot order: slots 3 and 4 take the velocity
    // menu, the last takes the fallback, and the rest share the common one. A new slot needs a new
    // entry here, or the loop reads past the end.
    const char* expected[] = { c, c, c, v, v, c, c, c, c, "UnknownControllers" };
    for (int i = 0; i < ModulationMatrixComponent::numDestinationMenus; ++i)
        EXPECT_EQ (view.destinationMenus[i].getName(), juce::String ("parameterChoiceMenuFor") + expected[i]) << i;
    // Copies: changing the editor's menus later does not reach the view.
    menus->common.setAllItemsEnabled (false);
    // The view's item is still enabled after every item of the source menu was disabled, which a
    // shared menu could not give.
    EXPECT_TRUE (view.destinationMenus[0].findItem (ParameterId::vcfFrequency)->enabled);
}

TEST_F (ParameterChoiceMenusTest, AnEditorsViewCopiesTheMenusOnlyOnceItHasRows)
{
    // Layer 2's matrix starts empty: its view holds no menus until a loaded
    // matrix gives it rows, which then show their destinations.
    auto* view = dynamic_cast<ModulationMatrixComponent*> (
        BasePluginEditor::findControllerByName (testsupport::editorOf (*processor), "ModulationMatrixLayer2"));
    ASSERT_NE (view, nullptr);
    // The next checks rest on this: another test that left an assignment in this matrix would
    // already have made the view take its menus.
    ASSERT_EQ (view->getNumRows(), 0);
    for (const auto& menu : view->destinationMenus)
        EXPECT_EQ (menu.getNumItems(), 0);

    // Matrices count from 0, so 1 is the matrix behind "ModulationMatrixLayer2".
    auto& matrix = processor->getMatrix (1);
    matrix.addAssign ({ ParameterModulationMatrix::velocity, 86, 0.5f }, false);
    // The change message is only posted here; the view hears of it when the messages are pumped,
    // and has no row before that.
    matrix.getContentBroadcaster().sendChangeMessage();
    testsupport::pumpMessages();
    ASSERT_EQ (view->getNumRows(), 1);
    EXPECT_EQ (view->getRow (0)->getDestinationBox().getText(), "VCF Frequency");
    EXPECT_EQ (view->getRow (0)->getDestinationBox().getMenu().getName(), "parameterChoiceMenuForVelocity");
    // The single row needs just the velocity menu, yet the whole set is copied at once, including
    // the slot no row uses yet.
    EXPECT_EQ (view->destinationMenus[ModulationMatrixComponent::otherSourceMenu].getName(),
               "parameterChoiceMenuForUnknownControllers");

    // The processor is shared by the suite, so the matrix is emptied again, and pumping lets the
    // view drop its row before the next test starts.
    matrix.clear();
    testsupport::pumpMessages();
}
