// The five preset kinds: what each stores and in which order, applying with
// the padlocks, the modified flags, selecting, stepping, restoring the
// default, saving and the author rewrite.
#include "parameters/StringParameter.h"
#include "presets/FilePreset.h"
#include "processor/Tessaron.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <vector>
#include "parameters/ParameterIds.h"
#include "parameters/LayerParameterLayout.h"

namespace
{
// Keeps the stored order and any duplicates, so comparing the result with a list checks the file
// layout as well as which indices are in it.
std::vector<int> indicesOf (const Preset& preset)
{
    std::vector<int> result;
    for (int i = 0; i < preset.getNumValues(); ++i)
        result.push_back (preset.getValueIndex (i));
    return result;
}

// Both ends are inside, so range (10, 175) gives 166 values. A last below first gives an empty
// list.
std::vector<int> range (int first, int last)
{
    std::vector<int> result;
    for (int i = first; i <= last; ++i)
        result.push_back (i);
    return result;
}

// Counts loads of whatever collection reports one. A test has to register the counter with
// addListener itself; until then the count stays 0.
struct LoadCounter : BasePlugin::Listener
{
    int loads = 0;
    void presetLoaded (PresetCollection*) override { ++loads; }
};

class PresetKinds : public ::testing::Test
{
protected:
    ParameterManager& pm() { return plugin.parameterManager; }
    juce::String text (int index) { return pm().getTextValue (index); }
    // Goes through the parameter's own setter, so the processor reacts as it does to an edit. The
    // modified flag tests depend on that.
    void set (int index, float normalised) { pm().getParameter (index)->setNormalisedValue (normalised, true); }

    LoadCounter counter; // outlives the plugin, which keeps its listeners to the end
    Tessaron plugin;
    // Declared after the plugin, so it is destroyed before it. The plugin's destructor runs when
    // this folder object is already gone.
    testsupport::TempFolder folder;
};
} // namespace

// The numbers are the point here: they are the indices a preset file stores.
TEST_F (PresetKinds, EachKindStoresItsIndicesInItsOrder)
{
    auto global = plugin.createGlobalPreset();
    // The layer copies come first, 1005..1191 for layer 1 up to 8005..8191 for layer 8. That is
    // 187 values a layer and 1496 in all. Starting at local 5 leaves out the audio output number,
    // which is 1003 for layer 1.
    std::vector<int> expected;
    for (int L = 1; L <= 8; ++L)
        for (int i : range (1000 * L + 5, 1000 * L + 191))
            expected.push_back (i);
    // The shared parameters follow the layers: 0, 1 and then the 56 values 192..247, which brings
    // the list to 1554.
    expected.push_back (0);
    expected.push_back (1);
    for (int i : range (192, 247))
        expected.push_back (i);
    EXPECT_EQ (indicesOf (*global), expected);
    EXPECT_EQ (global->getVersion(), "1.0");
    EXPECT_EQ (global->getName(), "");
    const auto* matrices = global->getExtraData();
    // An ASSERT, because the lines below dereference the pointer. The child count is asserted for
    // the same reason: the loop uses each child without a null check.
    ASSERT_NE (matrices, nullptr);
    EXPECT_EQ (matrices->getTagName(), "ModulationMatrixes");
    ASSERT_EQ (matrices->getNumChildElements(), 8);
    // The layer attribute counts from 0. The fallback of -1 makes a missing attribute fail, where
    // a fallback of 0 would pass for the first layer.
    for (int L = 0; L < 8; ++L)
        EXPECT_EQ (matrices->getChildElement (L)->getIntAttribute ("layer", -1), L);

    // Only the third layer's copy is set, and before the preset is made, so the text compared
    // below has to come from that layer.
    const int shape = LayerParameterLayout::indexOfCopy (2, ParameterId::distortionShape);
    set (shape, 0.75f);
    auto timbre = plugin.createTimbrePreset (2);
    // A timbre stores the template's indices 10..175 and not the copies 3010..3175, so the file
    // does not say which layer it came from and can be applied to another one.
    EXPECT_EQ (indicesOf (*timbre), range (10, 175));
    // getValueText takes a position in the preset, not a parameter index. The stored run starts at
    // 10 without gaps, so the position is the index minus 10.
    EXPECT_EQ (timbre->getValueText (ParameterId::distortionShape - 10), text (shape));
    ASSERT_NE (timbre->getExtraData(), nullptr);
    EXPECT_EQ (timbre->getExtraData()->getTagName(), "ModulationMatrix");
    EXPECT_EQ (timbre->getVersion(), "1.0");

    // 131..172 lies inside the timbre's 10..175, so a timbre carries the arpeggiator settings too.
    // The arpeggiator preset on its own has no modulation matrix.
    EXPECT_EQ (indicesOf (*plugin.createArpePreset (0)), range (131, 172));
    EXPECT_EQ (plugin.createArpePreset (0)->getExtraData(), nullptr);
    // Reverb (ten values) and delay (fourteen) both lie inside the global preset's 192..247 and
    // belong to no layer.
    EXPECT_EQ (indicesOf (*plugin.createReverbPreset()), range (215, 224));
    EXPECT_EQ (indicesOf (*plugin.createDelayPreset()), range (227, 240));
    // Layers are numbered 0..7 here. One past either end gives a null preset, so a caller with an
    // unchecked layer number has to test the result.
    EXPECT_EQ (plugin.createTimbrePreset (8), nullptr);
    EXPECT_EQ (plugin.createArpePreset (-1), nullptr);
}

