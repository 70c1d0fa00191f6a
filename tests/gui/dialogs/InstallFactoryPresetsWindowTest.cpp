// The first-start window that unpacks the factory archive: when it is
// offered, what it reports for missing, damaged and good archives, and that
// the preset lists show the new files once it is done.
#include "DialogTestSupport.h"
#include "gui/dialogs/InstallFactoryPresetsWindow.h"
#include "processor/Tessaron.h"
#include "support/TestSupport.h"

namespace
{
// A processor whose settings live in a fresh folder and whose factory
// archive is wherever the test puts it.
class TestProcessor : public Tessaron
{
public:
    juce::File getFactoryPresetArchive() override { return archive; }
    juce::File archive;
};

void writeZip (const juce::File& file, const juce::StringArray& names)
{
    juce::ZipFile::Builder builder;
    for (auto& name : names)
        builder.addEntry (new juce::MemoryInputStream ("<Preset/>", 9, true), 6, name, juce::Time (2026, 0, 1, 0, 0, 0, 0, true));
    file.deleteFile();
    juce::FileOutputStream out (file);
    builder.writeToStream (out, nullptr);
}

struct Rig
{
    Rig()
    {
        desktop.addAndMakeVisible (window);
        window.setVisible (false);
    }

    // Start, then wait for the outcome the timer shows.
    juce::String install()
    {
        window.show();
        EXPECT_TRUE (window.getStartButton().isVisible());
        EXPECT_FALSE (window.getOkButton().isVisible());
        window.buttonClicked (&window.getStartButton());
        EXPECT_FALSE (window.getStartButton().isEnabled());
        EXPECT_TRUE (testsupport::pumpUntil ([this] { return window.getOkButton().isVisible(); }, 5000));
        EXPECT_FALSE (window.getStartButton().isVisible());
        EXPECT_FALSE (window.getProgressLabel().isVisible());
        return window.getStatusLabel().getText();
    }

    testsupport::ScopedConfigHome home;
    TestProcessor processor;
    dialogtest::StyledDesktop desktop;
    InstallFactoryPresetsWindow window { processor };
};
} // namespace

TEST (InstallFactoryPresets, OfferedOnlyWhileEveryPresetFolderIsEmpty)
{
    testsupport::ScopedConfigHome home;
    Tessaron processor;
    EXPECT_FALSE (processor.hasPresetFiles());

    const auto settings = processor.getSettingsDirectory();
    // One item anywhere in one folder is enough, hidden files and empty folders too.
    for (const auto* item : { "Arpe/One.vkarpe", "Delay/.hidden", "Presets/Empty/" })
    {
        const auto path = juce::String (item);
        const auto file = settings.getChildFile (path.trimCharactersAtEnd ("/"));
        ASSERT_TRUE (path.endsWith ("/") ? file.createDirectory().wasOk() : file.replaceWithText ("x"));
        EXPECT_TRUE (processor.hasPresetFiles()) << item;
        file.deleteRecursively();
        EXPECT_FALSE (processor.hasPresetFiles()) << item;
    }
    // Files beside the preset folders do not count.
    ASSERT_TRUE (settings.getChildFile ("Other/x.vkprst").create().wasOk());
    EXPECT_FALSE (processor.hasPresetFiles());
}

TEST (InstallFactoryPresets, ProgressCountsEntriesInWholePercent)
{
    const struct { int unpacked, total, percent; } cases[] = {
        { 1, 3, 33 }, { 2, 3, 66 }, { 3, 3, 100 }, { 1, 7, 14 }, { 0, 0, 0 }, { 5, 4, 100 },
    };
    for (auto& c : cases)
        EXPECT_EQ (InstallFactoryPresetsWindow::getPercent (c.unpacked, c.total), c.percent) << c.unpacked << "/" << c.total;
}

TEST (InstallFactoryPresets, MissingArchiveIsReportedWithItsPathAndOkCloses)
{
    Rig rig;
    rig.processor.archive = rig.home.temp.get().getChildFile ("absent/Morvanta Factory Presets v1.0.zip");
    EXPECT_EQ (rig.install(), "Error: Factory presets bank installation file not found.\n"
                                  + rig.processor.archive.getFullPathName());
    EXPECT_TRUE (rig.window.isVisible());
    rig.window.buttonClicked (&rig.window.getOkButton());
    EXPECT_FALSE (rig.window.isVisible());
}

TEST (InstallFactoryPresets, EmptyOrDamagedArchiveIsNoSuccess)
{
    Rig rig;
    rig.processor.archive = rig.home.temp.get().getChildFile ("factory.zip");
    writeZip (rig.processor.archive, {});
    const auto damaged = "Error: Factory presets bank installation file is damaged.\n" + rig.processor.archive.getFullPathName();
    EXPECT_EQ (rig.install(), damaged);

    ASSERT_TRUE (rig.processor.archive.replaceWithText ("this is no zip archive"));
    EXPECT_EQ (rig.install(), damaged);
    EXPECT_FALSE (rig.processor.hasPresetFiles());
}

TEST (InstallFactoryPresets, CompletedRunFillsThePresetListsWithoutAManualRescan)
{
    Rig rig;
    rig.processor.archive = rig.home.temp.get().getChildFile ("factory.zip");
    writeZip (rig.processor.archive, { "Presets/Bass/Fat.vkprst", "Presets/Lead.vkprst", "Timbres/Pad.vktmbr", "../Outside.vkprst" });
    auto* presets = rig.processor.getPresetCollection ("Presets");
    auto* timbres = rig.processor.getPresetCollection ("Timbres");
    ASSERT_EQ (presets->getNumPresets(), 0);

    EXPECT_EQ (rig.install(), "Operation completed.");
    EXPECT_EQ (presets->getNumPresets(), 2);
    EXPECT_EQ (timbres->getNumPresets(), 1);
    EXPECT_TRUE (rig.processor.hasPresetFiles());
    EXPECT_FALSE (rig.home.temp.get().getChildFile ("Trelvik/Outside.vkprst").exists());
}
