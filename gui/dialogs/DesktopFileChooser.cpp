#include "gui/dialogs/DesktopFileChooser.h"
#include "platform/HostWindowTies.h"
#include <algorithm>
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
    const auto start = FileChooserLauncher::startOf (request);
    juce::StringArray args { program.getFullPathName() };
    if (program.getFileName() == "kdialog")
    {
        args.add (request.save ? "--getsavefilename" : "--getopenfilename");
        args.add (start.getFullPathName());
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
    // A name ending in the separator opens that folder with no file named.
    args.add ("--filename=" + start.getFullPathName() + (start.isDirectory() ? "/" : ""));
    if (request.pattern.isNotEmpty())
        args.add ("--file-filter=" + request.pattern);
    if (parent != 0)
        args.add ("--attach=" + juce::String (parent));
    return args;
}

// The dialog's process, its output the answer pipe's writing end, /dev/null
// its input and error output (the host's are not ours to read or fill), and
// none of the host's other open files: a host may hold some without
// close-on-exec, and the dialog would keep them as long as it runs, past a
// crash of the host. Made by the C library's spawn, safe in a process whose
// other threads go on meanwhile. -1 when it could not start.
pid_t spawnDialog (const juce::StringArray& args, int answerWrite)
{
    std::vector<std::string> words;
    for (const auto& a : args)
        words.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init (&actions) != 0)
        return -1;
    // The pipe first: a host with its standard descriptors closed may have had it made as one of them.
    posix_spawn_file_actions_adddup2 (&actions, answerWrite, STDOUT_FILENO);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1);
    pid_t pid = -1;
    const auto spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    return spawned == 0 ? pid : -1;
}
} // namespace

// A dialog's process and the pipe its answer comes through. It goes with the
// editor that asked for it: the dialog is ended, and the child reaped.
struct DesktopFileChooser::Running : private juce::ComponentListener, private juce::Timer
{
    // Names this dialog in what is posted for it, which may arrive after it has gone.
    juce::uint64 serial = 0;
    pid_t pid = -1;
    unsigned long hostWindow = 0;
    int answerPipe = -1;
    bool answerWatched = false;
    juce::MemoryBlock answer;
    Callback callback;
    juce::Component* editor = nullptr;
    bool windowSeen = false;
    const juce::uint32 startedAt = juce::Time::getMillisecondCounter();

    // A request of the same editor made while this dialog was answering:
    // opened once the answer is in, or this dialog is given up on.
    struct Next
    {
        Request request;
        Callback callback;
    };
    std::unique_ptr<Next> next;
    juce::uint32 giveUpAt = 0;

    // The dialog's own parent option is not honoured by every version (zenity
    // 3.44 ignores it): its window is marked from here once it shows.
    void tieToHostWindow()
    {
        if (hostWindow != 0 && HostWindowTies::get() != nullptr)
            startTimer (50);
    }

    void timerCallback() override
    {
        if (pid > 0 && ! windowSeen)
            showsWindow (false);
        if (giveUpAt != 0 && (juce::int32) (juce::Time::getMillisecondCounter() - giveUpAt) >= 0)
        {
            giveUpAt = 0;
            post();
        }
        if (giveUpAt == 0 && (pid <= 0 || windowSeen))
            stopTimer();
    }

