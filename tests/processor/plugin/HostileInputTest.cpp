// The shipped Morvanta.so under input a hostile host or a shared file could
// give it: deep or entity-laden XML in chunks, settings and map files,
// special files named as map files, damaged settings files, preset folders
// full of links, and EQ settings that jump from sample to sample.
#include "tools/vsthost/HostedVstPlugin.h"
#include "support/TestSupport.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr double rate = 44100.0;

std::unique_ptr<HostedVstPlugin> loadMorvanta()
{
    juce::String error;
    auto plugin = HostedVstPlugin::load (MORVANTA_PLUGIN, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

// Loading must come back: a FIFO or a link loop used to hold it for minutes
// or for ever. Our host tool loads, opens and closes the plug-in in a child
// process, so a hang is stopped at the wait limit rather than inherited.
bool loadsAndEnds()
{
    juce::ChildProcess host;
    if (! host.start (juce::StringArray { MORVANTA_HOST_TOOL, "info", MORVANTA_PLUGIN }, juce::ChildProcess::wantStdOut))
        return false;
    if (! host.waitForProcessToFinish (testsupport::waitLimitMilliseconds))
    {
        host.kill();
        ADD_FAILURE() << "loading never ended";
        return false;
    }
    // A crash also ends the process: only a full listing counts as loaded.
    const auto output = host.readAllProcessOutput();
    EXPECT_TRUE (output.contains ("128: Parameter 128")) << output.getLastCharacters (300);
    return output.contains ("128: Parameter 128");
}

juce::MemoryBlock getChunk (HostedVstPlugin& p)
{
    void* data = nullptr;
    const auto size = p.dispatch (vst::opGetChunk, vst::chunkBank, 0, &data);
    return size > 0 && data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

void setChunkText (HostedVstPlugin& p, const juce::String& xml)
{
    // The chunk layout the plug-in writes: magic, length, UTF-8 text, two zeros.
    juce::MemoryBlock chunk;
    juce::MemoryOutputStream out (chunk, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    out.writeByte (0);
    out.flush();
    p.dispatch (vst::opSetChunk, 0, (vst::IntPtr) chunk.getSize(), chunk.getData());
}

juce::String deeplyNested (const juce::String& head, int levels)
{
    return head + juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels);
}

// An element that the framework would hold as a list of many attributes.
juce::String manyAttributes (int count)
{
    juce::String text;
    text.preallocateBytes ((size_t) count * 12);
    for (int i = 0; i < count; ++i)
        text << " x" << i << "=\"1\"";
    return text;
}

juce::String entityBomb()
{
    juce::String dtd = "<?xml version=\"1.0\"?><!DOCTYPE PluginState [<!ENTITY e0 \"xxxxxxxxxx\">";
    for (int i = 1; i < 10; ++i)
        dtd << "<!ENTITY e" << i << " \"" << juce::String::repeatedString ("&e" + juce::String (i - 1) + ";", 10) << "\">";
    return dtd
           + "]><PluginState application=\"Morvanta\"><Preset name=\"OtherParameters\">"
             "<param name=\"Layer 1 Name\" value=\"&e9;\"/></Preset></PluginState>";
}

// Each test gets its own settings folder, as a fresh user would.
class HostileInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = std::getenv ("XDG_CONFIG_HOME");
        ::setenv ("XDG_CONFIG_HOME", config().getFullPathName().toRawUTF8(), 1);
        folder().createDirectory();
    }
    void TearDown() override { ::setenv ("XDG_CONFIG_HOME", saved.c_str(), 1); }

    juce::File config() const { return temp / "config"; }
    juce::File folder() const { return config().getChildFile ("Trelvik/Morvanta"); }
    juce::File settingsFile() const { return folder().getChildFile ("Morvanta.ini"); }

    // A settings file naming a MIDI map and a host map to load at start.
    void writeSettingsNamingMaps (const juce::File& midiMap, const juce::File& hostMap)
    {
        ASSERT_TRUE (settingsFile().replaceWithText ("<UserSettings application=\"Morvanta\">"
                                                     "<MidiControlMap default=\"yes\" file=\""
                                                     + midiMap.getFullPathName()
                                                     + "\"/>"
                                                       "<HostParametersMap default=\"yes\" file=\""
                                                     + hostMap.getFullPathName() + "\"/></UserSettings>"));
    }

    testsupport::TempFolder temp;
    std::string saved;
};
} // namespace

TEST_F (HostileInput, DeepAndEntityChunksAreRefusedAndChangeNothing)
{
    auto p = loadMorvanta();
    ASSERT_NE (p, nullptr);
    const auto before = getChunk (*p);
    ASSERT_GT (before.getSize(), 0u);

    for (auto& text : { deeplyNested ("<PluginState application=\"Morvanta\">", 100000),
                        "<PluginState application=\"Morvanta\">" + juce::String::repeatedString ("<a>", 30000), entityBomb(),
                        "<PluginState application=\"Morvanta\"><Preset name=\"OtherParameters\"" + manyAttributes (20000)
                            + "><param name=\"Layer 1 Midi Channel\" value=\"5\"/></Preset></PluginState>" })
    {
        setChunkText (*p, text);
        EXPECT_TRUE (getChunk (*p) == before);
    }

    // A plain chunk is still taken.
    setChunkText (*p, "<PluginState application=\"Morvanta\"><Preset name=\"OtherParameters\">"
                      "<param name=\"Layer 1 Midi Channel\" value=\"5\"/></Preset></PluginState>");
    EXPECT_FALSE (getChunk (*p) == before);
}

