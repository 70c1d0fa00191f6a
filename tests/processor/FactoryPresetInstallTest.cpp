// The factory archive as built: unpacked into the preset folders of a fresh
// processor, every preset loads through its kind and every value it names
// is one the plug-in takes as written.
#include "presets/FactoryPresetArchive.h"
#include "processor/Tessaron.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

namespace
{

// Looks only at which characters occur, not their order: "-0.5" passes, and so would "1-2", while
// empty text, "1e-5" or a value with a unit does not and is compared as plain text.
bool isNumber (const juce::String& text) { return text.isNotEmpty() && text.containsOnly ("-0123456789."); }
} // namespace

TEST (FactoryPresets, EveryPresetOfTheArchiveLoadsThroughItsKindWithEveryValueTaken)
{
    // Declared before the processor, so it is destroyed after it.
    testsupport::ScopedConfigHome home;
    Tessaron processor;
    // Without this precondition the same check after unpacking would prove nothing.
    ASSERT_FALSE (processor.hasPresetFiles());

    FactoryPresetArchive archive (juce::File (MORVANTA_FACTORY_ARCHIVE), Tessaron::getPresetKindExtensions());
    const int n = archive.getNumEntries();
    // The archive holds exactly the presets of the repository.
    const auto sourceFiles = juce::File (MORVANTA_FACTORY_PRESETS).findChildFiles (juce::File::findFiles, true);
    ASSERT_EQ (n, sourceFiles.size());
    for (int i = 0; i < n; ++i)
        ASSERT_EQ (archive.unpackEntry (i, processor.getSettingsDirectory()), FactoryPresetArchive::Outcome::installed)
            << archive.getEntryName (i);
    EXPECT_TRUE (processor.hasPresetFiles());

    int loaded = 0;
    for (auto kind : allPresetKinds)
    {
        auto* collection = processor.getPresetCollection (kind);
        ASSERT_NE (collection, nullptr);
        // The files were unpacked after the processor was built, so the collection is scanned
        // again before its presets are counted.
        collection->rescan();
        EXPECT_GE (collection->getNumPresets(), kind == PresetKind::global ? 8 : 3) << collection->getName();

        for (int i = 0; i < collection->getNumPresets(); ++i)
        {
            const auto path = collection->getPresetPath (i);
            processor.selectPresetFile (collection, path);
            // Stops the test here, since the values compared below would otherwise belong to
            // whichever preset was loaded before.
            ASSERT_EQ (processor.getPresetFile (collection), path);
            EXPECT_EQ (processor.getPresetName (collection), juce::File (path).getFileNameWithoutExtension());
            ++loaded;

            // Each value as the plug-in holds it now, by the index its name gives.
            auto current = processor.createPreset (collection);
            // The file is parsed apart from the processor's own loading, so the text as written
            // can be set against the value held.
            auto xml = juce::parseXML (juce::File (path));
            ASSERT_NE (xml, nullptr) << path;
            EXPECT_EQ (xml->getStringAttribute ("id"), "0") << "factory presets are never claimed as the user's own";
            for (auto* param : xml->getChildWithTagNameIterator ("param"))
            {
                const auto name = param->getStringAttribute ("name");
                const auto text = param->getStringAttribute ("value");
                const int index = processor.parameterManager.getIndex (name);
                // A name must be known and also belong to this kind of preset; an index outside
                // the collection's preset could never be matched below.
                ASSERT_TRUE (index >= 0 && current->containsIndex (index)) << path << ": " << name;

                // Stays empty if no value carries the index, which then fails against any text
                // that is not empty.
                juce::String held;
                for (int v = 0; v < current->getNumValues(); ++v)
                    if (current->getValueIndex (v) == index)
                        held = current->getValueText (v);
                // Two numbers may be spelled differently, so "0.50" matches "0.5"; if either side
                // is not a number, the texts must be identical.
                if (isNumber (text) && isNumber (held))
                    EXPECT_NEAR (text.getDoubleValue(), held.getDoubleValue(), 1.0e-6) << path << ": " << name;
                else
                    EXPECT_EQ (held, text) << path << ": " << name;
            }
        }
    }
    // The sum over all kinds must reach the archive's count, so an entry unpacked to where no
    // collection lists it shows up here.
    EXPECT_EQ (loaded, n);
}

TEST (FactoryPresets, TheArchiveIsLookedForInTheCommonFolderThenInTheUsersDataFolder)
{
    testsupport::ScopedConfigHome home;
    Tessaron processor;
    const auto common = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
                            .getChildFile ("Trelvik/Morvanta/Morvanta Factory Presets v1.0.zip");
    // Only the user's data folder is redirected below, so an archive already in the common folder
    // would be found first and the last check would fail.
    if (common.exists())
        GTEST_SKIP() << "installed for all users on this machine";

    const auto saved = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // Set up before the variable is changed, so it is put back even when an ASSERT leaves the test
    // early.
    const juce::ScopeGuard restore { [&] { ::setenv ("XDG_DATA_HOME", saved.toRawUTF8(), 1); } };
    const auto data = home.temp / "data";
    ::setenv ("XDG_DATA_HOME", data.getFullPathName().toRawUTF8(), 1);
    const auto user = data.getChildFile ("Trelvik/Morvanta/Morvanta Factory Presets v1.0.zip");

    // Nowhere: the common folder's path is the one the window names.
    EXPECT_EQ (processor.getFactoryPresetArchive(), common);
    // The copy needs its folder to exist, and the fresh data folder has none yet.
    ASSERT_TRUE (user.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (juce::File (MORVANTA_FACTORY_ARCHIVE).copyFileTo (user));
    // The same processor answered differently before the copy, so the lookup has to be made on
    // each call and not kept from the first.
    EXPECT_EQ (processor.getFactoryPresetArchive(), user);
}