TEST_F (PresetKinds, KindNamesAreExactAndCollectionsKnowTheirDefaults)
{
    // Indexed by the enum value of the kind, so the order must follow PresetKind. The strings are
    // what kindOfName has to map back to the same kind.
    const char* names[] = { "Presets", "Timbres", "Arpe", "Reverb", "Delay" };
    for (auto kind : allPresetKinds)
    {
        const auto* name = names[(size_t) kind];
        auto* collection = plugin.getPresetCollection (kind);
        ASSERT_NE (collection, nullptr) << name;
        EXPECT_EQ (collection->getName(), name);
        EXPECT_EQ (TessaronPresetKinds::kindOfName (name), kind);
        ASSERT_NE (plugin.getDefaultPreset (collection), nullptr);
        EXPECT_EQ (plugin.getDefaultPreset (collection)->getName(), "Default");
        // A new instance counts as sitting on the default of every kind, with nothing modified,
        // although no preset was loaded by the test.
        EXPECT_TRUE (plugin.isDefaultPresetCurrent (collection));
        EXPECT_FALSE (plugin.isPresetModified (collection)) << name;
    }
    // The lookup is case-sensitive: "Presets" is a kind and "presets" is not.
    EXPECT_EQ (TessaronPresetKinds::kindOfName ("presets"), std::nullopt);
    EXPECT_EQ (plugin.getDefaultPreset (nullptr), nullptr);
}

