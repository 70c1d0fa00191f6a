/*
 * Checks where the settings folder lies, how the settings file is written and read back, and how
 * its XML tree maps to parameters 259 to 279 and to a Values struct. A tree goes from
 * UserSettingsXml::create through writeUserSettings to disk, comes back through readUserSettings,
 * and reaches the parameters through apply. The folder depends on HOME and XDG_CONFIG_HOME, which
 * belong to the whole process, so a test that changes them puts them back. A ScopedHome therefore
 * comes before the SettingsDirectory that is meant to see it.
 */
#include "presets/SettingsDirectory.h"
#include "presets/UserSettingsXml.h"
#include "parameters/ParameterManager.h"
#include "parameters/StringParameter.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <cstdlib>

namespace
{
// Parameters 259..279 as plain texts, so the file round trip is visible as is.
class SettingsParameters
{
public:
    SettingsParameters()
    {
        for (int i = UserSettingsXml::firstSettingsParameter; i <= UserSettingsXml::lastSettingsParameter; ++i)
            manager.addParameter (new StringParameter (i, "Default " + juce::String (i), defaultText (i)));
    }

    // Follows the order of the settings tree: 259 is the sound quality, 260 the retrigger mode,
    // 261 to 268 the eight MIDI channels and 269 to 279 the eleven audio outputs. The texts have
    // to agree with firstRunTree, which is compared with a tree made from them.
    static juce::String defaultText (int index)
    {
        if (index == 259)
            return "Normal";
        if (index == 260)
            return "Retrigger";
        // The two single indexes have returned above, so this covers 261 to 268: 268 still gives
        // "omni", 269 falls through to "1".
        if (index <= 268)
            return "omni";
        return "1";
    }

    ParameterManager manager;
};

// The tree expected from untouched parameters and default Values. The order of the elements counts
// in the comparison, so a new entry has to go in at the place where create puts it.
const char* const firstRunTree = R"(<UserSettings application="Morvanta">
  <Synthesis>
    <SoundQuality value="Normal"/>
    <RetriggerMode value="Retrigger"/>
  </Synthesis>
  <MidiChannels>
    <Layer1 value="omni"/><Layer2 value="omni"/><Layer3 value="omni"/><Layer4 value="omni"/>
    <Layer5 value="omni"/><Layer6 value="omni"/><Layer7 value="omni"/><Layer8 value="omni"/>
  </MidiChannels>
  <AudioOutputs>
    <Layer1 value="1"/><Layer2 value="1"/><Layer3 value="1"/><Layer4 value="1"/>
    <Layer5 value="1"/><Layer6 value="1"/><Layer7 value="1"/><Layer8 value="1"/>
    <FX1 value="1"/><FX2 value="1"/><FX3 value="1"/>
  </AudioOutputs>
  <Presets><Author name=""/></Presets>
  <MidiControlMap default="no"/>
  <HostParametersMap default="no"/>
  <Editor><Keyboard visible="yes"/></Editor>
</UserSettings>)";

