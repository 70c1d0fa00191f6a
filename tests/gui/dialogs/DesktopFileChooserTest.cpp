#include "DialogTestSupport.h"
#include "gui/dialogs/DesktopFileChooser.h"
#include "platform/HostWindowTies.h"
#include "support/TestSupport.h"
#include <cstdlib>
#include <set>
#include <string>

namespace
{
// Stands in for the wrapper: every editor lies in host window 7, and a
// dialog's window shows while `shows` is set.
struct FakeTies : HostWindowTies
{
    unsigned long hostWindowOf (unsigned long) override { return 7; }

    bool tie (int pid, unsigned long, bool) override
    {
        if (shows)
            seen.insert (pid);
        return shows;
    }

    bool shows = false;
    std::set<int> seen;
};

// zenity's stand-in: tells that it started and with what, then prints the
// answer the test writes for it and ends. Its arguments are written in full
// before the file the test looks for has its name.
const char* const fakeDialog = "#!/bin/sh\n"
                               "echo \"$@\" > \"$0.arguments.$$\"\n"
                               "/bin/mv \"$0.arguments.$$\" \"$0.started.$$\"\n"
                               "while [ ! -e \"$0.answer.$$\" ]; do /bin/sleep 0.01; done\n"
                               "/bin/cat \"$0.answer.$$\"\n";

bool isGone (int pid) { return ! juce::File ("/proc/" + juce::String (pid)).exists(); }

// The desktop's dialog, under a real X server for the editor's window.
class DesktopFileChooserUnderX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! dialogtest::prepareXServer())
            GTEST_SKIP() << "needs an X display";
        ASSERT_TRUE (program.replaceWithText (fakeDialog, false, false, "\n"));
        ASSERT_TRUE (program.setExecutePermission (true));
        if (const char* path = std::getenv ("PATH"))
            savedPath = path;
        ::setenv ("PATH", folder.get().getFullPathName().toRawUTF8(), 1);
        previousTies = HostWindowTies::get();
        HostWindowTies::set (&ties);
        chooser = DesktopFileChooser::find();
        ASSERT_NE (chooser, nullptr);
    }

    void TearDown() override
    {
        ::setenv ("PATH", savedPath.c_str(), 1);
        HostWindowTies::set (previousTies);
    }

    // An editor on the desktop, with the component that asks for files.
    struct Editor
    {
        Editor()
        {
            window.setBounds (100, 100, 300, 200);
            window.addAndMakeVisible (page);
            window.addToDesktop (0);
            window.setVisible (true);
        }
        ~Editor() { window.removeFromDesktop(); }
        juce::Component window, page;
    };

    // The dialogs that have started, by their process ids.
    std::set<int> started() const
    {
        std::set<int> pids;
        for (const auto& f : folder.get().findChildFiles (juce::File::findFiles, false, "zenity.started.*"))
            pids.insert (f.getFileExtension().substring (1).getIntValue());
        return pids;
    }

    juce::File startedFile (int pid) const { return folder / ("zenity.started." + juce::String (pid)); }
    void answer (int pid, const juce::String& text)
    {
        (folder / ("zenity.answer." + juce::String (pid))).replaceWithText (text, false, false, "\n");
    }

    testsupport::TempFolder folder;
    juce::File program = folder / "zenity";
    std::string savedPath;
    FakeTies ties;
    HostWindowTies* previousTies = nullptr;
    DesktopFileChooser* chooser = nullptr;
};

// A second Save while the first dialog's window has gone and its answer is
// still on its way: the host's loop goes on at once, and the next dialog
// opens once the first one's answer is in (or it is given up on), the answer
// delivered first; nothing is left running or unreaped.
TEST_F (DesktopFileChooserUnderX, ANewDialogWaitsForTheLastOnesAnswerWithoutHoldingUpTheLoop)
{
    struct Case
    {
        const char* what;
        bool answers;
    };
    const Case cases[] = { { "the first dialog answers", true }, { "the first dialog never answers", false } };
    for (const auto& c : cases)
    {
        for (const auto& f : folder.get().findChildFiles (juce::File::findFiles, false, "zenity.*.*"))
            f.deleteFile();
        Editor editor;
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return editor.window.isShowing(); })) << c.what;
        FileChooserLauncher::Request request;
        request.title = "Save map";
        request.save = true;
        request.owner = &editor.page;
        std::vector<juce::File> answers;
        size_t startedWhenAnswered = 0;
        chooser->launch (request, [&] (const juce::File& f) {
            answers.push_back (f);
            startedWhenAnswered = started().size();
        });
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return started().size() == 1; })) << c.what;
        const auto first = *started().begin();
        const auto arguments = startedFile (first).loadFileAsString();
        EXPECT_TRUE (arguments.contains ("--filename=" + testsupport::testHome().getFullPathName() + "/ ")) << arguments;
        EXPECT_TRUE (arguments.contains ("--attach=7")) << arguments;

        // Its window shows, then goes: the user has answered, and the answer is on its way.
        ties.shows = true;
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return ties.seen.count (first) == 1; })) << c.what;
        ties.shows = false;
        chooser->launch (request, [&] (const juce::File& f) { answers.push_back (f); });
        EXPECT_TRUE (answers.empty()) << c.what << ": the second Save held up the loop until the first dialog had ended";
        EXPECT_EQ (chooser->getNumRunning(), 1) << c.what;

        if (c.answers)
            answer (first, "/chosen/First.vkhpmap\n");
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return started().size() == 2; })) << c.what << ": no second dialog";
        ASSERT_EQ (answers.size(), 1u) << c.what;
        EXPECT_EQ (answers[0], c.answers ? juce::File ("/chosen/First.vkhpmap") : juce::File()) << c.what;
        EXPECT_EQ (startedWhenAnswered, 1u) << c.what << ": the second dialog started before the first one's answer";
        EXPECT_TRUE (testsupport::pumpUntil ([&] { return isGone (first); })) << c.what << ": the first dialog was not reaped";

        // The second is cancelled.
        auto others = started();
        others.erase (first);
        const auto second = *others.begin();
        answer (second, "");
        EXPECT_TRUE (testsupport::pumpUntil ([&] { return answers.size() == 2; })) << c.what;
        EXPECT_TRUE (testsupport::pumpUntil ([&] { return isGone (second) && chooser->getNumUnreaped() == 0; }))
            << c.what << ": the second dialog was not reaped";
        EXPECT_EQ (chooser->getNumRunning(), 0) << c.what;
    }
}
} // namespace