TEST_F (PresetKinds, GlobalPresetRespectsPadlocksAndItsOwnSet)
{
    const int frequency2 = LayerParameterLayout::indexOfCopy (1, ParameterId::vcfFrequency);
    const int frequency3 = LayerParameterLayout::indexOfCopy (2, ParameterId::vcfFrequency);
    const int channel1 = LayerParameterLayout::indexOfCopy (0, ParameterId::midiChannel);
    set (frequency2, 0.2f);
    set (frequency3, 0.2f);
    // The row goes into layer 2's matrix before the preset is made. It is cleared further down, so
    // finding it again proves that the matrix came from the preset.
    plugin.getMatrix (1).addAssign ({ 0, ParameterId::vcfFrequency, 0.25f }, true);
    auto global = plugin.createGlobalPreset();

    // Values outside the set ride along in the file but change nothing.
    global->addValue (std::make_unique<Preset::Value> (channel1, "7"));
    global->addValue (std::make_unique<Preset::Value> (ParameterId::fx1AudioOutputNumber, "9"));
    // getExtraData gives read access, so the element is copied, extended and handed back through
    // setExtraData, which takes ownership of the copy.
    auto extra = std::make_unique<juce::XmlElement> (*global->getExtraData());
    // One past each end of the layer numbers 0..7, so that applying the preset meets matrices for
    // which there is no layer.
    for (const char* layer : { "8", "-1" })
    {
        auto* m = extra->createNewChildElement ("ModulationMatrix");
        m->setAttribute ("layer", layer);
        m->createNewChildElement ("assign");
    }
    global->setExtraData (std::move (extra));

    // Moves both layers away from the stored 0.2 after the preset is made. Without this, a held
    // value and a loaded value would look the same.
    set (frequency2, 0.9f);
    set (frequency3, 0.9f);
    plugin.getMatrix (1).clear();
    plugin.getLayerPadlock (1).setLocked (true); // layer 2
    plugin.applyGlobalPreset (*global);

    EXPECT_EQ (pm().getParameter (frequency2)->getNormalisedValue(), 0.9f); // held by its padlock
    EXPECT_EQ (pm().getParameter (frequency3)->getNormalisedValue(), 0.2f);
    EXPECT_EQ (text (channel1), "omni");
    EXPECT_EQ (text (ParameterId::fx1AudioOutputNumber), "1");
    ASSERT_EQ (plugin.getMatrix (1).getNumAssigns(), 1); // matrices load whatever the padlocks

    // The held layer's timbre now differs from the preset; the global preset ignores it.
    EXPECT_FALSE (plugin.isGlobalPresetModified());
    // selectedLayer counts from 1 while getMatrix and the padlocks count from 0, so 2 is the
    // locked layer. The timbre collection reports the flag of the edited layer: true for layer 2,
    // which still has 0.9 where the preset has 0.2, and false for layer 1, which took the preset's
    // values.
    pm().setIntValue (ParameterId::selectedLayer, 2);
    EXPECT_TRUE (plugin.isPresetModified (plugin.getPresetCollection (PresetKind::timbre)));
    pm().setIntValue (ParameterId::selectedLayer, 1);
    EXPECT_FALSE (plugin.isPresetModified (plugin.getPresetCollection (PresetKind::timbre)));
}

TEST_F (PresetKinds, TimbreKeepsTheArpeggiatorUnderItsPadlock)
{
    const int length = LayerParameterLayout::indexOfCopy (0, ParameterId::arpeLength);
    const int shape = LayerParameterLayout::indexOfCopy (0, ParameterId::distortionShape);
    set (length, 0.1f);
    set (shape, 0.1f);
    auto timbre = plugin.createTimbrePreset (0);
    // Both values now differ from the timbre's 0.1, and these two edits also set the layer's
    // timbre and arpeggiator flags that are checked below.
    set (length, 0.8f);
    set (shape, 0.8f);
    plugin.getArpePadlock (0).setLocked (true);

    plugin.applyTimbrePreset (0, *timbre);
    EXPECT_EQ (pm().getParameter (shape)->getNormalisedValue(), 0.1f);
    EXPECT_EQ (pm().getParameter (length)->getNormalisedValue(), 0.8f);
    // The 1 stems from the edits of the length above. Applying the timbre clears the timbre flag
    // but leaves this one, because the arpeggiator part was not loaded.
    EXPECT_EQ (plugin.presetKinds.arpeModified[0].load(), 1); // kept as it was
    EXPECT_FALSE (plugin.presetKinds.timbreModified[0]);

    // An arpeggiator preset is what the padlock keeps: it applies regardless.
    Preset arpe;
    // A position in the timbre, found by subtracting the first stored index from the parameter
    // index.
    const int lengthInTimbre = ParameterId::arpeLength - ParameterGroups::timbre.first; // the timbre stores 10..175
    arpe.addValue (std::make_unique<Preset::Value> (ParameterId::arpeLength, timbre->getValueText (lengthInTimbre)));
    // Guards the next check: if the two texts were already equal, applying the preset would prove
    // nothing.
    ASSERT_NE (timbre->getValueText (lengthInTimbre), text (length));
    // The padlock is still locked at this point. It keeps a timbre off the arpeggiator but does
    // not stop an arpeggiator preset, which also clears its own flag.
    plugin.applyArpePreset (0, arpe);
    EXPECT_EQ (text (length), timbre->getValueText (lengthInTimbre));
    EXPECT_EQ (plugin.presetKinds.arpeModified[0].load(), 0);
}

