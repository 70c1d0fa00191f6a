// Unpacking the factory archive: only preset files of a kind's folder land,
// below the settings folder, never through links or over the user's files.
#include "presets/FactoryPresetArchive.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
// A zip archive written byte by byte, so that its directory can lie: wrong
// checksums and sizes, records shared by several entries, data cut short.
struct RawEntry
{
    std::string name, data;
    bool deflate = false;
    int sharesRecordOf = -1; // the local record of an earlier entry
    juce::int64 crcXor = 0; // spoils the directory's checksum
    juce::int64 declaredSize = -1; // what the directory claims, when not the real size
    juce::int64 compressedCut = 0; // bytes left out of the stored data
};

void put16 (juce::MemoryOutputStream& out, int v) { out.writeShort ((short) v); }
void put32 (juce::MemoryOutputStream& out, juce::int64 v) { out.writeInt ((int) (juce::uint32) v); }

juce::MemoryBlock buildZip (const std::vector<RawEntry>& entries)
{
    juce::MemoryOutputStream out;
    std::vector<juce::int64> offsets, compressedSizes;
    std::vector<std::string> payloads;
    for (const auto& e : entries)
    {
        std::string payload = e.data;
        if (e.deflate)
        {
            juce::MemoryOutputStream packed;
            {
                juce::GZIPCompressorOutputStream z (packed, 9, -15);
                z.write (e.data.data(), e.data.size());
            }
            payload.assign (static_cast<const char*> (packed.getData()), packed.getDataSize());
        }
        payload.resize (payload.size() - (size_t) e.compressedCut);
        payloads.push_back (payload);
        compressedSizes.push_back ((juce::int64) payload.size());
        if (e.sharesRecordOf >= 0)
        {
            offsets.push_back (offsets[(size_t) e.sharesRecordOf]);
            continue;
        }
        offsets.push_back ((juce::int64) out.getPosition());
        put32 (out, 0x04034b50);
        put16 (out, 20);
        put16 (out, 0);
        put16 (out, e.deflate ? 8 : 0);
        put32 (out, 0);
        put32 (out, 0);
        put32 (out, 0);
        put32 (out, 0); // left to the directory
        put16 (out, (int) e.name.size());
        put16 (out, 0);
        out.write (e.name.data(), e.name.size());
        out.write (payload.data(), payload.size());
    }
    const auto directory = out.getPosition();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries[i];
        const auto crc = FactoryPresetArchive::crc32 (e.data.data(), e.data.size()) ^ (juce::uint32) e.crcXor;
        put32 (out, 0x02014b50);
        put16 (out, 0x0314);
        put16 (out, 20);
        put16 (out, 0);
        put16 (out, e.deflate ? 8 : 0);
        put32 (out, 0);
        put32 (out, crc);
        put32 (out, compressedSizes[i]);
        put32 (out, e.declaredSize >= 0 ? e.declaredSize : (juce::int64) e.data.size());
        put16 (out, (int) e.name.size());
        put16 (out, 0);
        put16 (out, 0);
        put16 (out, 0);
        put16 (out, 0);
        put32 (out, 0100644 << 16);
        put32 (out, offsets[i]);
        out.write (e.name.data(), e.name.size());
    }
    const auto directorySize = out.getPosition() - directory;
    put32 (out, 0x06054b50);
    put16 (out, 0);
    put16 (out, 0);
    put16 (out, (int) entries.size());
    put16 (out, (int) entries.size());
    put32 (out, (juce::int64) directorySize);
    put32 (out, (juce::int64) directory);
    put16 (out, 0);
    return out.getMemoryBlock();
}

