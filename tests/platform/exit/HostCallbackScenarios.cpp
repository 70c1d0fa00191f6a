// Hosts of the exiting host program that answer the plug-in's calls in their
// own way: one holds the plug-in's message thread up (in a signal handler or
// a long message) and closes and unloads the plug-in meanwhile, one answers a call from that
// thread by handing a call of its own to another thread and joining it, and
// one calls exit() while its audio thread never gets the time it asked for.
// Each says what it saw; a failure ends it with status 2.
#include "tests/platform/exit/HostCallbackScenarios.h"
#include "platform/VstAbi.h"
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start) { return std::chrono::duration<double> (Clock::now() - start).count(); }

[[noreturn]] void fail (const std::string& message)
{
    std::cerr << "error: " << message << std::endl;
    std::_Exit (2);
}

// Waits for one byte on the descriptor, at most 60 s; the byte or 0.
char readByte (int fd)
{
    pollfd p { fd, POLLIN, 0 };
    char byte = 0;
    if (poll (&p, 1, 60000) != 1 || read (fd, &byte, 1) != 1)
        return 0;
    return byte;
}

struct Instance
{
    void* module = nullptr;
    vst::PluginRecord* record = nullptr;

    vst::IntPtr dispatch (vst::Int32 opcode, vst::Int32 index = 0, vst::IntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return record->dispatcher (record, opcode, index, value, ptr, opt);
    }
};

Instance load (const char* path, vst::HostCallback callback)
{
    Instance instance;
    instance.module = dlopen (path, RTLD_NOW | RTLD_LOCAL);
    if (instance.module == nullptr)
        fail (std::string ("cannot load the module: ") + dlerror());
    using Entry = vst::PluginRecord* (*) (vst::HostCallback);
    auto entry = reinterpret_cast<Entry> (dlsym (instance.module, "VSTPluginMain"));
    if (entry == nullptr || (instance.record = entry (callback)) == nullptr)
        fail ("the plug-in did not start");
    instance.dispatch (vst::opOpen);
    return instance;
}

// Sample rate, block size and mains on, as a host starts playing.
void prepare (Instance& instance)
{
    instance.dispatch (vst::opSetSampleRate, 0, 0, nullptr, 44100.0f);
    instance.dispatch (vst::opSetBlockSize, 0, 512);
    instance.dispatch (vst::opMainsChanged, 0, 1);
}

vst::IntPtr answerVersion (vst::Int32 opcode) { return opcode == vst::hostVersion ? vst::interfaceVersion : 0; }

//==============================================================================
// The message thread held up in a signal handler, as a host's handler that
// sleeps (or a long message) holds it, for at most 35 s or until released.
int holdRelease[2], holdAck[2];
volatile std::sig_atomic_t holdEnded = 0;

void holdThread (int)
{
    const int saved = errno;
    char byte = 'h';
    static_cast<void> (write (holdAck[1], &byte, 1));
    pollfd p { holdRelease[0], POLLIN, 0 };
    static_cast<void> (poll (&p, 1, 35000));
    holdEnded = 1;
    byte = 'e';
    static_cast<void> (write (holdAck[1], &byte, 1));
    errno = saved;
}

// The thread of ours that runs the message loop, found by its name.
pid_t findThread (const std::string& name)
{
    std::vector<pid_t> found;
    if (auto* dir = opendir ("/proc/self/task"))
    {
        while (auto* entry = readdir (dir))
        {
            std::ifstream comm (std::string ("/proc/self/task/") + entry->d_name + "/comm");
            std::string line;
            if (std::getline (comm, line) && line == name)
                found.push_back ((pid_t) std::atoi (entry->d_name));
        }
        closedir (dir);
    }
    return found.size() == 1 ? found.front() : 0;
}

vst::IntPtr plainHost (vst::PluginRecord*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float)
{
    return answerVersion (opcode);
}

// How the message thread is held: in a signal handler, which may land while
// the thread sleeps in the framework's poll with the run loop's lock, or in
// a long message (the fixture's stall slot). Both tell holdAck 'h' once held
// and 'e' once going on, and end on a byte to holdRelease.
void holdInASignalHandler (Instance&)
{
    struct sigaction action
    {};
    action.sa_handler = holdThread;
    sigemptyset (&action.sa_mask);
    sigaction (SIGUSR2, &action, nullptr);
    const char* const name = "Morvanta events";
    // The thread names itself before the load returns.
    const pid_t thread = findThread (name);
    if (thread == 0)
        fail (std::string ("no thread of the process is named \"") + name + "\"");
    if (syscall (SYS_tgkill, getpid(), thread, SIGUSR2) != 0 || readByte (holdAck[0]) != 'h')
        fail ("the message thread was not held");
}

void holdInAMessage (Instance& instance)
{
    instance.record->setParameter (instance.record, 127, 1.0f);
    if (readByte (holdAck[0]) != 's')
        fail ("the message thread was not held");
}