TEST_F (PresetKinds, ModifiedFlagsFollowTheKindOfTheChangedParameter)
{
    auto* reverb = plugin.getPresetCollection (PresetKind::reverb);
    set (ParameterId::fx1EarlySize, 0.9f);
    EXPECT_TRUE (plugin.isPresetModified (reverb));
    EXPECT_TRUE (plugin.isGlobalPresetModified());

    // Clearing the global flag clears the flags of the parts with it. The tests below use this
    // call to reset every kind at once.
    plugin.setPresetModified (plugin.getPresetCollection (PresetKind::global), false);
    EXPECT_FALSE (plugin.isPresetModified (reverb));
    EXPECT_FALSE (plugin.isGlobalPresetModified());

    // Flipped from its present value, so it is a change whatever the default. The on/off state
    // lies outside the reverb's 215..224 but inside the global 192..247, so just the global flag
    // rises.
    pm().setBoolValue (ParameterId::fx1State, ! pm().getBoolValue (ParameterId::fx1State));
    EXPECT_FALSE (plugin.isPresetModified (reverb));
    EXPECT_TRUE (plugin.isGlobalPresetModified());
}

TEST_F (PresetKinds, EachParameterMarksOnlyItsOwnKinds)
{
    // One parameter and, for each kind, whether changing it must leave that kind modified.
    struct Case
    {
        int index;
        bool global, timbre, arpe, reverb, delay;
    };
    using namespace ParameterId;
    using LayerParameterLayout::indexOfCopy;
    // Layer 1 is the edited layer in a new instance, so the timbre and arpe columns speak of layer
    // 1. The ranges are nested: an arpeggiator length marks the arpeggiator, the timbre around it
    // and the global preset around both.
    const Case cases[] = {
        { masterVolume, true, false, false, false, false },
        { presetName, true, false, false, false, false },
        // audio output and MIDI channel belong to no preset
        { indexOfCopy (0, audioOutputNumber), false, false, false, false, false },
        { indexOfCopy (0, midiChannel), false, false, false, false, false },
        { indexOfCopy (0, enabled), true, false, false, false, false }, // layer part
        { indexOfCopy (0, compressionRatio), true, false, false, false, false },
        { indexOfCopy (0, timbrePresetName), true, true, false, false, false },
        { indexOfCopy (0, distortionShape), true, true, false, false, false },
        { indexOfCopy (0, arpeLength), true, true, true, false, false },
        { indexOfCopy (1, distortionShape), true, false, false, false, false }, // another layer than the edited one
        { fx1PresetName, true, false, false, true, false },
        { fx1State, true, false, false, false, false },
        { fx1LateFeedback, true, false, false, true, false },
        { fx2PresetName, true, false, false, false, true },
        { fx2State, true, false, false, false, false },
        { fx2DelayTimeJoinChannels, true, false, false, false, true },
        { fx3Stereo, true, false, false, false, false },
        { fx1AudioOutputNumber, false, false, false, false, false },
        { soundQuality, false, false, false, false, false },
    };
    // The order must match the expected array in the loop, which is read with the same k.
    const PresetKind kinds[] = { PresetKind::timbre, PresetKind::arpeggiator, PresetKind::reverb, PresetKind::delay };
    auto* global = plugin.getPresetCollection (PresetKind::global);

    for (const auto& c : cases)
    {
        // Resets all five kinds, so each case starts clean and the order of the cases does not
        // matter.
        plugin.setPresetModified (global, false);
        auto* p = pm().getParameter (c.index);
        ASSERT_NE (p, nullptr) << c.index;
        // Name parameters hold text and need a new string. The others jump to the far end of their
        // range: 0.6 goes to 0 and 0.5 goes to 1. The move is at least half the range, so a switch
        // or a choice changes too.
        if (dynamic_cast<StringParameter*> (p) != nullptr)
            pm().setTextValue (c.index, "Changed");
        else
            p->setNormalisedValue (p->getNormalisedValue() > 0.5f ? 0.0f : 1.0f, true);

        EXPECT_EQ (plugin.isPresetModified (global), c.global) << c.index;
        const bool expected[] = { c.timbre, c.arpe, c.reverb, c.delay };
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (plugin.isPresetModified (plugin.getPresetCollection (kinds[k])), expected[k]) << c.index << " " << k;
    }
}