juce::File writeZip (const juce::File& file, const std::vector<RawEntry>& entries)
{
    const auto block = buildZip (entries);
    file.replaceWithData (block.getData(), block.getSize());
    return file;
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
        { "presets/Case.vkprst", Outcome::refused }, // folder names are exact
        { "Other/x.vkprst", Outcome::refused },
        { "Presets/readme.txt", Outcome::refused },
        { "Timbres/Wrong.vkprst", Outcome::refused }, // another kind's extension
        { "Presets/.vkprst", Outcome::refused }, // nothing but the extension
        { "Presets.vkprst", Outcome::refused }, // no kind folder at all
        { "Presets/Folder/", Outcome::refused },
        // "~" is the home folder to the framework's path parsing, "~name" another user's.
        { "Presets/~/x.vkprst", Outcome::refused },
        { "Presets/Bank/~/x.vkprst", Outcome::refused },
        { "Presets/~/.config/autostart/x.vkprst", Outcome::refused },
        { "Presets/~root/x.vkprst", Outcome::refused },
        { "Presets/~x.vkprst", Outcome::refused },
        { "Presets/.config/x.vkprst", Outcome::refused },
        { "Presets/a/b/c/d/e/f/g/h/Deep.vkprst", Outcome::installed },
        { "Presets/a/b/c/d/e/f/g/h/i/Deeper.vkprst", Outcome::refused },
        { "Presets/C:/x.vkprst", Outcome::refused },
        { "Presets/Is it?.vkprst", Outcome::refused },
        // The preset's name must be one that saving and renaming take.
        { "Presets/trail .vkprst", Outcome::refused },
        { "Presets/nul.vkprst", Outcome::refused },
        { "Presets/COM1/x.vkprst", Outcome::refused },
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

    const juce::StringArray expectedFiles { "Delay/Echo.vkfx2", "Presets/Bass/Fat.vkprst", "Presets/a/b/c/d/e/f/g/h/Deep.vkprst",
                                            "Timbres/Lead.vktmbr" };
    EXPECT_EQ (filesBelow (settings), expectedFiles);
    // The home folder (a temporary one in tests) stays untouched.
    EXPECT_FALSE (testsupport::testHome().getChildFile ("x.vkprst").exists());
    EXPECT_FALSE (testsupport::testHome().getChildFile (".config/autostart").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("x.vkprst").exists());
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
    // A folder inside a preset folder that is a link to somewhere else.
    ASSERT_TRUE (settings.getChildFile ("Timbres").createDirectory().wasOk());
    ASSERT_TRUE (outside.createSymbolicLink (settings.getChildFile ("Timbres/Bank"), true));
    // A preset folder that is a link is the user's choice, and is written through.
    const auto reverbs = temp / "reverbs";
    ASSERT_TRUE (reverbs.createDirectory().wasOk());
    ASSERT_TRUE (reverbs.createSymbolicLink (settings.getChildFile ("Reverb"), true));

    FactoryPresetArchive archive (makeZip (temp / "a.zip",
                                           { "Timbres/Bank/Through.vktmbr", "Presets/Fine.vkprst", "Reverb/Hall.vkfx1" },
                                           { { link, "Presets/Link.vkprst" } }),
                                  kinds());
    ASSERT_EQ (archive.getNumEntries(), 4);
    EXPECT_EQ (archive.unpackEntry (0, settings), Outcome::refused);
    EXPECT_EQ (archive.unpackEntry (1, settings), Outcome::installed);
    EXPECT_EQ (archive.unpackEntry (2, settings), Outcome::installed);
    EXPECT_EQ (archive.unpackEntry (3, settings), Outcome::refused);
    EXPECT_TRUE (filesBelow (outside).isEmpty());
    EXPECT_EQ (filesBelow (reverbs), juce::StringArray ({ "Hall.vkfx1" }));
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
    EXPECT_EQ (FactoryPresetArchive (temp / "text.zip", kinds()).getStatus(), FactoryPresetArchive::Status::damaged);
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

TEST (FactoryPresetArchive, DamagedEntriesAreSkippedAndLeaveNothingUnderTheirNames)
{
    testsupport::TempFolder temp;
    const auto settings = temp / "settings";
    settings.createDirectory();
    const std::string text = "<Preset><param name=\"Master Volume\" value=\"0.5\"/></Preset>";

    const struct
    {
        const char* what;
        RawEntry entry;
        Outcome expected;
    } cases[] = {
        { "whole, stored", { "Presets/Stored.vkprst", text }, Outcome::installed },
        { "whole, deflated", { "Presets/Deflated.vkprst", text, true }, Outcome::installed },
        { "checksum wrong", { "Presets/Crc.vkprst", text, false, -1, 1 }, Outcome::damaged },
        { "deflated, checksum wrong", { "Presets/CrcDeflated.vkprst", text, true, -1, 0x100 }, Outcome::damaged },
        { "stored data cut short", { "Presets/Cut.vkprst", text, false, -1, 0, -1, 9 }, Outcome::damaged },
        { "deflated data cut short", { "Presets/CutDeflated.vkprst", text, true, -1, 0, -1, 9 }, Outcome::damaged },
        { "more data than declared", { "Presets/Long.vkprst", text, true, -1, 0, 9 }, Outcome::damaged },
        { "less data than declared",
          { "Presets/Short.vkprst", text, true, -1, 0, (juce::int64) text.size() + 9 },
          Outcome::damaged },
        { "no data at all", { "Presets/Empty.vkprst", "" }, Outcome::refused },
    };
    std::vector<RawEntry> entries;
    for (auto& c : cases)
        entries.push_back (c.entry);
    // Data that cannot be read: the directory points past the archive's end.
    entries.push_back ({ "Presets/Nowhere.vkprst", text });
    auto pastEnd = buildZip (entries);
    const auto directoryStart =
        (size_t) juce::ByteOrder::littleEndianInt (static_cast<char*> (pastEnd.getData()) + pastEnd.getSize() - 6);
    size_t at = directoryStart;
    for (size_t i = 0; i + 1 < entries.size(); ++i)
        at += 46 + entries[i].name.size();
    const juce::uint32 farAway = 0x7fff0000;
    pastEnd.copyFrom (&farAway, at + 42, 4);
    ASSERT_TRUE ((temp / "a.zip").replaceWithData (pastEnd.getData(), pastEnd.getSize()));

    FactoryPresetArchive archive (temp / "a.zip", kinds());
    ASSERT_EQ (archive.getStatus(), FactoryPresetArchive::Status::ok);
    ASSERT_EQ (archive.getNumEntries(), (int) entries.size());
    for (int i = 0; i < (int) std::size (cases); ++i)
        EXPECT_EQ (archive.unpackEntry (i, settings), cases[i].expected) << cases[i].what;
    EXPECT_EQ (archive.unpackEntry ((int) std::size (cases), settings), Outcome::damaged) << "data past the end";

    // Only the whole entries, byte for byte, and no temporary file beside them.
    EXPECT_EQ (filesBelow (settings), juce::StringArray ({ "Presets/Deflated.vkprst", "Presets/Stored.vkprst" }));
    for (auto* name : { "Presets/Deflated.vkprst", "Presets/Stored.vkprst" })
        EXPECT_EQ (settings.getChildFile (name).loadFileAsString().toStdString(), text) << name;
}

TEST (FactoryPresetArchive, OneUnpackStopsAtItsBoundsOfBytesAndEntries)
{
    testsupport::TempFolder temp;
    const auto settings = temp / "settings";
    settings.createDirectory();

    // Three directory entries share one record: two fill the bound, the
    // third is not unpacked.
    constexpr juce::int64 bound = 1000;
    const std::string data (400, 'x');
    std::vector<RawEntry> bomb { { "Presets/0.vkprst", data, true } };
    for (int i = 1; i < 3; ++i)
        bomb.push_back ({ "Presets/" + std::to_string (i) + ".vkprst", data, true, 0 });
    FactoryPresetArchive archive (writeZip (temp / "bomb.zip", bomb), kinds(), {}, bound);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (archive.unpackEntry (i, settings), Outcome::installed) << i;
    EXPECT_EQ (archive.unpackEntry (2, settings), Outcome::overLimit);
    EXPECT_EQ (archive.getUnpackedBytes(), 800);
    EXPECT_EQ (filesBelow (settings).size(), 2);

    // The bound counts entries that turn out damaged too: their work is done all the same.
    settings.deleteRecursively();
    settings.createDirectory();
    for (auto& e : bomb)
        e.crcXor = 1;
    FactoryPresetArchive spoilt (writeZip (temp / "spoilt.zip", bomb), kinds(), {}, bound);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (spoilt.unpackEntry (i, settings), Outcome::damaged) << i;
    EXPECT_EQ (spoilt.unpackEntry (2, settings), Outcome::overLimit);
    EXPECT_TRUE (filesBelow (settings).isEmpty());

    // As many entries as the bound allows are read; one more, and none is.
    for (const int count : { FactoryPresetArchive::maxEntries, FactoryPresetArchive::maxEntries + 1 })
    {
        std::vector<RawEntry> many { { "Presets/0.vkprst", "x" } };
        for (int i = 1; i < count; ++i)
            many.push_back ({ "Presets/" + std::to_string (i) + ".vkprst", "x", false, 0 });
        FactoryPresetArchive listed (writeZip (temp / "many.zip", many), kinds());
        const bool withinBound = count <= FactoryPresetArchive::maxEntries;
        EXPECT_EQ (listed.getStatus(), withinBound ? FactoryPresetArchive::Status::ok : FactoryPresetArchive::Status::damaged);
        EXPECT_EQ (listed.getNumEntries(), withinBound ? count : 0);
    }
}

TEST (FactoryPresetArchive, OnlyARegularFileOfBoundedSizeIsReadAndAStopRequestEndsTheRead)
{
    testsupport::TempFolder temp;
    using Status = FactoryPresetArchive::Status;
    EXPECT_EQ (FactoryPresetArchive (temp / "missing.zip", kinds()).getStatus(), Status::missing);

    // A FIFO without a writer would block a plain open for ever.
    const auto fifo = temp / "fifo.zip";
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (FactoryPresetArchive (fifo, kinds()).getStatus(), Status::unreadable);
    EXPECT_EQ (FactoryPresetArchive (temp.get(), kinds()).getStatus(), Status::unreadable);

    // One byte over the bound is refused before anything is read (a sparse
    // file: the test writes nothing).
    const auto big = temp / "big.zip";
    ASSERT_TRUE (big.create().wasOk());
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), FactoryPresetArchive::maxArchiveBytes + 1), 0);
    EXPECT_EQ (FactoryPresetArchive (big, kinds()).getStatus(), Status::unreadable);

    // Within the bound, the read gives up as soon as it is asked to.
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), FactoryPresetArchive::maxArchiveBytes), 0);
    int asked = 0;
    FactoryPresetArchive stopped (big, kinds(), [&asked] { return ++asked > 1; });
    EXPECT_EQ (stopped.getStatus(), Status::unreadable);
    EXPECT_EQ (asked, 2);
    EXPECT_EQ (stopped.getNumEntries(), 0);
    EXPECT_EQ (FactoryPresetArchive (big, kinds()).getStatus(), Status::damaged);
}