TEST_F (HostileInput, DeepSettingsAndMapFilesLoadNothingAndStayAsTheyAre)
{
    const auto deep = deeplyNested ("<MidiControlMap name=\"Morvanta\">", 100000);
    const auto midiMap = temp / "deep.vkmidimap";
    const auto hostMap = temp / "deep.vkhpmap";
    ASSERT_TRUE (midiMap.replaceWithText (deep));
    ASSERT_TRUE (hostMap.replaceWithText (deeplyNested ("<HostParametersMap name=\"Morvanta\">", 100000)));
    writeSettingsNamingMaps (midiMap, hostMap);

    EXPECT_TRUE (loadsAndEnds());
    EXPECT_EQ (midiMap.loadFileAsString(), deep);

    // The settings file itself nested too deep: read as damaged, never overwritten.
    const auto deepSettings = deeplyNested ("<UserSettings application=\"Morvanta\">", 100000);
    ASSERT_TRUE (settingsFile().replaceWithText (deepSettings));
    EXPECT_TRUE (loadsAndEnds());
    EXPECT_EQ (settingsFile().loadFileAsString(), deepSettings);
}

TEST_F (HostileInput, SpecialAndHugeMapFilesAreRefusedAtOnce)
{
    const auto fifo = temp / "fifo.vkmidimap";
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    writeSettingsNamingMaps (fifo, juce::File ("/dev/zero"));
    EXPECT_TRUE (loadsAndEnds());

    const auto huge = temp / "huge.vkhpmap";
    ASSERT_TRUE (huge.create().wasOk());
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), 3LL << 30), 0);
    writeSettingsNamingMaps (huge, huge);
    EXPECT_TRUE (loadsAndEnds());
}

TEST_F (HostileInput, DamagedSettingsFilesAreNeverReplacedWithDefaults)
{
    const juce::String damaged[] = {
        "<UserSettings application=\"Morvanta\"><Presets><Author name=\"Ann\"/></Presets>", // cut off
        "<UserSettings application=\"Morvanta\"><Presets><Author name=\"&unknown;\"/></Presets></UserSettings>",
        "\x01\x02 not xml at all",
        "<UserSettings application=\"Morvanta\"><Presets><Author name=\"Ann\"" + manyAttributes (20000)
            + "/></Presets></UserSettings>",
    };
    for (auto& text : damaged)
    {
        ASSERT_TRUE (settingsFile().replaceWithText (text));
        loadMorvanta().reset();
        EXPECT_EQ (settingsFile().loadFileAsString(), text);
    }

    // Too big to be ours: left alone as well.
    ASSERT_TRUE (settingsFile().deleteFile());
    ASSERT_TRUE (settingsFile().create().wasOk());
    ASSERT_EQ (::truncate (settingsFile().getFullPathName().toRawUTF8(), 64LL << 20), 0);
    loadMorvanta().reset();
    EXPECT_EQ (settingsFile().getSize(), 64LL << 20);
}

TEST_F (HostileInput, LinkedSettingsFileIsWrittenThroughAndKeepsUnknownElements)
{
    const auto target = (temp / "shared").getChildFile ("Morvanta.ini");
    ASSERT_TRUE (target.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (
        target.replaceWithText ("<UserSettings application=\"Morvanta\">"
                                "<Presets><Author name=\"Ann\"/></Presets><Synthesis><SoundQuality value=\"High\"/></Synthesis>"
                                "<FutureThing keep=\"1\"><Inner/></FutureThing></UserSettings>"));
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), settingsFile().getFullPathName().toRawUTF8()), 0);

    loadMorvanta().reset();

    EXPECT_TRUE (settingsFile().isSymbolicLink());
    auto xml = juce::XmlDocument::parse (target);
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByName ("Presets"), nullptr);
    EXPECT_EQ (xml->getChildByName ("Presets")->getChildByName ("Author")->getStringAttribute ("name"), "Ann");
    EXPECT_EQ (xml->getChildByName ("Synthesis")->getChildByName ("SoundQuality")->getStringAttribute ("value"), "High");
    ASSERT_NE (xml->getChildByName ("FutureThing"), nullptr);
    EXPECT_NE (xml->getChildByName ("FutureThing")->getChildByName ("Inner"), nullptr);
    EXPECT_NE (xml->getChildByName ("Editor"), nullptr); // and everything the plug-in writes
}

TEST_F (HostileInput, PresetFoldersWithLinkLoopsAndALinkToTheRootLoadPromptly)
{
    // Twelve levels of two links each (4096 paths to the last folder), a link
    // back to the top, and a link to "/".
    const auto presets = folder().getChildFile ("Presets");
    ASSERT_TRUE (presets.createDirectory().wasOk());
    ASSERT_EQ (::symlink ("/", presets.getChildFile ("everything").getFullPathName().toRawUTF8()), 0);
    constexpr int levels = 12;
    for (int i = 0; i <= levels; ++i)
    {
        const auto level = presets.getChildFile ("L" + juce::String (i));
        ASSERT_TRUE (level.createDirectory().wasOk());
        ASSERT_TRUE (level.getChildFile ("p.vkprst").create().wasOk());
    }
    for (int i = 0; i < levels; ++i)
        for (auto name : { "a", "b" })
            ASSERT_EQ (
                ::symlink (presets.getChildFile ("L" + juce::String (i + 1)).getFullPathName().toRawUTF8(),
                           presets.getChildFile ("L" + juce::String (i)).getChildFile (name).getFullPathName().toRawUTF8()),
                0);
    ASSERT_EQ (::symlink (presets.getFullPathName().toRawUTF8(),
                          presets.getChildFile ("L" + juce::String (levels)).getChildFile ("top").getFullPathName().toRawUTF8()),
               0);

    EXPECT_TRUE (loadsAndEnds());
}