// A timbre, arpeggiator, reverb or delay preset loaded into the sound is a
// change of the global preset, even though its own kind is then unmodified;
// a part that a locked padlock keeps out of the global preset is not.
TEST_F (PresetKinds, LoadingAPartOfTheSoundChangesTheGlobalPreset)
{
    auto* global = plugin.getPresetCollection (PresetKind::global);
    // The two padlocks are those of layer 1; globalChanged is the flag expected after the part has
    // been loaded.
    struct Case
    {
        PresetKind kind;
        bool lockLayer, lockArpe, globalChanged;
    };
    constexpr auto timbre = PresetKind::timbre, arpe = PresetKind::arpeggiator, reverb = PresetKind::reverb,
                   delay = PresetKind::delay;
    // A locked layer keeps its timbre and arpeggiator out of the global preset, so loading them
    // changes nothing there. The arpeggiator lock covers just part of a timbre, so the timbre
    // still counts. Reverb lies in no layer and counts under both locks.
    const Case cases[] = {
        { timbre, false, false, true }, { arpe, false, false, true },   { reverb, false, false, true },
        { delay, false, false, true },  { timbre, true, false, false }, { arpe, true, false, false },
        { arpe, false, true, false },   { timbre, false, true, true },  { reverb, true, true, true },
    };
    for (const auto& c : cases)
    {
        auto* kind = plugin.getPresetCollection (c.kind);
        const auto where = kind->getName() + (c.lockLayer ? " layer locked" : "") + (c.lockArpe ? " arpe locked" : "");
        (folder / kind->getName()).createDirectory();
        kind->setRootDirectory (folder / kind->getName());
        const auto file = (folder / kind->getName()).getChildFile ("Part" + kind->getExtension());
        // Several cases share a kind. The first one saves the file and the later ones load it
        // again.
        if (! file.existsAsFile())
        {
            ASSERT_TRUE (plugin.savePresetFile (kind, file.getFullPathName())) << where;
        }

        plugin.getLayerPadlock (0).setLocked (c.lockLayer);
        plugin.getArpePadlock (0).setLocked (c.lockArpe);
        plugin.setPresetModified (global, false);
        // Selecting the file that is already current does nothing, and saving has made this one
        // current. Emptying the path first makes the selection below a real load.
        plugin.setPresetFile (kind, {});
        ASSERT_FALSE (plugin.isPresetModified (global)) << where;

        plugin.selectPresetFile (kind, file.getFullPathName());
        EXPECT_EQ (plugin.getPresetFile (kind), file.getFullPathName()) << where;
        EXPECT_FALSE (plugin.isPresetModified (kind)) << where;
        EXPECT_EQ (plugin.isPresetModified (global), c.globalChanged) << where;
    }
    // With a lock left on, later changes to layer 1 could stay out of the global preset's flag.
    plugin.getLayerPadlock (0).setLocked (false);
    plugin.getArpePadlock (0).setLocked (false);

    // Saving or loading a global preset is a fresh start.
    plugin.applyReverbPreset (*plugin.createReverbPreset());
    ASSERT_TRUE (plugin.isPresetModified (global));
    (folder / "Presets").createDirectory();
    global->setRootDirectory (folder / "Presets");
    ASSERT_TRUE (plugin.savePresetFile (global, (folder / "Presets").getChildFile ("Whole.vkprst").getFullPathName()));
    EXPECT_FALSE (plugin.isPresetModified (global));
    plugin.applyDelayPreset (*plugin.createDelayPreset());
    // The save above made this file current, so the path is emptied again; otherwise the selection
    // would be skipped and the flag would not be cleared by a load.
    plugin.setPresetFile (global, {});
    plugin.selectPresetFile (global, (folder / "Presets").getChildFile ("Whole.vkprst").getFullPathName());
    EXPECT_FALSE (plugin.isPresetModified (global));
}

