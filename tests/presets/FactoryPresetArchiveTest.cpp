// Unpacking the factory archive: only preset files of a kind's folder land,
// below the settings folder, never through links or over the user's files.
#include "presets/FactoryPresetArchive.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

namespace
{
using Outcome = FactoryPresetArchive::Outcome;

juce::StringPairArray kinds()
{
    juce::StringPairArray k (false);
    k.set ("Presets", ".vkprst");
    k.set ("Timbres", ".vktmbr");
    k.set ("Arpe", ".vkarpe");
    k.set ("Reverb", ".vkfx1");
    k.set ("Delay", ".vkfx2");
    return k;
}

// Entries stored under exactly the names given, with their own text as content.
juce::File makeZip (const juce::File& file, const juce::StringArray& names,
                    const std::vector<std::pair<juce::File, juce::String>>& links = {})
{
    juce::ZipFile::Builder builder;
    for (auto& name : names)
        builder.addEntry (new juce::MemoryInputStream (name.toRawUTF8(), (size_t) name.getNumBytesAsUTF8(), true), 6, name,
                          juce::Time (2026, 0, 1, 0, 0, 0, 0, true));
    for (auto& [link, storedName] : links)
        builder.addFile (link, 0, storedName);
    juce::FileOutputStream out (file);
    builder.writeToStream (out, nullptr);
    return file;
}

// Every file below root, as paths relative to it.
juce::StringArray filesBelow (const juce::File& root)
{
    juce::StringArray found;
    for (const auto& e : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles | juce::File::findDirectories))
        if (! e.isDirectory())
            found.add (e.getFile().getRelativePathFrom (root));
    found.sort (false);
    return found;
}
} // namespace

TEST (FactoryPresetArchive, WritesOnlyPresetFilesOfTheirKindsFolderInsideTheSettingsFolder)
{
    testsupport::TempFolder temp;
    // Deep enough that an entry climbing out would still land in the
    // temporary folder, where the test sees it.
    const auto settings = temp / "1/2/3/4/5/6/settings";
    settings.createDirectory();

    const struct
    {
        const char* name;
        Outcome expected;
    } cases[] = {
        { "Presets/Bass/Fat.vkprst", Outcome::installed },
        { "Timbres/Lead.vktmbr", Outcome::installed },
        { "Delay/Echo.vkfx2", Outcome::installed },
        { "../escaped.vkprst", Outcome::refused },
        { "Presets/../../escaped.vkprst", Outcome::refused },
        { "Presets/../../../../../escaped.vkprst", Outcome::refused },
        { "Presets\\..\\..\\escaped.vkprst", Outcome::refused },
        { "Presets/./Dot.vkprst", Outcome::refused },
        { "Presets//Twice.vkprst", Outcome::refused },
        { "presets/Case.vkprst", Outcome::refused },         // folder names are exact
        { "Other/x.vkprst", Outcome::refused },
        { "Presets/readme.txt", Outcome::refused },
        { "Timbres/Wrong.vkprst", Outcome::refused },        // another kind's extension
        { "Presets/.vkprst", Outcome::refused },             // nothing but the extension
        { "Presets.vkprst", Outcome::refused },              // no kind folder at all
        { "Presets/Folder/", Outcome::refused },
    };
    juce::StringArray names;
    for (auto& c : cases)
        names.add (c.name);
    // An absolute entry that would land in the temporary folder.
    const auto absolute = (temp / "absolute.vkprst").getFullPathName();
    names.add (absolute);

    FactoryPresetArchive archive (makeZip (temp / "a.zip", names), kinds());
    ASSERT_EQ (archive.getNumEntries(), names.size());
    for (int i = 0; i < names.size(); ++i)
    {
        const auto expected = i < (int) std::size (cases) ? cases[i].expected : Outcome::refused;
        EXPECT_EQ (archive.unpackEntry (i, settings), expected) << names[i];
    }

    const juce::StringArray expectedFiles { "Delay/Echo.vkfx2", "Presets/Bass/Fat.vkprst", "Timbres/Lead.vktmbr" };
    EXPECT_EQ (filesBelow (settings), expectedFiles);
    // Nothing outside the settings folder besides the archive itself.
    EXPECT_EQ (filesBelow (temp.get()).size(), expectedFiles.size() + 1);
    EXPECT_EQ (settings.getChildFile ("Presets/Bass/Fat.vkprst").loadFileAsString(), "Presets/Bass/Fat.vkprst");
}

