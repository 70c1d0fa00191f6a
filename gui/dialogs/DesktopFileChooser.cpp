#include "gui/dialogs/DesktopFileChooser.h"
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// The program of that name on the host's PATH, as a shell would find it.
juce::File onPath (const juce::String& name)
{
    const auto* path = std::getenv ("PATH");
    if (path == nullptr)
        return {};
    for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;
        const auto candidate = juce::File (folder).getChildFile (name);
        if (candidate.existsAsFile() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }
    return {};
}

bool isKdeSession()
{
    const auto* desktop = std::getenv ("XDG_CURRENT_DESKTOP");
    return desktop != nullptr && juce::String (desktop).containsIgnoreCase ("KDE");
}

juce::StringArray argumentsFor (const juce::File& program, const FileChooserLauncher::Request& request, unsigned long parent)
{
    const auto start = request.initialFile.getFullPathName();
    juce::StringArray args { program.getFullPathName() };
    if (program.getFileName() == "kdialog")
    {
        args.add (request.save ? "--getsavefilename" : "--getopenfilename");
        args.add (start.isNotEmpty() ? start : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName());
        if (request.pattern.isNotEmpty())
            args.add (request.pattern);
        args.addArray ({ "--title", request.title });
        if (parent != 0)
            args.addArray ({ "--attach", juce::String (parent) });
        return args;
    }
    args.addArray ({ "--file-selection", "--title=" + request.title });
    if (request.save)
    {
        args.add ("--save");
        if (request.warnAboutOverwriting)
            args.add ("--confirm-overwrite");
    }
    if (start.isNotEmpty())
        args.add ("--filename=" + start);
    if (request.pattern.isNotEmpty())
        args.add ("--file-filter=" + request.pattern);
    if (parent != 0)
        args.add ("--attach=" + juce::String (parent));
    return args;
}
} // namespace

// A dialog's process and the pipe its answer comes through. It goes with the
// editor that asked for it: the dialog is ended, and the child reaped.
struct DesktopFileChooser::Running : private juce::ComponentListener, private juce::Timer
{
    pid_t pid = -1;
    unsigned long hostWindow = 0;

    // The dialog's own parent option is not honoured by every version (zenity
    // 3.44 ignores it): its window is marked from here once it shows.
    void tieToHostWindow()
    {
        if (hostWindow != 0 && tieToHost)
            startTimer (50);
    }

    void timerCallback() override
    {
        if (pid <= 0 || showsWindow (false))
            stopTimer();
    }

    // Whether its window shows (marked, and raised when asked).
    bool showsWindow (bool raise)
    {
        if (pid <= 0 || hostWindow == 0 || ! tieToHost || ! tieToHost (pid, hostWindow, raise))
            return false;
        windowSeen = true;
        return true;
    }

    // Whether it has closed its output: its answer is all there.
    bool hasAnswered() const
    {
        pollfd output { answerPipe, POLLIN, 0 };
        return answerPipe < 0 || (poll (&output, 1, 0) > 0 && (output.revents & (POLLHUP | POLLERR)) != 0);
    }

    bool windowSeen = false;
    juce::uint32 startedAt = juce::Time::getMillisecondCounter();

    int answerPipe = -1;
    juce::MemoryBlock answer;
    Callback callback;
    juce::Component* editor = nullptr;

    void watch (juce::Component* e)
    {
        editor = e;
        if (editor != nullptr)
            editor->addComponentListener (this);
    }

    void componentBeingDeleted (juce::Component&) override
    {
        editor = nullptr;
        if (instance != nullptr)
            instance->running.removeObject (this);
    }

    // The rest of the answer of a dialog whose window has gone, a few
    // seconds at most.
    void awaitAnswer()
    {
        for (int waited = 0; answerPipe >= 0 && waited < 3000; waited += 20)
        {
            pollfd input { answerPipe, POLLIN, 0 };
            if (poll (&input, 1, 20) <= 0)
                continue;
            char buffer[1024];
            const auto n = read (answerPipe, buffer, sizeof (buffer));
            if (n > 0)
                answer.append (buffer, (size_t) n);
            else if (n == 0 || errno != EINTR)
                return;
        }
    }

