#include "DialogTestSupport.h"
#include "gui/dialogs/FileChooserLauncher.h"
#include "support/TestSupport.h"
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
TEST (FileChooserLauncher, SaveNameCompletedWithTheExtensionAsksOnlyForAReplacedExtension)
{
    testsupport::TempFolder folder;
    (folder / "Map.vkccmap").create();
    (folder / "Map.txt").create();

    struct Case
    {
        const char* chosen;
        const char* written;
        bool changed;
        bool ask;
    };
    const Case cases[] = {
        { "Map.txt", "Map.vkccmap", true, true }, // the dialog warned about Map.txt, not the file written
        { "Map", "Map.vkccmap", true, true },
        { "Map.vkccmap", "Map.vkccmap", false, false }, // the dialog itself has warned
        { "Other.txt", "Other.vkccmap", true, false },
        { "Map.VKCCMAP", "Map.VKCCMAP", false, false },
    };
    for (const auto& c : cases)
    {
        const auto target = FileChooserLauncher::withRequiredExtension (folder / c.chosen, ".vkccmap");
        EXPECT_EQ (target.file, folder / c.written) << c.chosen;
        EXPECT_EQ (target.extensionChanged, c.changed) << c.chosen;
        EXPECT_EQ (target.needsOverwriteQuestion(), c.ask) << c.chosen;
    }
    EXPECT_EQ (FileChooserLauncher::withRequiredExtension ({}, ".vkccmap").file, juce::File());
}

// A dialog given no start opens in the working folder, which is the host's:
// it starts where its file lies, or in the home folder.
TEST (FileChooserLauncher, DialogsStartWhereTheirFileLiesOrInTheHomeFolder)
{
    testsupport::TempFolder folder;
    (folder / "Maps").createDirectory();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    struct Case
    {
        juce::File start, opens;
    };
    const Case cases[] = {
        { folder / "Maps/Current.vkhpmap", folder / "Maps/Current.vkhpmap" }, // named, in its folder
        { folder / "Maps", folder / "Maps" },
        { {}, home },
        { folder / "Gone/Current.vkhpmap", home }, // its folder was removed
    };
    for (const auto& c : cases)
    {
        FileChooserLauncher::Request request;
        request.initialFile = c.start;
        EXPECT_EQ (FileChooserLauncher::startOf (request), c.opens) << c.start.getFullPathName();
    }
}

TEST (FileChooserLauncher, OverrideReplacesTheSystemChooserWhileInPlace)
{
    struct Fake : FileChooserLauncher
    {
        void launch (const Request& r, Callback callback) override
        {
            requests.push_back (r.title);
            callback (juce::File ("/tmp/x"));
        }
        std::vector<juce::String> requests;
    } fake;

    auto* system = &FileChooserLauncher::get();
    {
        FileChooserLauncher::ScopedOverride scope (fake);
        EXPECT_EQ (&FileChooserLauncher::get(), &fake);
        FileChooserLauncher::Request r;
        r.title = "Open";
        juce::File got;
        FileChooserLauncher::get().launch (r, [&got] (const juce::File& f) { got = f; });
        EXPECT_EQ (got, juce::File ("/tmp/x"));
    }
    EXPECT_EQ (&FileChooserLauncher::get(), system);
    EXPECT_EQ (fake.requests, (std::vector<juce::String> { "Open" }));
}
} // namespace

namespace
{
// The save-as window shows at its full size from the first: mapped at any
// other, it is resized in sight, and a window manager may keep the first size.
TEST (FileChooserLauncherUnderX, OurWindowIsFirstMappedAtTheSizeItShows)
{
    if (! dialogtest::prepareXServer())
        GTEST_SKIP() << "needs an X display";
    // No desktop chooser on the PATH: the window is ours.
    testsupport::TempFolder noChoosers;
    const std::string path = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
    ::setenv ("PATH", noChoosers.get().getFullPathName().toRawUTF8(), 1);
    dialogtest::MapWatch watch;
    FileChooserLauncher::Request request;
    request.title = "Save current presets";
    request.save = true;
    bool answered = false;
    FileChooserLauncher::get().launch (request, [&] (const juce::File&) { answered = true; });
    ::setenv ("PATH", path.c_str(), 1);

    const auto findWindow = [&]() -> juce::Component* {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (desktop.getComponent (i)->getName() == request.title)
                return desktop.getComponent (i);
        return nullptr;
    };
    juce::Component* window = nullptr;
    dialogtest::MapWatch::Sizes sizes;
    ASSERT_TRUE (testsupport::pumpUntil ([&] {
        window = findWindow();
        watch.update();
        if (window == nullptr || window->getPeer() == nullptr)
            return false;
        sizes = watch.of ((unsigned long) (juce::pointer_sized_int) window->getPeer()->getNativeHandle());
        return sizes.firstMapped.has_value() && sizes.now.getWidth() == window->getWidth()
               && sizes.now.getHeight() == window->getHeight();
    })) << "the window never showed at its own size";
    EXPECT_EQ (sizes.firstMapped->getWidth(), window->getWidth());
    EXPECT_EQ (sizes.firstMapped->getHeight(), window->getHeight());
    EXPECT_GE (window->getWidth(), 600) << "not the chooser's full size";

    // Cancelled, and gone before the framework shuts down, as in a host.
    window->userTriedToCloseWindow();
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return answered && findWindow() == nullptr; }));
}
} // namespace