    // Whether its window shows (marked, and raised when asked).
    bool showsWindow (bool raise)
    {
        auto* ties = HostWindowTies::get();
        if (pid <= 0 || hostWindow == 0 || ties == nullptr || ! ties->tie (pid, hostWindow, raise))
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

    // A request made while this dialog's answer is on its way (its window
    // gone): it opens once the answer is in, or this dialog is given up on a
    // few seconds on. A request made meanwhile opens nothing more.
    void openAfter (const Request& request, Callback then)
    {
        if (next != nullptr)
            return;
        next = std::make_unique<Next> (Next { request, std::move (then) });
        next->request.owner = nullptr;
        giveUpAt = juce::jmax (1u, juce::Time::getMillisecondCounter() + 3000);
        startTimer (50);
    }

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

    // The editor's window hidden, as the host hid its own: the dialog ends
    // with nothing answered, and the next Save starts a fresh one.
    void componentVisibilityChanged (juce::Component& c) override
    {
        if (! c.isVisible() && instance != nullptr)
            instance->running.removeObject (this);
    }

    // The answer is read as it comes; once the pipe closes it is complete.
    // The loop may call this after the dialog has gone, when an earlier
    // callback of the same round ended it: it is looked up by its serial.
    void watchAnswer()
    {
        answerWatched = true;
        juce::LinuxEventLoop::registerFdCallback (answerPipe, [s = serial] (int) {
            if (auto* r = instance != nullptr ? instance->runningWith (s) : nullptr)
                r->readAnswer();
        });
    }

    void readAnswer()
    {
        char buffer[1024];
        const auto n = read (answerPipe, buffer, sizeof (buffer));
        if (n > 0)
            answer.append (buffer, (size_t) n);
        else if (n == 0 || errno != EINTR)
        {
            stopWatchingAnswer();
            post();
        }
    }

    void stopWatchingAnswer()
    {
        if (answerWatched)
            juce::LinuxEventLoop::unregisterFdCallback (answerPipe);
        answerWatched = false;
    }

    // The dialog is done with on a later cycle: the running list must not
    // change under the loop that called this.
    void post()
    {
        juce::MessageManager::callAsync ([s = serial] {
            if (instance != nullptr)
                instance->finished (s);
        });
    }

    // The process, which the caller lets go; the pipe closed.
    pid_t end()
    {
        stopTimer();
        stopWatchingAnswer();
        if (answerPipe >= 0)
            close (answerPipe);
        answerPipe = -1;
        return std::exchange (pid, -1);
    }

    ~Running() override
    {
        if (editor != nullptr)
            editor->removeComponentListener (this);
        const auto child = end();
        if (instance != nullptr)
            instance->letGo (child);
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
    stopTimer();
    // The last ones, killed already, are reaped now: nothing of ours is left
    // to do it later. A child that will not go in a second is left to the system.
    for (int waited = 0; ! unreaped.empty() && waited < 1000; waited += 5)
    {
        timerCallback();
        if (! unreaped.empty())
            juce::Thread::sleep (5);
    }
    if (instance == this)
        instance = nullptr;
}

void DesktopFileChooser::launch (const Request& request, Callback callback)
{
    auto* editor = request.owner != nullptr ? request.owner->getTopLevelComponent() : nullptr;
    // One dialog per editor: a second request brings the open one to the
    // front, and opens none while one is starting. One whose window has gone
    // (or never showed in the time a dialog takes to start) is answering: the
    // new dialog opens once its answer is in.
    for (auto* r : running)
    {
        if (editor == nullptr || r->editor != editor)
            continue;
        // Not shown yet and only just started: still starting (a double click on Save).
        const auto age = juce::Time::getMillisecondCounter() - r->startedAt;
        if (r->showsWindow (true) || (! r->windowSeen && ! r->hasAnswered() && age < 1500))
            return;
        r->openAfter (request, std::move (callback));
        return;
    }
    start (request, std::move (callback), editor);
}

void DesktopFileChooser::start (const Request& request, Callback callback, juce::Component* editor)
{
    auto* ties = HostWindowTies::get();
    auto* peer = editor != nullptr ? editor->getPeer() : nullptr;
    const auto parent = ties != nullptr && peer != nullptr ? ties->hostWindowOf ((unsigned long) peer->getNativeHandle()) : 0ul;

    int fds[2];
    if (pipe2 (fds, O_CLOEXEC) != 0)
        return;
    const auto pid = spawnDialog (argumentsFor (program, request, parent), fds[1]);
    close (fds[1]);
    if (pid <= 0)
    {
        close (fds[0]);
        return;
    }
    auto* r = running.add (new Running());
    r->serial = ++lastSerial;
    r->pid = pid;
    r->answerPipe = fds[0];
    r->callback = std::move (callback);
    r->watch (editor);
    r->hostWindow = parent;
    r->tieToHostWindow();
    r->watchAnswer();
}

void DesktopFileChooser::finished (juce::uint64 serial)
{
    auto* r = runningWith (serial);
    if (r == nullptr)
        return;
    letGo (r->end());
    // The dialog prints a file only when one was chosen.
    const auto text = r->answer.toString().upToFirstOccurrenceOf ("\n", false, false);
    auto callback = std::move (r->callback);
    auto next = std::move (r->next);
    juce::Component::SafePointer<juce::Component> editor (r->editor);
    running.removeObject (r);
    if (callback)
        callback (juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File());
    if (next != nullptr && instance == this && editor != nullptr)
        start (next->request, std::move (next->callback), editor);
}

DesktopFileChooser::Running* DesktopFileChooser::runningWith (juce::uint64 serial) const
{
    for (auto* r : running)
        if (r->serial == serial)
            return r;
    return nullptr;
}

// A child that has not ended yet is killed, and reaped once it has gone.
void DesktopFileChooser::letGo (pid_t pid)
{
    if (pid <= 0 || waitpid (pid, nullptr, WNOHANG) != 0)
        return;
    kill (pid, SIGKILL);
    unreaped.push_back (pid);
    startTimer (20);
}

void DesktopFileChooser::timerCallback()
{
    // Reaped here, or by a host that reaps every child of its own (ECHILD).
    unreaped.erase (
        std::remove_if (unreaped.begin(), unreaped.end(), [] (pid_t pid) { return waitpid (pid, nullptr, WNOHANG) != 0; }),
        unreaped.end());
    if (unreaped.empty())
        stopTimer();
}
