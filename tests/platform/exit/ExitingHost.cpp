// A host that ends with plug-in instances still open, as scanners, crashing
// hosts and hosts that never close leave them, or that unloads the module
// and loads it again.
//   morvanta-exiting-host one|two-with-editor|exit-from-thread|reload <plugin.so>
// Prints "ending" just before the step under test; a run that gets through
// ends with status 0.
#include "tools/vsthost/HostedVstPlugin.h"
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
        std::cerr << "usage: morvanta-exiting-host one|two-with-editor|exit-from-thread|reload <plugin.so>" << std::endl;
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