TEST (FactoryPresetArchive, StagedFilesMoveInAtTheEndAndADiscardedStagingLeavesTheFoldersEmpty)
{
    testsupport::TempFolder temp;
    const auto settings = temp / "settings";
    settings.getChildFile ("Presets").createDirectory();
    const auto zip = makeZip (temp / "a.zip", { "Presets/Bass/Fat.vkprst", "Presets/Mine.vkprst", "Timbres/Pad.vktmbr" });

    // Interrupted: the staging folder goes, nothing reached the preset folders.
    {
        FactoryPresetArchive archive (zip, kinds());
        const auto staging = FactoryPresetArchive::beginStaging (settings);
        ASSERT_NE (staging, juce::File());
        EXPECT_TRUE (staging.getFileName().startsWithChar ('.'));
        EXPECT_EQ (staging.getParentDirectory(), settings);
        EXPECT_EQ (archive.unpackEntry (0, staging), Outcome::installed);
        FactoryPresetArchive::discardStaging (settings);
        EXPECT_EQ (filesBelow (settings), juce::StringArray());
    }

    // A stale staging folder from a crash is started afresh; a file the user
    // made meanwhile stays as it is.
    FactoryPresetArchive archive (zip, kinds());
    const auto staging = FactoryPresetArchive::beginStaging (settings);
    ASSERT_TRUE (staging.getChildFile ("Presets/Stale.vkprst").create().wasOk());
    ASSERT_EQ (FactoryPresetArchive::beginStaging (settings), staging);
    for (int i = 0; i < archive.getNumEntries(); ++i)
        EXPECT_EQ (archive.unpackEntry (i, staging), Outcome::installed) << i;
    ASSERT_TRUE (settings.getChildFile ("Presets/Mine.vkprst").replaceWithText ("user's own"));
    EXPECT_EQ (archive.finishStaging (settings), 0);

    EXPECT_FALSE (staging.exists());
    EXPECT_EQ (filesBelow (settings),
               juce::StringArray ({ "Presets/Bass/Fat.vkprst", "Presets/Mine.vkprst", "Timbres/Pad.vktmbr" }));
    EXPECT_EQ (settings.getChildFile ("Presets/Mine.vkprst").loadFileAsString(), "user's own");
    EXPECT_EQ (settings.getChildFile ("Timbres/Pad.vktmbr").loadFileAsString(), "Timbres/Pad.vktmbr");
}

