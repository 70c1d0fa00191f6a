// The first-start window as a user meets it: the host tool opens the editor
// through the plug-in's entry point, an X input tool clicks Start, and the
// factory archive comes from a scratch folder mounted over the common data
// folder in a private mount namespace, with a scratch home and settings
// folder. Hostile and damaged entries must not leave the preset folders,
// and closing the editor during an unpack must neither take the host down
// nor leave part of the set behind.
#include "HostSession.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

namespace
{
constexpr const char* archiveName = "Morvanta Factory Presets v1.0.zip";

struct Scratch
{
    Scratch()
    {
        for (auto* folder : { "home/.config", "opt/Trelvik/Morvanta" })
            temp.get().getChildFile (folder).createDirectory();
    }

    juce::File home() const { return temp.get().getChildFile ("home"); }
    juce::File settings() const { return home().getChildFile (".config/Trelvik/Morvanta"); }
    juce::File archive() const { return temp.get().getChildFile ("opt/Trelvik/Morvanta").getChildFile (archiveName); }

    // The host tool with the scratch folders as its home and common data.
    std::vector<std::string> command() const
    {
        const auto t = temp.get().getFullPathName().toStdString();
        return { "env",
                 "HOME=" + t + "/home",
                 "XDG_CONFIG_HOME=" + t + "/home/.config",
                 "XDG_DATA_HOME=" + t + "/home/.local/share",
                 "unshare",
                 "-rm",
                 "sh",
                 "-c",
                 "mount --bind \"$1\" /opt && exec \"$2\" editor \"$3\"",
                 "sh",
                 t + "/opt",
                 MORVANTA_HOST_TOOL,
                 MORVANTA_PLUGIN };
    }

    testsupport::TempFolder temp;
};

bool canRun()
{
    return std::system ("command -v xdotool >/dev/null && unshare -rm sh -c 'mount --bind /tmp /opt' 2>/dev/null") == 0;
}

// Entries as named, with the zip directory's checksum of the listed ones spoilt.
void writeArchive (const juce::File& file, const std::vector<std::pair<juce::String, juce::String>>& entries,
                   const juce::StringArray& spoilt = {}, int level = 6)
{
    juce::ZipFile::Builder builder;
    for (auto& [name, text] : entries)
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), level, name, {});
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    auto block = out.getMemoryBlock();
    auto* bytes = static_cast<char*> (block.getData());
    for (size_t at = 0; at + 46 < block.getSize(); ++at)
        if (juce::ByteOrder::littleEndianInt (bytes + at) == 0x02014b50)
        {
            const auto length = (size_t) juce::ByteOrder::littleEndianShort (bytes + at + 28);
            if (spoilt.contains (juce::String::fromUTF8 (bytes + at + 46, (int) length)))
                bytes[at + 16] ^= 1;
        }
    ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
}

// Opens the editor, whose first-start window is up, and clicks its Start
// button until the unpack shows (a loaded machine may map the window late).
template <typename Shows>
bool clickStart (HostSession& host, Shows&& shows)
{
    const auto line = host.readLine();
    const auto window = line.fromFirstOccurrenceOf ("window ", false, false);
    const auto rect = juce::StringArray::fromTokens (host.send ("rect"), " ", {});
    if (window.isEmpty() || rect.size() != 3 || host.send ("open") != "ok")
        return false;
    // The window is centred in the editor; Start sits in its bottom strip.
    const int x = rect[1].getIntValue() / 2, y = rect[2].getIntValue() / 2 + 77;
    const auto click = "xdotool mousemove --window " + window + " " + juce::String (x) + " " + juce::String (y) + " click 1";
    bool clicked = true;
    int polls = 0;
    const bool shown = testsupport::repeatUntil ([&] {
        // Clicked again after each second in which the unpack did not show.
        if (polls++ % 100 == 0)
        {
            host.send ("wait 300");
            clicked = clicked && std::system (click.toRawUTF8()) == 0;
        }
        return ! clicked || (host.send ("wait 10") == "ok" && shows());
    });
    return clicked && shown;
}

juce::StringArray filesBelow (const juce::File& root)
{
    juce::StringArray found;
    for (const auto& e : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles))
        found.add (e.getFile().getRelativePathFrom (root));
    found.sort (false);
    return found;
}
} // namespace