TEST_F (PresetKinds, SavingSelectingSteppingAndRestoringTheDefault)
{
    auto* reverb = plugin.getPresetCollection (PresetKind::reverb);
    reverb->setRootDirectory (folder.get());
    juce::StringArray paths;
    for (int i = 0; i < 3; ++i)
    {
        // Gives Hall 1, 2 and 3 the diffusions 0.1, 0.2 and 0.3, so the value shows which file was
        // loaded.
        set (ParameterId::fx1EarlyDiffusion, 0.1f * (float) (i + 1));
        paths.add ((folder / ("Hall " + juce::String (i + 1) + ".vkfx1")).getFullPathName());
        ASSERT_TRUE (plugin.savePresetFile (reverb, paths[i]));
    }
    // There was no rescan: a save puts its file into the collection's list itself, and the last
    // one saved becomes current.
    EXPECT_EQ (reverb->getNumPresets(), 3);
    EXPECT_EQ (plugin.getPresetFile (reverb), paths[2]);
    EXPECT_EQ (plugin.getPresetName (reverb), "Hall 3");
    EXPECT_FALSE (plugin.isDefaultPresetCurrent (reverb));
    auto saved = juce::XmlDocument::parse (juce::File (paths[2]));
    ASSERT_NE (saved, nullptr);
    // The preset's name comes from the file name, "Hall 3", and is not written into the file, so
    // renaming a file renames the preset.
    EXPECT_FALSE (saved->hasAttribute ("name"));
    EXPECT_EQ (saved->getStringAttribute ("id"), plugin.getPresetOwnerId());

    plugin.selectNextPreset (reverb); // wraps to the first
    EXPECT_EQ (plugin.getPresetFile (reverb), paths[0]);
    // 0.1f is not exactly a tenth; printed with nine decimals it reads 0.100000001.
    EXPECT_EQ (text (ParameterId::fx1EarlyDiffusion), "0.100000001");
    EXPECT_EQ (plugin.getPresetName (reverb), "Hall 1");
    EXPECT_FALSE (plugin.isPresetModified (reverb));
    plugin.selectPreviousPreset (reverb); // and back to the last
    EXPECT_EQ (plugin.getPresetFile (reverb), paths[2]);

    // Selecting the current file again, changed or not, in any case, does nothing.
    set (ParameterId::fx1EarlyDiffusion, 0.95f);
    plugin.selectPresetFile (reverb, paths[2].toUpperCase());
    plugin.selectPresetFile (reverb, paths[2]);
    EXPECT_TRUE (plugin.isPresetModified (reverb));
    EXPECT_EQ (pm().getParameter (ParameterId::fx1EarlyDiffusion)->getNormalisedValue(), 0.95f);

    plugin.loadDefaultPreset (reverb);
    EXPECT_EQ (plugin.getPresetName (reverb), "Default");
    EXPECT_FALSE (plugin.isPresetModified (reverb));
    EXPECT_TRUE (plugin.isDefaultPresetCurrent (reverb));
    // Restoring the default leaves the file path and folder alone. That the default is current is
    // therefore separate state and can't be read from an empty path.
    EXPECT_EQ (plugin.getPresetFile (reverb), paths[2]);
    EXPECT_EQ (plugin.getPresetFolder (reverb), folder.get().getFullPathName());

    // The current file went away: stepping starts again in its folder.
    plugin.selectPresetFile (reverb, paths[1]);
    ASSERT_TRUE (juce::File (paths[1]).deleteFile());
    // The rescan drops the deleted file from the list. Hall 3 would be the next one by position,
    // yet the step goes to Hall 1, the folder's first.
    reverb->rescan();
    plugin.selectNextPreset (reverb);
    EXPECT_EQ (plugin.getPresetFile (reverb), paths[0]);
}

