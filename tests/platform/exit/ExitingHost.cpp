// A host that ends with plug-in instances still open, as scanners, crashing
// hosts and hosts that never close leave them, that calls exit() on a second
// thread while its main thread loads or saves the state again and again, or
// that unloads the module and loads it again, or unloads it without closing
// while the message thread is held up (the fixture's stall slot), or opens
// the editor on an X server it did not connect to before; and the hosts of
// HostCallbackScenarios.cpp.
//   morvanta-exiting-host one|two-with-editor|exit-from-thread|exit-during-set-chunk|
//                         exit-during-get-chunk|reload|unload-while-stalled|editor-on-a-fresh-server|
//                         close-while-held|close-while-in-a-long-message|edit-rect-from-joined-thread|
//                         exit-while-processing <plugin.so>
// Prints "ending" just before the step under test; a run that gets through
// ends with status 0.
#include "tests/platform/exit/HostCallbackScenarios.h"
#include "tools/vsthost/HostedVstPlugin.h"
#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <iostream>
#include <thread>
#include <unistd.h>
// Xlib last: its macros (None, Bool, Status) clash with the headers above.
#include <X11/Xlib.h>

namespace
{
[[noreturn]] void fail (const juce::String& message)
{
    std::cerr << "error: " << message << std::endl;
    std::_Exit (2);
}

std::unique_ptr<HostedVstPlugin> open (const juce::String& path)
{
    juce::String error;
    auto plugin = HostedVstPlugin::load (path, error);
    if (plugin == nullptr)
        fail (error);
    // A played block, so the instance is left as a host leaves a running one.
    plugin->prepare (44100.0, 512);
    juce::AudioBuffer<float> out (plugin->getRecord().numOutputs, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    plugin->processBlock (midi, out, 512);
    return plugin;
}

// Never closed, as the host forgets it.
void leaveOpen (std::unique_ptr<HostedVstPlugin> plugin) { static_cast<void> (plugin.release()); }

void announceEnd() { std::cout << "ending" << std::endl; }

// The main thread loads (or saves) the state in a loop; a second thread calls
// exit() once a few rounds have passed, so it lands inside one of the calls.
[[noreturn]] void exitDuringChunkCalls (const juce::String& path, bool set)
{
    auto plugin = open (path);
    void* data = nullptr;
    const auto size = plugin->dispatch (vst::opGetChunk, 0, 0, &data);
    if (size <= 0 || data == nullptr)
        fail ("no state");
    const juce::MemoryBlock state (data, (size_t) size);
    std::atomic<int> rounds { 0 };
    const int roundsBeforeExit = 1 + (int) (getpid() % 3);
    std::thread ending ([&] {
        while (rounds.load() < roundsBeforeExit)
            std::this_thread::yield();
        announceEnd();
        std::exit (0);
    });
    ending.detach();
    for (;;)
    {
        if (set)
            plugin->dispatch (vst::opSetChunk, 0, (vst::IntPtr) state.getSize(), const_cast<void*> (state.getData()));
        else
            plugin->dispatch (vst::opGetChunk, 0, 0, &data);
        ++rounds;
    }
}

// Unloads the module without closing its instance while the message thread
// is held up inside it, then lets the thread go on: its code must still be there.
int unloadWhileStalled (const juce::String& path)
{
    int release[2], ack[2];
    if (pipe (release) != 0 || pipe (ack) != 0)
        fail ("no pipes");
    const auto fds = juce::String (release[0]) + " " + juce::String (ack[1]);
    setenv ("MORVANTA_FIXTURE_STALL", fds.toRawUTF8(), 1);
    auto plugin = open (path);
    plugin->setParameter (127, 1.0f);
    char byte = 0;
    if (read (ack[0], &byte, 1) != 1 || byte != 's')
        fail ("the message thread did not stall");
    announceEnd();
    const auto before = std::chrono::steady_clock::now();
    plugin->unloadWithoutClosing();
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - before).count();
    std::cout << "unloading took " << seconds << " s" << std::endl;
    byte = 'r';
    if (write (release[1], &byte, 1) != 1 || read (ack[0], &byte, 1) != 1 || byte != 'd')
        fail ("the message thread did not go on");
    return 0;
}

bool isLoaded (const juce::String& path)
{
    auto* handle = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose (handle);
    return handle != nullptr;
}

// Opens the editor in a window of ours and waits until the plug-in's window
// inside it is shown.
void openEditor (HostedVstPlugin& plugin)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        fail ("no X display");
    vst::EditorRect* rect = nullptr;
    if (plugin.dispatch (vst::opEditGetRect, 0, 0, &rect) == 0 || rect == nullptr)
        fail ("no editor size");
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, (unsigned) (rect->right - rect->left),
                                             (unsigned) (rect->bottom - rect->top), 0, 0, 0);
    XMapWindow (display, window);
    XSync (display, False);
    if (plugin.dispatch (vst::opEditOpen, 0, 0, (void*) window) == 0)
        fail ("the editor did not open");
    for (int waited = 0; waited < 60000; waited += 10)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XWindowAttributes attributes {};
        const bool shown = XQueryTree (display, window, &root, &parent, &children, &count) != 0 && count > 0
                           && XGetWindowAttributes (display, children[0], &attributes) != 0 && attributes.map_state == IsViewable;
        if (children != nullptr)
            XFree (children);
        if (shown)
            return;
        usleep (10000);
    }
    fail ("the editor's window was never shown");
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: morvanta-exiting-host one|two-with-editor|exit-from-thread|exit-during-set-chunk|"
                     "exit-during-get-chunk|reload|unload-while-stalled|editor-on-a-fresh-server|close-while-held|"
                     "close-while-in-a-long-message|edit-rect-from-joined-thread|exit-while-processing <plugin.so>"
                  << std::endl;
        return 2;
    }
    const juce::String scenario (argv[1]), path (argv[2]);

    if (scenario == "one")
    {
        // Opened and closed first, as a scanner does before it asks again.
        open (path).reset();
        leaveOpen (open (path));
        announceEnd();
        return 0;
    }
    if (scenario == "two-with-editor")
    {
        auto first = open (path);
        auto second = open (path);
        openEditor (*second);
        leaveOpen (std::move (first));
        leaveOpen (std::move (second));
        announceEnd();
        return 0;
    }
    if (scenario == "exit-from-thread")
    {
        leaveOpen (open (path));
        std::thread ending ([] {
            announceEnd();
            std::exit (0);
        });
        ending.join();
        return 3; // never reached: exit ends the process
    }
    if (scenario == "exit-during-set-chunk" || scenario == "exit-during-get-chunk")
        exitDuringChunkCalls (path, scenario == "exit-during-set-chunk");
    if (scenario == "unload-while-stalled")
        return unloadWhileStalled (path);
    if (scenario == "editor-on-a-fresh-server")
    {
        // The host connects to the X server only once the plug-in is loaded,
        // and keeps Xlib's error handler, which ends it on any error.
        auto plugin = open (path);
        openEditor (*plugin);
        announceEnd();
        if (plugin->dispatch (vst::opEditClose) != 1)
            fail ("the editor did not close");
        plugin.reset();
        return 0;
    }
    if (const int status = runHostCallbackScenario (scenario.toStdString(), path.toRawUTF8()); status >= 0)
        return status;
    if (scenario == "reload")
    {
        auto plugin = open (path);
        announceEnd();
        for (int round = 0; round < 2; ++round)
        {
            plugin.reset();
            if (isLoaded (path))
                fail ("the module stayed loaded after its last instance was closed and it was unloaded");
            if (round == 0)
                plugin = open (path);
        }
        return 0;
    }
    std::cerr << "unknown scenario: " << scenario << std::endl;
    return 2;
}