int closeWhileHeld (const char* path, bool inAMessage)
{
    if (pipe (holdRelease) != 0 || pipe (holdAck) != 0)
        fail ("no pipes");
    const auto fds = std::to_string (holdRelease[0]) + " " + std::to_string (holdAck[1]);
    setenv ("MORVANTA_FIXTURE_STALL", fds.c_str(), 1);
    auto instance = load (path, plainHost);
    prepare (instance);
    if (inAMessage)
        holdInAMessage (instance);
    else
        holdInASignalHandler (instance);

    std::cout << "ending" << std::endl;
    const auto start = Clock::now();
    const auto closed = instance.dispatch (vst::opClose);
    const double seconds = secondsSince (start);
    const bool held = holdEnded == 0;
    std::cout << "effClose answered " << closed << " after " << seconds << " s, the message thread "
              << (held ? "still held" : "no longer held") << std::endl;
    if (! held)
        fail ("effClose waited for the message thread's hold to end");
    dlclose (instance.module);

    // The thread goes on in the module's code, which must still be there, on
    // the framework's objects, which must still be there; the exit then ends it.
    char byte = 'r';
    const char going = inAMessage ? 'd' : 'e';
    if (write (holdRelease[1], &byte, 1) != 1 || readByte (holdAck[0]) != going)
        fail ("the message thread did not go on");
    return 0;
}

//==============================================================================
// A host that answers the plug-in's automation, sent from the message thread,
// by asking for the editor's size on a thread of its own and joining it.
std::atomic<vst::PluginRecord*> answering { nullptr };
std::atomic<bool> handedCallDone { false };
double handedCallSeconds = -1.0;
vst::IntPtr handedCallResult = -1;

vst::IntPtr handingHost (vst::PluginRecord*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float)
{
    auto* record = answering.load();
    if (opcode != vst::hostAutomate || record == nullptr || handedCallDone)
        return answerVersion (opcode);
    const auto start = Clock::now();
    std::thread other ([record] {
        vst::EditorRect* rect = nullptr;
        handedCallResult = record->dispatcher (record, vst::opEditGetRect, 0, 0, &rect, 0.0f);
    });
    other.join();
    handedCallSeconds = secondsSince (start);
    handedCallDone = true;
    return 0;
}

int handEditorCallToAnotherThread (const char* path)
{
    auto instance = load (path, handingHost);
    answering = instance.record;
    // The fixture tells this slot's value back to the host from its message thread.
    std::cout << "ending" << std::endl;
    instance.record->setParameter (instance.record, 126, 0.5f);
    for (int waited = 0; waited < 60000 && ! handedCallDone; waited += 10)
        usleep (10000);
    if (! handedCallDone)
        fail ("the plug-in never told the host about the value");
    std::cout << "the call handed to another thread answered " << handedCallResult << " after " << handedCallSeconds << " s"
              << std::endl;
    if (handedCallSeconds > 5.0)
        fail ("the host froze while its callback waited for the handed call");
    // With the host's callback returned, the host's own thread closes the instance.
    if (instance.dispatch (vst::opClose) != 1)
        fail ("the instance did not close after the host's callback returned");
    dlclose (instance.module);
    return 0;
}

//==============================================================================
// A host whose audio thread never gets its time: the call blocks for good.
std::atomic<bool> audioStuck { false };
Clock::time_point exitCalled;

vst::IntPtr stuckTimeHost (vst::PluginRecord*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float)
{
    if (opcode != vst::hostGetTime)
        return answerVersion (opcode);
    audioStuck = true;
    for (;;)
        pause();
}

// Registered before the module is loaded, so it runs after every exit handler of the module.
void reportExitHandlers()
{
    const double seconds = secondsSince (exitCalled);
    std::cout << "the exit handlers took " << seconds << " s" << std::endl;
    if (seconds > 12.0)
    {
        std::cerr << "error: the exit handlers took longer than 12 s" << std::endl;
        std::_Exit (2);
    }
}

[[noreturn]] void exitWhileProcessing (const char* path)
{
    std::atexit (reportExitHandlers);
    auto instance = load (path, stuckTimeHost);
    prepare (instance);
    std::thread audio ([record = instance.record] {
        std::vector<float> samples (512 * (std::size_t) record->numOutputs);
        std::vector<float*> outputs;
        for (int ch = 0; ch < record->numOutputs; ++ch)
            outputs.push_back (samples.data() + (std::size_t) ch * 512);
        record->processReplacing (record, nullptr, outputs.data(), 512);
    });
    audio.detach();
    for (int waited = 0; waited < 60000 && ! audioStuck; waited += 10)
        usleep (10000);
    if (! audioStuck)
        fail ("the audio thread never asked for the time");
    std::cout << "ending" << std::endl;
    exitCalled = Clock::now();
    std::exit (0);
}
} // namespace

int runHostCallbackScenario (const std::string& scenario, const char* path)
{
    if (scenario == "close-while-held")
        return closeWhileHeld (path, false);
    if (scenario == "close-while-in-a-long-message")
        return closeWhileHeld (path, true);
    if (scenario == "edit-rect-from-joined-thread")
        return handEditorCallToAnotherThread (path);
    if (scenario == "exit-while-processing")
        exitWhileProcessing (path);
    return -1;
}
