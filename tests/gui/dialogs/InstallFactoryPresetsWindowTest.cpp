// The first-start window that unpacks the factory archive: when it is
// offered, what it reports for missing, damaged and good archives, and that
// the preset lists show the new files once it is done.
#include "DialogTestSupport.h"
#include "gui/dialogs/InstallFactoryPresetsWindow.h"
#include "presets/FactoryPresetArchive.h"
#include "processor/Tessaron.h"
#include "platform/RegularFile.h"
#include "support/TestSupport.h"
#include <sys/stat.h>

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
        EXPECT_TRUE (testsupport::pumpUntil ([this] { return window.getOkButton().isVisible(); }));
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
    const struct
    {
        int unpacked, total, percent;
    } cases[] = {
        { 1, 3, 33 }, { 2, 3, 66 }, { 3, 3, 100 }, { 1, 7, 14 }, { 0, 0, 0 }, { 5, 4, 100 },
    };
    for (auto& c : cases)
        EXPECT_EQ (InstallFactoryPresetsWindow::getPercent (c.unpacked, c.total), c.percent) << c.unpacked << "/" << c.total;
}

TEST (InstallFactoryPresets, MissingArchiveIsReportedWithItsPathAndOkCloses)
{
    Rig rig;
    rig.processor.archive = rig.home.temp.get().getChildFile ("absent/Morvanta Factory Presets v1.0.zip");
    EXPECT_EQ (rig.install(),
               "Error: Factory presets bank installation file not found.\n" + rig.processor.archive.getFullPathName());
    EXPECT_TRUE (rig.window.isVisible());
    rig.window.buttonClicked (&rig.window.getOkButton());
    EXPECT_FALSE (rig.window.isVisible());

    // A deep folder's path is shown whole: it wraps within the window.
    rig.processor.archive = rig.home.temp.get().getChildFile (juce::String::repeatedString ("Factory folder/", 5) + "Bank.zip");
    rig.install();
    const auto* status = dynamic_cast<const WrappedLabel*> (&rig.window.getStatusLabel());
    ASSERT_NE (status, nullptr);
    EXPECT_GE (status->getHeight(), status->getHeightFor (status->getWidth()));
    EXPECT_TRUE (rig.window.getLocalBounds().contains (status->getBounds()));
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
    writeZip (rig.processor.archive,
              { "Presets/Bass/Fat.vkprst", "Presets/Lead.vkprst", "Timbres/Pad.vktmbr", "../Outside.vkprst" });
    auto* presets = rig.processor.getPresetCollection (PresetKind::global);
    auto* timbres = rig.processor.getPresetCollection (PresetKind::timbre);
    ASSERT_EQ (presets->getNumPresets(), 0);

    EXPECT_EQ (rig.install(), "Operation completed.");
    EXPECT_EQ (presets->getNumPresets(), 2);
    EXPECT_EQ (timbres->getNumPresets(), 1);
    EXPECT_TRUE (rig.processor.hasPresetFiles());
    EXPECT_FALSE (rig.home.temp.get().getChildFile ("Trelvik/Outside.vkprst").exists());
}

TEST (InstallFactoryPresets, ALinkedSettingsFolderIsFilledThroughItsLink)
{
    // The settings folder a link, as dotfile managers make it, and one preset
    // folder in it a link to another disk's folder.
    testsupport::ScopedConfigHome home;
    const auto real = home.temp / "dotfiles/Morvanta";
    const auto sounds = home.temp / "sounds";
    ASSERT_TRUE (real.createDirectory().wasOk());
    ASSERT_TRUE (sounds.createDirectory().wasOk());
    ASSERT_TRUE ((home.temp / "Trelvik").createDirectory().wasOk());
    ASSERT_TRUE (real.createSymbolicLink (home.temp / "Trelvik/Morvanta", false));
    ASSERT_TRUE (sounds.createSymbolicLink (real.getChildFile ("Timbres"), false));

    TestProcessor processor;
    processor.archive = home.temp / "factory.zip";
    writeZip (processor.archive, { "Presets/Bass/Fat.vkprst", "Presets/Lead.vkprst", "Timbres/Pad.vktmbr" });
    ASSERT_FALSE (processor.hasPresetFiles());
    dialogtest::StyledDesktop desktop;
    InstallFactoryPresetsWindow window { processor };
    desktop.addAndMakeVisible (window);
    window.show();
    window.buttonClicked (&window.getStartButton());
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return window.getOkButton().isVisible(); }));

    EXPECT_EQ (window.getStatusLabel().getText(), "Operation completed.");
    EXPECT_EQ (processor.getPresetCollection (PresetKind::global)->getNumPresets(), 2);
    EXPECT_EQ (processor.getPresetCollection (PresetKind::timbre)->getNumPresets(), 1);
    EXPECT_TRUE (real.getChildFile ("Presets/Bass/Fat.vkprst").existsAsFile());
    EXPECT_TRUE (sounds.getChildFile ("Pad.vktmbr").existsAsFile());
    // So the window is not offered again at the next start.
    EXPECT_TRUE (processor.hasPresetFiles());
    EXPECT_TRUE ((home.temp / "Trelvik/Morvanta").isSymbolicLink());
    EXPECT_FALSE (real.getChildFile (".factory-presets-unpacking").exists());
}