TEST_F (PresetKinds, SteppingWithoutACurrentFileOrAfterItWentAwayAndOnlyListedFiles)
{
    plugin.addListener (&counter);
    auto* delay = plugin.getPresetCollection (PresetKind::delay);
    // Writes a preset with nothing but a feedback value, which tells afterwards which file was
    // loaded. The missing folders on the way are created.
    auto write = [&] (const char* path, const char* feedback) {
        const auto file = folder / path;
        EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        EXPECT_TRUE (file.replaceWithText ("<Preset version=\"1.0\"><param name=\"FX 2 Feedback\" value=\""
                                           + juce::String (feedback) + "\"/></Preset>"));
        return file.getFullPathName();
    };
    const auto a1 = write ("A/A1.vkfx2", "0.1");
    const auto b1 = write ("B/B1.vkfx2", "0.2");
    const auto b2 = write ("B/B2.vkfx2", "0.3");
    // Set after the files are written, since setting the root is what lists them here; there is no
    // rescan.
    delay->setRootDirectory (folder.get());
    ASSERT_EQ (delay->getPresetPath (0), a1);

    // Without a current file both directions start at the first entry.
    plugin.selectPreviousPreset (delay);
    EXPECT_EQ (plugin.getPresetFile (delay), a1);
    plugin.setPresetFile (delay, {});
    plugin.selectNextPreset (delay);
    EXPECT_EQ (plugin.getPresetFile (delay), a1);
    // One load for each of the two steps. Emptying the path in between counts as none.
    EXPECT_EQ (counter.loads, 2);

    // The current file went away: its own folder's first file, not the
    // collection's first, in either direction.
    plugin.selectPresetFile (delay, b2);
    ASSERT_TRUE (juce::File (b2).deleteFile());
    delay->rescan();
    plugin.selectPreviousPreset (delay);
    EXPECT_EQ (plugin.getPresetFile (delay), b1);
    EXPECT_EQ (text (ParameterId::fx2Feedback), "0.200000003");
    // Selecting B2 was the third load and stepping to B1 the fourth.
    EXPECT_EQ (counter.loads, 4);

    // A file outside the collection's list is not selected.
    testsupport::TempFolder elsewhere;
    const auto outside = elsewhere / "Outside.vkfx2";
    ASSERT_TRUE (outside.replaceWithText ("<Preset version=\"1.0\"><param name=\"FX 2 Feedback\" value=\"0.9\"/></Preset>"));
    plugin.selectPresetFile (delay, outside.getFullPathName());
    EXPECT_EQ (plugin.getPresetFile (delay), b1);
    EXPECT_EQ (text (ParameterId::fx2Feedback), "0.200000003");

    // Selecting the current file again is no load either; a restored default is.
    plugin.selectPresetFile (delay, b1);
    EXPECT_EQ (counter.loads, 4);
    plugin.loadDefaultPreset (delay);
    EXPECT_EQ (counter.loads, 5);
}

TEST_F (PresetKinds, MissingValuesComeFromTheDefaultPreset)
{
    auto* delay = plugin.getPresetCollection (PresetKind::delay);
    delay->setRootDirectory (folder.get());
    const auto file = folder / "Short.vkfx2";
    ASSERT_TRUE (file.replaceWithText (R"(<Preset version="1.0"><param name="FX 2 Feedback" value="0.25"/></Preset>)"));
    delay->rescan();
    // Read while the instance still has its default values, so it is the text expected after the
    // load.
    const auto defaultTime = text (ParameterId::fx2DelayTime);
    set (ParameterId::fx2DelayTime, 0.9f);

    // The file has no delay time. The load fills it from the default preset, so the 0.9 set above
    // must not survive.
    plugin.selectPresetFile (delay, file.getFullPathName());
    EXPECT_EQ (text (ParameterId::fx2Feedback), "0.250000000");
    EXPECT_EQ (text (ParameterId::fx2DelayTime), defaultTime);
    EXPECT_EQ (plugin.getPresetName (delay), "Short");

    // A file that does not load is not a preset: nothing changes.
    const auto broken = folder / "Broken.vkfx2";
    ASSERT_TRUE (broken.replaceWithText ("<Preset"));
    delay->rescan();
    plugin.selectPresetFile (delay, broken.getFullPathName());
    EXPECT_EQ (plugin.getPresetFile (delay), file.getFullPathName());
}

TEST_F (PresetKinds, AFailedSaveChangesNothingAndSaysSo)
{
    auto* reverb = plugin.getPresetCollection (PresetKind::reverb);
    reverb->setRootDirectory (folder.get());
    // Raises the modified flag first, so that finding it still set after the failed saves means
    // something.
    set (ParameterId::fx1EarlyDiffusion, 0.3f);
    const auto nameBefore = plugin.getPresetName (reverb);
    plugin.addListener (&counter);

    // A plain file where the path needs a folder, so the folder for the preset can't be created.
    // The second path fails for another reason: it is not absolute.
    const auto blocker = folder / "NotAFolder";
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    EXPECT_FALSE (plugin.savePresetFile (reverb, blocker.getChildFile ("Lost.vkfx1").getFullPathName()));
    EXPECT_FALSE (plugin.savePresetFile (reverb, "relative.vkfx1"));

    EXPECT_EQ (plugin.getPresetName (reverb), nameBefore);
    EXPECT_TRUE (plugin.isPresetModified (reverb));
    EXPECT_EQ (plugin.getPresetFile (reverb), "");
    EXPECT_TRUE (plugin.isDefaultPresetCurrent (reverb));
    EXPECT_EQ (reverb->getNumPresets(), 0);
    EXPECT_EQ (counter.loads, 0); // the editor is told of no preset

    ASSERT_TRUE (plugin.savePresetFile (reverb, (folder / "Kept.vkfx1").getFullPathName()));
    // A successful save is announced through presetLoaded too, just like a load.
    EXPECT_EQ (counter.loads, 1);
}