TEST (FactoryPresetArchive, LinksInTheArchiveOrOnTheWayAreNotFollowed)
{
    testsupport::TempFolder temp;
    const auto settings = temp / "settings";
    const auto outside = temp / "outside";
    settings.createDirectory();
    outside.createDirectory();

    // A link stored in the archive, pointing out of the settings folder.
    const auto link = temp / "link";
    ASSERT_TRUE (outside.createSymbolicLink (link, true));
    // A preset folder that is a link to somewhere else.
    ASSERT_TRUE (outside.createSymbolicLink (settings.getChildFile ("Timbres"), true));

    FactoryPresetArchive archive (makeZip (temp / "a.zip", { "Timbres/Through.vktmbr", "Presets/Fine.vkprst" },
                                           { { link, "Presets/Link.vkprst" } }),
                                  kinds());
    ASSERT_EQ (archive.getNumEntries(), 3);
    EXPECT_EQ (archive.unpackEntry (0, settings), Outcome::refused);
    EXPECT_EQ (archive.unpackEntry (1, settings), Outcome::installed);
    EXPECT_EQ (archive.unpackEntry (2, settings), Outcome::refused);
    EXPECT_TRUE (filesBelow (outside).isEmpty());
    EXPECT_FALSE (settings.getChildFile ("Presets/Link.vkprst").isSymbolicLink());
}

TEST (FactoryPresetArchive, KeepsTheUsersFilesAndLeavesNoTemporaryFiles)
{
    testsupport::TempFolder temp;
    const auto settings = temp / "settings";
    settings.getChildFile ("Presets").createDirectory();
    ASSERT_TRUE (settings.getChildFile ("Presets/Mine.vkprst").replaceWithText ("user's own"));

    FactoryPresetArchive archive (makeZip (temp / "a.zip", { "Presets/Mine.vkprst", "Presets/New.vkprst" }), kinds());
    EXPECT_EQ (archive.unpackEntry (0, settings), Outcome::kept);
    EXPECT_EQ (archive.unpackEntry (1, settings), Outcome::installed);
    // Unpacking again replaces nothing, the factory's own files included.
    EXPECT_EQ (archive.unpackEntry (1, settings), Outcome::kept);

    EXPECT_EQ (settings.getChildFile ("Presets/Mine.vkprst").loadFileAsString(), "user's own");
    EXPECT_EQ (filesBelow (settings), juce::StringArray ({ "Presets/Mine.vkprst", "Presets/New.vkprst" }));
}

TEST (FactoryPresetArchive, MissingOrDamagedArchivesHaveNoEntries)
{
    testsupport::TempFolder temp;
    EXPECT_EQ (FactoryPresetArchive (temp / "missing.zip", kinds()).getNumEntries(), 0);
    ASSERT_TRUE ((temp / "text.zip").replaceWithText ("not a zip archive"));
    EXPECT_EQ (FactoryPresetArchive (temp / "text.zip", kinds()).getNumEntries(), 0);
    FactoryPresetArchive missing (temp / "missing.zip", kinds());
    EXPECT_EQ (missing.unpackEntry (0, temp.get()), Outcome::refused);
    EXPECT_EQ (missing.getEntryName (0), juce::String());
}

TEST (FactoryPresetArchive, DisplayNameIsTheEntryCutBeforeItsLastDot)
{
    EXPECT_EQ (FactoryPresetArchive::getDisplayName ("Presets/Bass/Fat.vkprst"), "Presets/Bass/Fat");
    EXPECT_EQ (FactoryPresetArchive::getDisplayName ("Presets/v1.2/Fat.vkprst"), "Presets/v1.2/Fat");
    EXPECT_EQ (FactoryPresetArchive::getDisplayName ("Presets/NoDot"), "");
}