// Points HOME (and the config folder inside it) somewhere else for one test.
class ScopedHome
{
public:
    // Both old values are copied into strings before the body runs, because setenv may change or
    // free the text that getenv points to. Both variables must be set beforehand, since a
    // std::string can not be built from a null pointer.
    explicit ScopedHome (const juce::File& home)
        : previousHome (std::getenv ("HOME")), previousConfig (std::getenv ("XDG_CONFIG_HOME"))
    {
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }
    // Runs on every return from the scope, a failed ASSERT included, so the next test sees the old
    // folders again.
    ~ScopedHome()
    {
        ::setenv ("HOME", previousHome.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", previousConfig.c_str(), 1);
    }

private:
    std::string previousHome, previousConfig;
};

TEST (SettingsDirectory, FollowsXdgConfigHomeAndFallsBackToDotConfig)
{
    testsupport::TempFolder temp;
    // A copy, since the setenv calls below replace the value.
    const std::string saved = std::getenv ("XDG_CONFIG_HOME");

    ::setenv ("XDG_CONFIG_HOME", (temp / "xdg").getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (SettingsDirectory ("Morvanta").getFolder(), temp / "xdg/Trelvik/Morvanta");

    // A relative path is not a valid setting, nor is "~/...": the default applies.
    for (const char* value : { "relative/config", "~/x", "~root/x", "" })
    {
        ::setenv ("XDG_CONFIG_HOME", value, 1);
        // All four values lead to the same folder below the test home; the last one shows that a
        // variable that is set but empty counts as no setting.
        EXPECT_EQ (SettingsDirectory ("Morvanta").getFolder(), testsupport::testHome().getChildFile (".config/Trelvik/Morvanta"))
            << value;
    }

    ::setenv ("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST (SettingsDirectory, FirstRunCreatesTheFoldersAndWritesTheDefaultTree)
{
    SettingsDirectory settings ("Morvanta");
    const auto folder = testsupport::testHome().getChildFile (".config/Trelvik/Morvanta");
    // The folder lies in the common test home, not in a TempFolder, so it is removed first to get
    // a real first run and again at the end to leave nothing behind.
    folder.deleteRecursively();
    EXPECT_EQ (settings.getFolder(), folder);
    EXPECT_FALSE (folder.exists()); // asking creates nothing
    EXPECT_EQ (settings.readUserSettings(), nullptr);

    settings.registerPresetDirectories();
    const std::pair<const char*, const char*> keys[] = { { "presetDirectory", "Presets" },
                                                         { "timbreDirectory", "Timbres" },
                                                         { "arpeDirectory", "Arpe" },
                                                         { "reverbDirectory", "Reverb" },
                                                         { "delayDirectory", "Delay" } };
    for (auto& [key, name] : keys)
    {
        EXPECT_EQ (settings.getDirectory (key), folder.getChildFile (name)) << key;
        EXPECT_TRUE (folder.getChildFile (name).isDirectory()) << name;
    }

    SettingsParameters parameters;
    // The empty braces are default Values: no author, no map files, and a visible keyboard.
    const auto tree = UserSettingsXml::create (settings.getPluginName(), parameters.manager, {});
    ASSERT_TRUE (settings.writeUserSettings (*tree));

    const auto file = folder.getChildFile ("Morvanta.ini");
    EXPECT_EQ (settings.getUserSettingsFile(), file);
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    auto written = settings.readUserSettings();
    ASSERT_NE (written, nullptr);
    auto expected = juce::parseXML (firstRunTree);
    // The order of child elements counts here, and the false makes the order of attributes count
    // as well.
    EXPECT_TRUE (written->isEquivalentTo (expected.get(), false)) << written->toString();
    folder.deleteRecursively();
}

TEST (SettingsDirectory, FirstRegistrationOfAKeyWins)
{
    testsupport::TempFolder temp;
    SettingsDirectory settings ("Morvanta");
    EXPECT_TRUE (settings.registerDirectory ("presetDirectory", temp / "first"));
    // A refused registration has no side effect: the first path stays, and the second folder is
    // not created.
    EXPECT_FALSE (settings.registerDirectory ("presetDirectory", temp / "second"));
    EXPECT_EQ (settings.getDirectory ("presetDirectory"), temp / "first");
    EXPECT_FALSE ((temp / "second").exists());
    EXPECT_EQ (settings.getDirectory ("PresetDirectory"), juce::File()); // keys are exact
}

TEST (SettingsDirectory, FailedWritesAreReported)
{
    testsupport::TempFolder temp;
    {
        // The settings folder cannot exist: its parent is a file.
        (temp / "home").replaceWithText ("not a folder");
        // The config folder would be home/.config, which can not be created while home is a plain
        // file.
        ScopedHome home (temp / "home");
        SettingsDirectory settings ("Morvanta");
        juce::XmlElement root ("UserSettings");
        EXPECT_FALSE (settings.writeUserSettings (root));
    }
    {
        // The settings file's name is taken by a folder, which stays.
        ScopedHome home (temp / "other");
        SettingsDirectory settings ("Morvanta");
        // createDirectory makes missing parents too, so the settings folder itself exists and the
        // taken file name is what makes the write fail.
        ASSERT_TRUE (settings.getUserSettingsFile().createDirectory().wasOk());
        juce::XmlElement root ("UserSettings");
        EXPECT_FALSE (settings.writeUserSettings (root));
        EXPECT_TRUE (settings.getUserSettingsFile().isDirectory());
    }
}

TEST (SettingsDirectory, AWriteThatFailsPartWayKeepsTheOldFile)
{
    testsupport::TempFolder temp;
    ScopedHome home (temp.get());
    SettingsDirectory settings ("Morvanta");
    juce::XmlElement old ("UserSettings");
    old.setAttribute ("n", 1);
    ASSERT_TRUE (settings.writeUserSettings (old));
    const auto oldContents = settings.getUserSettingsFile().loadFileAsString();

    // Larger than the room left on the disk.
    juce::XmlElement large ("UserSettings");
    // An entry with a one-digit value already takes 18 characters, so 400 of them need at least
    // 7200 bytes, well over the 1024 allowed below, while the old file with its single attribute
    // was written without a limit.
    for (int i = 0; i < 400; ++i)
        large.createNewChildElement ("Entry")->setAttribute ("value", i);
    // Starts as true, so the expected false can come only from the call.
    bool written = true;
    {
        // Covers the write alone and ends with this block, before the files are read and compared.
        const testsupport::FileSizeLimit limit (1024);
        written = settings.writeUserSettings (large);
    }

    EXPECT_FALSE (written);
    // The old text must survive in full, so a writer may not empty the settings file before the
    // new content is complete.
    EXPECT_EQ (settings.getUserSettingsFile().loadFileAsString(), oldContents);
    EXPECT_EQ (settings.getFolder().findChildFiles (juce::File::findFiles, false).size(), 1); // no temporary left
}

TEST (SettingsDirectory, RewriteReplacesTheOldFile)
{
    testsupport::TempFolder temp;
    ScopedHome home (temp.get());
    SettingsDirectory settings ("Morvanta");
    juce::XmlElement first ("UserSettings");
    first.setAttribute ("n", 1);
    ASSERT_TRUE (settings.writeUserSettings (first));
    juce::XmlElement second ("UserSettings");
    second.setAttribute ("n", 2);
    ASSERT_TRUE (settings.writeUserSettings (second));
    EXPECT_EQ (settings.readUserSettings()->getIntAttribute ("n"), 2);
    EXPECT_EQ (settings.getFolder().findChildFiles (juce::File::findFiles, false).size(), 1); // no temporary left

    settings.getUserSettingsFile().replaceWithText ("no markup here");
    // Text that is not XML gives null, the same answer as a missing file, so the result alone does
    // not tell the two apart.
    EXPECT_EQ (settings.readUserSettings(), nullptr);
}

TEST (UserSettingsXml, CreatedValuesFollowTheirOwners)
{
    SettingsParameters parameters;
    // MidiChannels starts at 261, so 263 is its third entry, Layer3. AudioOutputs starts at 269,
    // so 279 is its eleventh and last entry, FX3.
    parameters.manager.setTextValue (263, "5");
    parameters.manager.setTextValue (279, "11");
    UserSettingsXml::Values values;
    values.presetAuthor = "Ann";
    values.midiMapFile = "/maps/a.vkccmap";
    values.loadMidiMapAtStart = true;
    values.keyboardVisible = false;
    auto tree = UserSettingsXml::create ("Morvanta", parameters.manager, values);

    EXPECT_EQ (tree->getChildByName ("MidiChannels")->getChildByName ("Layer3")->getStringAttribute ("value"), "5");
    EXPECT_EQ (tree->getChildByName ("AudioOutputs")->getChildByName ("FX3")->getStringAttribute ("value"), "11");
    EXPECT_EQ (tree->getChildByName ("Presets")->getChildByName ("Author")->getStringAttribute ("name"), "Ann");
    auto* midiMap = tree->getChildByName ("MidiControlMap");
    EXPECT_EQ (midiMap->getStringAttribute ("default"), "yes");
    EXPECT_EQ (midiMap->getStringAttribute ("file"), "/maps/a.vkccmap");
    // No host map file was set, so the attribute is left out rather than written empty.
    EXPECT_FALSE (tree->getChildByName ("HostParametersMap")->hasAttribute ("file"));
    EXPECT_EQ (tree->getChildByName ("Editor")->getChildByName ("Keyboard")->getStringAttribute ("visible"), "no");

    // Read back into fresh owners, everything returns.
    SettingsParameters fresh;
    UserSettingsXml::Values read;
    UserSettingsXml::apply (*tree, fresh.manager, read);
    // The fresh parameters start at their defaults, so "5" at 263 and "11" at 279 can only have
    // come from the tree.
    for (int i = 259; i <= 279; ++i)
        EXPECT_EQ (fresh.manager.getTextValue (i), parameters.manager.getTextValue (i)) << i;
    EXPECT_EQ (read.presetAuthor, "Ann");
    EXPECT_EQ (read.midiMapFile, "/maps/a.vkccmap");
    EXPECT_TRUE (read.loadMidiMapAtStart);
    EXPECT_FALSE (read.loadHostMapAtStart);
    EXPECT_FALSE (read.keyboardVisible);
}

// apply accepts a root with another tag and application, ignores letter case in element and
// attribute names, and fills the channels and outputs by position, whatever their children are
// called.
TEST (UserSettingsXml, ReadingRules)
{
    SettingsParameters parameters;
    UserSettingsXml::Values values;
    values.presetAuthor = "kept";
    auto xml = juce::parseXML (R"(<OtherRoot application="Someone Else">
        <midichannels><A value="2"/><B value="3"/><C value="4"/></midichannels>
        <AudioOutputs>
          <L value="o1"/><L value="o2"/><L value="o3"/><L value="o4"/><L value="o5"/><L value="o6"/>
          <L value="o7"/><L value="o8"/><F value="f1"/><F value="f2"/><F value="f3"/><F value="ignored"/>
        </AudioOutputs>
        <Presets/>
        <SYNTHESIS><RetriggerMode VALUE="Legato"/></SYNTHESIS>
        <MidiControlMap default="YES" FILE="/m.vkccmap"/>
        <HostParametersMap default="true" file="/h.vkhpmap"/>
        <Editor><Keyboard visible="0"/></Editor>
      </OtherRoot>)");
    ASSERT_NE (xml, nullptr);
    UserSettingsXml::apply (*xml, parameters.manager, values);

    EXPECT_EQ (parameters.manager.getTextValue (261), "2");
    EXPECT_EQ (parameters.manager.getTextValue (263), "4");
    // Three channel children fill 261 to 263, so 264 keeps its default.
    EXPECT_EQ (parameters.manager.getTextValue (264), "omni");
    EXPECT_EQ (parameters.manager.getTextValue (276), "o8");
    EXPECT_EQ (parameters.manager.getTextValue (277), "f1");
    // Eight L and three F values use up 269 to 279; the twelfth child has no parameter left and is
    // dropped.
    EXPECT_EQ (parameters.manager.getTextValue (279), "f3");
    EXPECT_EQ (parameters.manager.getTextValue (259), "Normal"); // missing child sets nothing
    EXPECT_EQ (parameters.manager.getTextValue (260), "Legato");
    // Presets is present but has no Author, which leaves the earlier value alone.
    EXPECT_EQ (values.presetAuthor, "kept");
    EXPECT_TRUE (values.loadMidiMapAtStart);
    EXPECT_EQ (values.midiMapFile, "/m.vkccmap");
    // The map flags want "yes", in either letter case; "true" does not switch loading on, yet the
    // file path beside it is still read.
    EXPECT_FALSE (values.loadHostMapAtStart);
    EXPECT_EQ (values.hostMapFile, "/h.vkhpmap");
    EXPECT_FALSE (values.keyboardVisible);
}

// readEditorSettings takes the Editor element itself, not the root, and checks its name: a
// Keyboard inside Other changes nothing. A Keyboard without the visible attribute hides the
// keyboard, whereas a missing Keyboard leaves the value as it was.
TEST (UserSettingsXml, KeyboardVisibility)
{
    struct Case
    {
        const char* editor;
        bool expected;
    };
    const Case cases[] = {
        { R"(<Editor><Keyboard visible="no"/></Editor>)", false },
        { R"(<Editor><Keyboard visible="0"/></Editor>)", false },
        { R"(<Editor><Keyboard/></Editor>)", false },
        { R"(<Editor><Keyboard visible=" Yes"/></Editor>)", true },
        { R"(<editor><KEYBOARD Visible="true"/></editor>)", true },
        { R"(<Editor/>)", true }, // no Keyboard: unchanged
        { R"(<Other><Keyboard visible="no"/></Other>)", true },
    };
    for (auto& c : cases)
    {
        // Starting from true, a false result shows that the element was really read.
        bool visible = true;
        auto xml = juce::parseXML (c.editor);
        ASSERT_NE (xml, nullptr);
        UserSettingsXml::readEditorSettings (*xml, visible);
        EXPECT_EQ (visible, c.expected) << c.editor;
    }
}
} // namespace