TEST_F (PresetKinds, OwnFilesKeepTheirAuthorAndTheUpdateClaimsOwnAndUnownedFiles)
{
    auto* reverb = plugin.getPresetCollection (PresetKind::reverb);
    reverb->setRootDirectory (folder.get());
    auto write = [&] (const char* name, const char* attributes) {
        const auto file = folder / name;
        EXPECT_TRUE (file.replaceWithText ("<Preset " + juce::String (attributes)
                                           + "><param name=\"FX 1 Modulation\" value=\"0.5\"/></Preset>"));
        return file;
    };
    // Reads the author and id with the third argument true. The count of values at the end needs a
    // load with false.
    auto headerOf = [&] (const juce::File& file) {
        FilePreset header;
        header.load (file, &plugin.parameterManager, true);
        return std::make_pair (header.getAuthor(), header.getId());
    };
    const auto owner = plugin.getPresetOwnerId();
    plugin.presetAuthor = "Me Now";

    // Saving over our own file keeps its author; over anyone else's makes it ours.
    const auto own = write ("Own.vkfx1", ("author=\"Me Then\" id=\"" + owner + "\"").toRawUTF8());
    const auto foreign = write ("Foreign.vkfx1", "author=\"Someone\" id=\"factory-7\"");
    ASSERT_TRUE (plugin.savePresetFile (reverb, own.getFullPathName()));
    ASSERT_TRUE (plugin.savePresetFile (reverb, foreign.getFullPathName()));
    EXPECT_EQ (headerOf (own), std::make_pair (juce::String ("Me Then"), owner));
    EXPECT_EQ (headerOf (foreign), std::make_pair (juce::String ("Me Now"), owner));

    // The author update claims our own files and those without an id (an
    // empty id or none at all); other owners' files, the factory's "0"
    // among them, and files that do not parse stay as they are.
    plugin.presetAuthor = "Renamed";
    const auto noId = write ("NoId.vkfx1", "author=\"Someone\" id=\"\"");
    const auto missingId = write ("MissingId.vkfx1", "author=\"Someone\"");
    const auto factory = write ("Factory.vkfx1", "author=\"Trelvik\" id=\"0\"");
    const auto other = write ("Other.vkfx1", "author=\"Someone\" id=\"factory-7\"");
    const auto broken = folder / "Broken.vkfx1";
    ASSERT_TRUE (broken.replaceWithText ("<Preset author=\"Someone\""));
    // Joins the contents of the three files that must not change, so one comparison afterwards
    // covers them all.
    const auto untouched = [&] { return factory.loadFileAsString() + other.loadFileAsString() + broken.loadFileAsString(); };
    const auto before = untouched();
    for (const auto& file : { own, noId, missingId })
    {
        EXPECT_TRUE (plugin.updatePresetAuthor (file.getFullPathName())) << file.getFileName();
        EXPECT_EQ (headerOf (file), std::make_pair (juce::String ("Renamed"), owner)) << file.getFileName();
        // The result says whether the file was rewritten. The second call finds author and id
        // already right and returns false.
        EXPECT_FALSE (plugin.updatePresetAuthor (file.getFullPathName())) << file.getFileName(); // already up to date
    }
    for (const auto& file : { factory, other, broken, folder / "missing.vkfx1" })
        EXPECT_FALSE (plugin.updatePresetAuthor (file.getFullPathName())) << file.getFileName();
    EXPECT_EQ (untouched(), before);
    // The rewrite touches the header only.
    FilePreset claimed;
    claimed.load (noId, &plugin.parameterManager, false);
    EXPECT_EQ (claimed.getNumValues(), 1);
    // If the owner id were "0" or empty, factory files or files without an id would pass for the
    // user's own.
    EXPECT_NE (owner, "0");
    EXPECT_NE (owner, "");
}
