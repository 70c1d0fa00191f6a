// A host that ends with the plug-in's instances still open, or unloads the
// module, must end: a host's exit, and a scanner's answer to the host that
// waits on it, hang otherwise. Each run is given 60 s; the time it took
// after the step under test is reported, not judged.
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <chrono>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

struct Run
{
    bool ended = false;
    int status = 0;
    double secondsAfterAnnounce = -1.0; // from "ending" to the process's end
    juce::String output;
};

// Reads the child's output until it closes or the deadline passes.
void readOutput (int fd, Clock::time_point deadline, Run& run, Clock::time_point& announced)
{
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        pollfd p { fd, POLLIN, 0 };
        if (left <= 0 || poll (&p, 1, (int) left) <= 0)
            return;
        char buffer[4096];
        const auto n = read (fd, buffer, sizeof (buffer));
        if (n <= 0)
            return;
        run.output += juce::String::fromUTF8 (buffer, (int) n);
        if (announced == Clock::time_point() && run.output.contains ("ending\n"))
            announced = Clock::now();
    }
}

// Runs the exiting host on a module (the synthesizer's unless named); kills it after 60 s.
Run runHost (const char* scenario, const char* module = MORVANTA_PLUGIN)
{
    Run run;
    int pipeEnds[2];
    if (pipe (pipeEnds) != 0)
        return run;
    const auto pid = fork();
    if (pid == 0)
    {
        dup2 (pipeEnds[1], STDOUT_FILENO);
        dup2 (pipeEnds[1], STDERR_FILENO);
        close (pipeEnds[0]);
        // The host leaves instances open on purpose: their memory is not a leak.
        setenv ("ASAN_OPTIONS", "detect_leaks=0", 1);
        execl (MORVANTA_EXITING_HOST, MORVANTA_EXITING_HOST, scenario, module, (char*) nullptr);
        _exit (127);
    }
    close (pipeEnds[1]);
    const auto deadline = Clock::now() + std::chrono::milliseconds (testsupport::waitLimitMilliseconds);
    Clock::time_point announced;
    readOutput (pipeEnds[0], deadline, run, announced);
    close (pipeEnds[0]);
    while (! run.ended && Clock::now() < deadline)
    {
        run.ended = waitpid (pid, &run.status, WNOHANG) == pid;
        if (! run.ended)
            usleep (10000);
    }
    const auto end = Clock::now();
    if (! run.ended)
    {
        kill (pid, SIGKILL);
        waitpid (pid, &run.status, 0);
    }
    if (announced != Clock::time_point())
        run.secondsAfterAnnounce = std::chrono::duration<double> (end - announced).count();
    return run;
}

void expectEnds (const char* scenario, const char* module = MORVANTA_PLUGIN)
{
    const auto run = runHost (scenario, module);
    ::testing::Test::RecordProperty ("seconds_to_end", juce::String (run.secondsAfterAnnounce, 3).toStdString());
    std::cout << scenario << ": " << (run.ended ? "ended" : "still running") << " " << juce::String (run.secondsAfterAnnounce, 3)
              << " s after the step under test (within 2 s expected)" << std::endl;
    ASSERT_GE (run.secondsAfterAnnounce, 0.0) << "the host never got to the step under test\n" << run.output;
    ASSERT_TRUE (run.ended) << "the host still ran 60 s after it started\n" << run.output;
    EXPECT_TRUE (WIFEXITED (run.status) && WEXITSTATUS (run.status) == 0)
        << "the host did not end as it asked (status " << run.status << ")\n"
        << run.output;
}
// Runs the scenario again and again, a few at once; each must end as it asked.
void expectEveryRunEnds (const char* scenario, int runs)
{
    constexpr int atOnce = 4;
    for (int first = 0; first < runs; first += atOnce)
    {
        std::vector<Run> results ((size_t) std::min (atOnce, runs - first));
        std::vector<std::thread> threads;
        for (auto& result : results)
            threads.emplace_back ([&result, scenario] { result = runHost (scenario); });
        for (auto& thread : threads)
            thread.join();
        for (const auto& run : results)
        {
            ASSERT_TRUE (run.ended && WIFEXITED (run.status) && WEXITSTATUS (run.status) == 0)
                << scenario << ": run " << first << ".." << first + atOnce - 1 << " ended with status " << run.status << "\n"
                << run.output;
            // A sanitizer's report may lose the race with the exit it reports on.
            ASSERT_FALSE (run.output.contains ("ERROR: AddressSanitizer") || run.output.contains ("runtime error:"))
                << scenario << ": run " << first << ".." << first + atOnce - 1 << "\n"
                << run.output;
        }
    }
}
} // namespace