TEST (FactoryPresetSession, HostileAndDamagedEntriesStayOutWhileTheRestIsInstalled)
{
    if (! canRun())
        GTEST_SKIP() << "needs xdotool and a private mount namespace (unshare -rm)";
    Scratch scratch;
    const juce::String preset ("<Preset/>");
    writeArchive (scratch.archive(),
                  { { "Presets/Good.vkprst", preset },
                    { "Presets/~/x.vkprst", preset },
                    { "Presets/Bank/~/x.vkprst", preset },
                    { "Presets/~/.config/autostart/x.vkprst", preset },
                    { "Presets/../../x.vkprst", preset },
                    { "Timbres/Damaged.vktmbr", preset } },
                  { "Timbres/Damaged.vktmbr" });

    HostSession host;
    ASSERT_TRUE (host.start (scratch.command()));
    const auto good = scratch.settings().getChildFile ("Presets/Good.vkprst");
    ASSERT_TRUE (clickStart (host, [&] { return good.existsAsFile(); }));
    host.send ("wait 200");
    ASSERT_EQ (host.send ("close"), "ok");
    EXPECT_EQ (host.finish(), 0);

    EXPECT_TRUE (good.existsAsFile());
    EXPECT_FALSE (scratch.settings().getChildFile ("Timbres/Damaged.vktmbr").exists());
    EXPECT_FALSE (scratch.home().getChildFile (".config/autostart").exists());
    // No x.vkprst anywhere in the scratch tree, home and common data alike.
    for (const auto& file : filesBelow (scratch.temp.get()))
        EXPECT_FALSE (file.endsWith ("x.vkprst")) << file;
    EXPECT_EQ (filesBelow (scratch.settings().getChildFile ("Presets")), juce::StringArray ({ "Good.vkprst" }));
}

TEST (FactoryPresetSession, ALinkedSettingsFolderGetsTheFactoryPresetsFromTheUsersDataFolder)
{
    if (! canRun())
        GTEST_SKIP() << "needs xdotool and a private mount namespace (unshare -rm)";
    Scratch scratch;
    // The settings folder a link, as dotfile managers make it; the archive in
    // the user's own data folder, none in the common one.
    const auto dotfiles = scratch.temp.get().getChildFile ("dotfiles/Morvanta");
    ASSERT_TRUE (dotfiles.createDirectory().wasOk());
    ASSERT_TRUE (scratch.settings().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (dotfiles.createSymbolicLink (scratch.settings(), false));
    const auto archive = scratch.home().getChildFile (".local/share/Trelvik/Morvanta").getChildFile (archiveName);
    ASSERT_TRUE (archive.getParentDirectory().createDirectory().wasOk());
    const juce::String preset ("<Preset/>");
    writeArchive (archive, { { "Presets/Bass/Fat.vkprst", preset }, { "Timbres/Pad.vktmbr", preset } });

    HostSession host;
    ASSERT_TRUE (host.start (scratch.command()));
    const auto last = dotfiles.getChildFile ("Timbres/Pad.vktmbr");
    ASSERT_TRUE (clickStart (host, [&] { return last.existsAsFile(); }));
    host.send ("wait 200");
    ASSERT_EQ (host.send ("close"), "ok");
    EXPECT_EQ (host.finish(), 0);

    EXPECT_TRUE (scratch.settings().isSymbolicLink());
    EXPECT_EQ (filesBelow (dotfiles.getChildFile ("Presets")), juce::StringArray ({ "Bass/Fat.vkprst" }));
    EXPECT_EQ (filesBelow (dotfiles.getChildFile ("Timbres")), juce::StringArray ({ "Pad.vktmbr" }));
    EXPECT_FALSE (dotfiles.getChildFile (".factory-presets-unpacking").exists());
}

TEST (FactoryPresetSession, ClosingTheEditorDuringAnUnpackLeavesAllOrNothingAndTheHostRunning)
{
    if (! canRun())
        GTEST_SKIP() << "needs xdotool and a private mount namespace (unshare -rm)";
    Scratch scratch;
    // Enough stored entries that the unpack takes a while.
    constexpr int count = 1500;
    std::vector<std::pair<juce::String, juce::String>> entries;
    const auto text = "<Preset>" + juce::String::repeatedString ("<!-- padding -->", 500) + "</Preset>";
    for (int i = 0; i < count; ++i)
        entries.push_back ({ "Presets/Bank/" + juce::String (i) + ".vkprst", text });
    writeArchive (scratch.archive(), entries, {}, 0);

    HostSession host;
    ASSERT_TRUE (host.start (scratch.command()));
    // Closed once the unpack is seen under way.
    const auto staged = scratch.settings().getChildFile (".factory-presets-unpacking/Presets/Bank");
    const bool started = clickStart (host, [&] { return staged.getNumberOfChildFiles (juce::File::findFiles) > 0; });
    ASSERT_EQ (host.send ("close"), "ok");
    EXPECT_TRUE (started) << "the unpack was not seen running";
    ASSERT_EQ (host.send ("wait 100"), "ok");
    EXPECT_EQ (host.finish(), 0) << "the host did not end cleanly";

    const auto installed = filesBelow (scratch.settings().getChildFile ("Presets")).size();
    EXPECT_TRUE (installed == 0 || installed == count) << installed << " of " << count << " files";
    EXPECT_FALSE (scratch.settings().getChildFile (".factory-presets-unpacking").exists());
    RecordProperty ("installedBeforeTheClose", installed);
}