TEST (FactoryPresetArchive, ALinkedSettingsFolderAndLinkedPresetFoldersAreWrittenThrough)
{
    // As a dotfile manager leaves them: the settings folder and one preset
    // folder are links, each to a folder of its own.
    testsupport::TempFolder temp;
    const auto realSettings = temp / "dotfiles/morvanta";
    const auto realTimbres = temp / "sounds/timbres";
    ASSERT_TRUE (realSettings.createDirectory().wasOk());
    ASSERT_TRUE (realTimbres.createDirectory().wasOk());
    const auto settings = temp / "config/Morvanta";
    ASSERT_TRUE (settings.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (realSettings.createSymbolicLink (settings, false));
    ASSERT_TRUE (realTimbres.createSymbolicLink (realSettings.getChildFile ("Timbres"), false));

    FactoryPresetArchive archive (makeZip (temp / "a.zip", { "Presets/Bass/Fat.vkprst", "Timbres/Pad.vktmbr" }), kinds());
    const auto staging = FactoryPresetArchive::beginStaging (settings);
    ASSERT_NE (staging, juce::File());
    for (int i = 0; i < archive.getNumEntries(); ++i)
        EXPECT_EQ (archive.unpackEntry (i, staging), Outcome::installed) << i;
    EXPECT_EQ (archive.finishStaging (settings), 0);

    EXPECT_TRUE (settings.isSymbolicLink());
    EXPECT_FALSE (staging.exists());
    EXPECT_EQ (filesBelow (realSettings.getChildFile ("Presets")), juce::StringArray ({ "Bass/Fat.vkprst" }));
    EXPECT_EQ (filesBelow (realTimbres), juce::StringArray ({ "Pad.vktmbr" }));
}