TEST (HostExit, OneInstanceLeftOpen) { expectEnds ("one"); }

TEST (HostExit, TwoLeftOpenOneWithItsEditor)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display: run under xvfb-run";
    expectEnds ("two-with-editor");
}

TEST (HostExit, ExitCalledFromAnotherThread) { expectEnds ("exit-from-thread"); }

TEST (HostExit, UnloadedWithEveryInstanceClosedAndLoadedAgain) { expectEnds ("reload"); }

// The exit's end of the module's statics waits for the state call under way.
TEST (HostExit, ExitFromAnotherThreadWhileTheStateIsLoaded) { expectEveryRunEnds ("exit-during-set-chunk", 20); }

TEST (HostExit, ExitFromAnotherThreadWhileTheStateIsSaved) { expectEveryRunEnds ("exit-during-get-chunk", 20); }

// A host unloads the module without closing its instance while the message
// thread is held up inside it; the thread then goes on in the module's code.
TEST (HostExit, UnloadedWithAnInstanceOpenWhileTheMessageThreadStalls)
{
    const auto run = runHost ("unload-while-stalled", MORVANTA_FIXTURE_PLUGIN);
    // The host's own figure, reported, not judged (the loader waits on nothing of ours).
    std::cout << run.output.fromFirstOccurrenceOf ("unloading took", true, false).upToFirstOccurrenceOf ("\n", false, false)
              << std::endl;
    ASSERT_TRUE (run.ended) << run.output;
    EXPECT_TRUE (WIFEXITED (run.status) && WEXITSTATUS (run.status) == 0) << "status " << run.status << "\n" << run.output;
}

namespace
{
// The run ends with status 0 and no sanitizer report; its own lines of what
// it saw are shown.
void expectCleanRun (const char* scenario, const char* module)
{
    const auto run = runHost (scenario, module);
    for (const auto& line : juce::StringArray::fromLines (run.output))
        if (line.startsWith ("effClose") || line.startsWith ("the "))
            std::cout << scenario << ": " << line << std::endl;
    ASSERT_GE (run.secondsAfterAnnounce, 0.0) << "the host never got to the step under test\n" << run.output;
    ASSERT_TRUE (run.ended) << "the host still ran 60 s after it started\n" << run.output;
    EXPECT_TRUE (WIFEXITED (run.status) && WEXITSTATUS (run.status) == 0) << "status " << run.status << "\n" << run.output;
    EXPECT_FALSE (run.output.contains ("ERROR: AddressSanitizer") || run.output.contains ("runtime error:")) << run.output;
}
} // namespace

// A host's signal handler holds the message thread for 35 s while the host
// closes the instance and unloads the module: the close gives up within its
// bound, while the thread is still held, and frees nothing the thread uses;
// the thread then goes on in the module's code and the exit ends it.
TEST (HostExit, ClosedAndUnloadedWhileTheMessageThreadIsHeld) { expectCleanRun ("close-while-held", MORVANTA_PLUGIN); }

// The same with the thread held inside a long message (the fixture's stall
// slot), where it holds no lock of the framework's: the close must not take
// the framework down under it all the same.
TEST (HostExit, ClosedAndUnloadedWhileAMessageRunsLong)
{
    expectCleanRun ("close-while-in-a-long-message", MORVANTA_FIXTURE_PLUGIN);
}

// The editor tells the host about a value from the message thread; the host's
// callback asks for the editor's size on another thread and joins it. That
// call is answered at once (refused: the message thread is busy in the host),
// and the host then closes the instance as usual.
TEST (HostExit, AnsweredByACallOnAnotherThreadThatTheHostJoins)
{
    expectCleanRun ("edit-rect-from-joined-thread", MORVANTA_FIXTURE_PLUGIN);
}

// exit(0) while the host's audio thread waits inside process() for a time
// that never comes: the exit handlers end within one deadline (the host
// measures them and fails past 12 s).
TEST (HostExit, ExitWhileTheAudioThreadIsStuckInTheHost) { expectCleanRun ("exit-while-processing", MORVANTA_PLUGIN); }

// A host with no X connection when it loads the plug-in, on a server that
// resets when its last client leaves: opening the editor raises no X error
// (the host's handler would end it).
TEST (HostExit, EditorOpenedOnAServerThatResets)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display: run under xvfb-run without -noreset";
    expectCleanRun ("editor-on-a-fresh-server", MORVANTA_PLUGIN);
}