    // Once its answer is complete: the child is reaped, and killed first
    // should it still run after closing its output.
    void end()
    {
        stopTimer();
        if (answerPipe >= 0)
        {
            juce::LinuxEventLoop::unregisterFdCallback (answerPipe);
            close (answerPipe);
            answerPipe = -1;
        }
        if (pid > 0)
        {
            if (waitpid (pid, nullptr, WNOHANG) == 0)
            {
                kill (pid, SIGKILL);
                waitpid (pid, nullptr, 0);
            }
            pid = -1;
        }
    }

    ~Running() override
    {
        if (editor != nullptr)
            editor->removeComponentListener (this);
        end();
    }
};

DesktopFileChooser* DesktopFileChooser::find()
{
    auto program = isKdeSession() ? onPath ("kdialog") : juce::File();
    if (program == juce::File())
        program = onPath ("zenity");
    if (program == juce::File())
        program = onPath ("kdialog");
    if (program == juce::File())
        return nullptr;
    if (instance == nullptr || instance->program != program)
    {
        delete instance;
        instance = new DesktopFileChooser (program);
    }
    return instance;
}

DesktopFileChooser::DesktopFileChooser (juce::File p) : program (std::move (p)) {}

DesktopFileChooser::~DesktopFileChooser()
{
    running.clear();
    if (instance == this)
        instance = nullptr;
}

void DesktopFileChooser::launch (const Request& request, Callback callback)
{
    auto* editor = request.owner != nullptr ? request.owner->getTopLevelComponent() : nullptr;
    // One dialog per editor: a second request brings the open one to the
    // front, and opens none while one is starting. One whose window has gone
    // (or never showed in the time a dialog takes to start) is answering: its
    // answer is awaited (it ends right after), and a new dialog opens.
    for (auto* r : running)
    {
        if (editor == nullptr || r->editor != editor)
            continue;
        // Not shown yet and only just started: still starting (a double click on Save).
        const auto age = juce::Time::getMillisecondCounter() - r->startedAt;
        if (r->showsWindow (true) || (! r->windowSeen && ! r->hasAnswered() && age < 1500))
            return;
        r->awaitAnswer();
        finished (r);
        break;
    }
    const auto parent = editor != nullptr && hostWindowOf ? hostWindowOf (*editor) : 0ul;
    const auto args = argumentsFor (program, request, parent);
    std::vector<std::string> words;
    for (const auto& a : args)
        words.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);

    int fds[2];
    if (pipe2 (fds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], STDOUT_FILENO);
    // The host's standard error is not ours to fill with the dialog's chatter.
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const auto spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    close (fds[1]);
    if (spawned != 0)
    {
        close (fds[0]);
        return;
    }
    auto* r = running.add (new Running());
    r->pid = pid;
    r->answerPipe = fds[0];
    r->callback = std::move (callback);
    r->watch (editor);
    r->hostWindow = parent;
    r->tieToHostWindow();
    juce::LinuxEventLoop::registerFdCallback (r->answerPipe, [r] (int fd) {
        char buffer[1024];
        const auto n = read (fd, buffer, sizeof (buffer));
        if (n > 0)
            r->answer.append (buffer, (size_t) n);
        else if (n == 0 || errno != EINTR)
            // The answer is complete once the pipe closes; the callback list
            // must not change under the loop that calls this, hence later.
            juce::MessageManager::callAsync ([r] {
                if (instance != nullptr)
                    instance->finished (r);
            });
    });
}

void DesktopFileChooser::finished (Running* r)
{
    if (! running.contains (r) || r->answerPipe < 0)
        return;
    r->end();
    // The dialog prints a file only when one was chosen.
    const auto text = r->answer.toString().upToFirstOccurrenceOf ("\n", false, false);
    auto callback = std::move (r->callback);
    running.removeObject (r);
    if (callback)
        callback (juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File());
}