namespace
{
// A window whose worker waits after each entry until the test lets it go on
// (or the window is closed), so the progress can be read at every step.
struct Steps
{
    juce::WaitableEvent reached, proceed;
};

class SteppedWindow : public InstallFactoryPresetsWindow
{
public:
    SteppedWindow (Tessaron& p, Steps& s) : InstallFactoryPresetsWindow (p), steps (s) {}
    ~SteppedWindow() override { stopWorker(); }

private:
    void entryFinished (int) override
    {
        steps.reached.signal();
        while (! steps.proceed.wait (5) && ! isStopRequested())
        {}
    }

    Steps& steps;
};

juce::File stagingOf (Tessaron& processor)
{
    return processor.getSettingsDirectory().getChildFile (".factory-presets-unpacking");
}

// Three entries, Start clicked on a stepped window.
struct SteppedRig
{
    SteppedRig()
    {
        processor.archive = home.temp.get().getChildFile ("factory.zip");
        writeZip (processor.archive, { "Presets/A.vkprst", "Presets/Bass/Fat.vkprst", "Timbres/C.vktmbr" });
        window = std::make_unique<SteppedWindow> (processor, steps);
        desktop.addAndMakeVisible (*window);
        window->show();
        window->buttonClicked (&window->getStartButton());
    }

    testsupport::ScopedConfigHome home;
    TestProcessor processor;
    dialogtest::StyledDesktop desktop;
    Steps steps;
    std::unique_ptr<SteppedWindow> window;
};
} // namespace

TEST (InstallFactoryPresets, ProgressReadsAThirdPerEntryOfThree)
{
    SteppedRig rig;
    auto& window = *rig.window;
    const char* const expected[][2] = { { "Progress: 33%", "Presets/A" },
                                        { "Progress: 66%", "Presets/Bass/Fat" },
                                        { "Progress: 100%", "Timbres/C" } };
    for (auto& [progress, entry] : expected)
    {
        ASSERT_TRUE (rig.steps.reached.wait (testsupport::waitLimitMilliseconds));
        window.timerCallback();
        EXPECT_EQ (window.getProgressLabel().getText(), progress);
        EXPECT_EQ (window.getStatusLabel().getText(), entry);
        // Nothing reaches the preset folders before the last entry is unpacked.
        EXPECT_FALSE (rig.processor.hasPresetFiles());
        rig.steps.proceed.signal();
    }
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return window.getOkButton().isVisible(); }));
    EXPECT_EQ (window.getStatusLabel().getText(), "Operation completed.");
    EXPECT_EQ (rig.processor.getPresetCollection (PresetKind::global)->getNumPresets(), 2);
    EXPECT_FALSE (stagingOf (rig.processor).exists());
}

TEST (InstallFactoryPresets, ClosedDuringTheUnpackLeavesTheFirstStartAsItWas)
{
    SteppedRig rig;
    ASSERT_TRUE (rig.steps.reached.wait (testsupport::waitLimitMilliseconds));
    ASSERT_TRUE (stagingOf (rig.processor).getChildFile ("Presets/A.vkprst").existsAsFile());
    // Destroyed with the editor while the worker is busy: it ends by itself.
    rig.window.reset();
    EXPECT_FALSE (rig.processor.hasPresetFiles());
    EXPECT_FALSE (stagingOf (rig.processor).exists());

    // So the window is offered again, and a second run completes.
    InstallFactoryPresetsWindow again (rig.processor);
    rig.desktop.addAndMakeVisible (again);
    again.show();
    again.buttonClicked (&again.getStartButton());
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return again.getOkButton().isVisible(); }));
    EXPECT_EQ (again.getStatusLabel().getText(), "Operation completed.");
    EXPECT_EQ (rig.processor.getPresetCollection (PresetKind::global)->getNumPresets(), 2);
}

TEST (InstallFactoryPresets, HostileArchivesEndPromptlyAsDamagedWithoutInstallingAnything)
{
    Rig rig;
    const auto damaged = [&rig] {
        return "Error: Factory presets bank installation file is damaged.\n" + rig.processor.archive.getFullPathName();
    };

    // A FIFO in the archive's place would block a plain read for ever.
    rig.processor.archive = rig.home.temp.get().getChildFile ("fifo.zip");
    ASSERT_EQ (::mkfifo (rig.processor.archive.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (rig.install(), damaged());
    EXPECT_EQ (rig.window.getUnpackedBytes(), 0);

    // Entries that share one record of 16 MiB of zeros: more than one unpack may
    // produce, so nothing of it is kept.
    rig.processor.archive = rig.home.temp.get().getChildFile ("bomb.zip");
    {
        juce::ZipFile::Builder builder;
        juce::MemoryBlock zeros ((size_t) RegularFile::maxBytes, true);
        for (int i = 0; i < 5; ++i)
            builder.addEntry (new juce::MemoryInputStream (zeros, false), 1, "Presets/" + juce::String (i) + ".vkprst", {});
        juce::FileOutputStream out (rig.processor.archive);
        builder.writeToStream (out, nullptr);
    }
    EXPECT_EQ (rig.install(), damaged());
    // Promptly: the unpack stopped at its bound, short of the 80 MiB the entries claim.
    EXPECT_GT (rig.window.getUnpackedBytes(), 0);
    EXPECT_LE (rig.window.getUnpackedBytes(), FactoryPresetArchive::maxUnpackedBytes);
    EXPECT_FALSE (rig.processor.hasPresetFiles());
    EXPECT_FALSE (stagingOf (rig.processor).exists());
}
