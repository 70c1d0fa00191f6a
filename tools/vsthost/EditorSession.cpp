#include "tools/vsthost/EditorSession.h"
#include "tools/vsthost/HostedVstPlugin.h"
#include <juce_graphics/juce_graphics.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <iostream>
#include <poll.h>
#include <pthread.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>
// Xlib last: its macros (None, Bool, Status) clash with the headers above.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
std::atomic<int> xErrors { 0 };
// Our own queries about windows that may vanish meanwhile (the focus window,
// the root's children) may fail: errors on our connection are then expected.
std::atomic<::Display*> toleratingErrorsOf { nullptr };

// Xlib's error handler is one per process, so this one also hears the
// plug-in's own display connection. As a toolkit's handler does in a real
// host, it takes any error it did not expect as fatal and ends the process
// (status 3) after writing it to stderr.
int countXError (::Display* display, XErrorEvent* e)
{
    if (display == toleratingErrorsOf.load())
        return 0;
    char text[256] = {};
    XGetErrorText (display, e->error_code, text, (int) sizeof (text));
    std::cerr << "X error: " << text << " (request " << (int) e->request_code << "." << (int) e->minor_code << ", resource "
              << (unsigned long) e->resourceid << ")" << std::endl;
    ++xErrors;
    std::_Exit (3);
}

// Our handler must still be the one in place after a call into the plug-in:
// a plug-in that swaps it takes the host's handler from every other thread.
void expectOurErrorHandler()
{
    if (XSetErrorHandler (countXError) == countXError)
        return;
    std::cerr << "X error handler replaced by the plug-in" << std::endl;
    ++xErrors;
}

// The X server may go (or close a connection) while the host runs: as a
// host that outlives its display does, the I/O error handler, also one per
// process, notes it and returns, and our display's exit handler ends nothing.
// A broken connection of the plug-in's comes here too unless the plug-in has
// seen the server go first. Our X calls then do nothing; the session goes on.
std::atomic<::Display*> hostDisplay { nullptr };
std::atomic<bool> hostDisplayLost { false };
std::atomic<bool> handlerHeardTheHosts { false }, handlerHeardAnother { false };

EditorSession::IoErrors ioErrors;

int noteLostConnection (::Display* display)
{
    const bool ours = display == hostDisplay.load();
    (ours ? handlerHeardTheHosts : handlerHeardAnother) = true;
    std::cerr << "X connection lost (" << (ours ? "the host's" : "another in the process") << ")" << std::endl;
    return 0;
}

void keepRunning (::Display*, void*) { hostDisplayLost = true; }

int exitAsAToolkitDoes (::Display* display)
{
    std::exit (display == hostDisplay.load() ? ioErrors.exitStatus : ioErrors.exitStatus + 1);
}

// Whether our display still holds, for an X call of ours. Keeping the X
// library's handlers, we look at the socket first and leave a hung-up one be.
bool displayHolds (::Display* display)
{
    if (hostDisplayLost.load())
        return false;
    if (ioErrors.handling != EditorSession::IoErrorHandling::xlibDefault)
        return true;
    pollfd socket { ConnectionNumber (display), POLLRDHUP, 0 };
    if (poll (&socket, 1, 0) == 0)
        return true;
    hostDisplayLost = true;
    return false;
}

// Errors on our connection are ours to ignore while one lives.
struct ToleratedErrors
{
    explicit ToleratedErrors (::Display* d) : display (d)
    {
        XSync (display, False);
        toleratingErrorsOf = display;
    }
    ~ToleratedErrors()
    {
        XSync (display, False);
        toleratingErrorsOf = nullptr;
    }
    ::Display* display;
};

// Our standard output is the protocol's alone. It goes out on a copy of the
// descriptor; descriptor 1 becomes a pipe read here, so whatever else in the
// process writes to its standard output (the plug-in) is caught and reported
// as an error line naming its bytes, never mixed into an answer.
class ProtocolOutput
{
public:
    bool begin()
    {
        int ends[2];
        std::cout.flush();
        std::fflush (stdout);
        protocol = fcntl (STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (protocol < 0 || pipe2 (ends, O_CLOEXEC) != 0)
            return false;
        // The plug-in's children get descriptor 1 as it is: the pipe, never the protocol.
        if (dup2 (ends[1], STDOUT_FILENO) < 0)
            return false;
        close (ends[1]);
        stray = ends[0];
        fcntl (stray, F_SETFL, fcntl (stray, F_GETFL) | O_NONBLOCK);
        // A reader that has gone is the end of the session, not a signal that ends us.
        std::signal (SIGPIPE, SIG_IGN);
        return true;
    }

    // Reads what was written to descriptor 1 since the last call, after
    // pushing out what the process's own buffers still hold.
    void collect()
    {
        if (stray < 0)
            return;
        std::cout.flush();
        std::fflush (stdout);
        char buffer[512];
        for (ssize_t n; (n = read (stray, buffer, sizeof (buffer))) > 0;)
            caught.append (buffer, (size_t) n);
    }

    // One line of the protocol, after the report of any stray output.
    void answer (const juce::String& line)
    {
        reportStray();
        write (line);
    }

    void reportStray()
    {
        collect();
        if (caught.empty())
            return;
        write ("error stray output: " + quoted (caught));
        caught.clear();
    }

private:
    static juce::String quoted (const std::string& bytes)
    {
        juce::String text ("\"");
        for (const auto c : bytes)
        {
            const auto byte = (unsigned char) c;
            if (byte >= 0x20 && byte < 0x7f && byte != '\\' && byte != '"')
                text << (char) byte;
            else
                text << "\\x" << juce::String::toHexString ((int) byte).paddedLeft ('0', 2);
        }
        return text + "\"";
    }

    void write (const juce::String& line)
    {
        const auto text = (line + "\n").toStdString();
        for (size_t done = 0; done < text.size();)
        {
            const auto n = ::write (protocol < 0 ? STDOUT_FILENO : protocol, text.data() + done, text.size() - done);
            if (n <= 0 && errno != EINTR)
                return;
            done += n > 0 ? (size_t) n : 0;
        }
    }

    int protocol = -1, stray = -1;
    std::string caught;
};

class Session
{
public:
    Session (::Display* d, HostedVstPlugin& p, ProtocolOutput& o) : display (d), plugin (p), output (o) {}

    ~Session()
    {
        stopAudio();
        if (! displayHolds (display))
            return;
        if (window != 0)
            XDestroyWindow (display, window);
        XSync (display, False);
    }

    bool createWindow()
    {
        int w = 0, h = 0;
        if (! getRect (w, h))
            return false;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, (unsigned) w, (unsigned) h, 0, 0, 0);
        XStoreName (display, window, "morvanta-host editor");
        // A host hears the keys pressed in its window, those over the editor too
        // unless the editor takes them.
        XSelectInput (display, window, KeyPressMask | StructureNotifyMask);
        // The bell anyone rings on the display: the plug-in's alert sound.
        int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        if (XkbQueryExtension (display, &opcode, &xkbEvent, &error, &major, &minor))
            XkbSelectEvents (display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
        else
            xkbEvent = -1;
        XMapWindow (display, window);
        // A host's window holds the keyboard while the user works in it. A
        // window manager shows the window in its own time (a minute at most
        // here), and one still starting may take it down again to frame it:
        // the focus is given until it holds, a refusal while the window is
        // not viewable tolerated.
        for (int waited = 0; waited < 60000 && ! holdsTheFocus (window); waited += 5)
        {
            if (isViewable (window))
            {
                const ToleratedErrors tolerated (display);
                XSetInputFocus (display, window, RevertToParent, CurrentTime);
            }
            juce::Thread::sleep (5);
        }
        width = w;
        height = h;
        return true;
    }

    bool holdsTheFocus (::Window w) const
    {
        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus (display, &focused, &revert);
        return focused == w;
    }

    bool isViewable (::Window w) const
    {
        XWindowAttributes a {};
        return XGetWindowAttributes (display, w, &a) != 0 && a.map_state == IsViewable;
    }

    bool getRect (int& w, int& h)
    {
        vst::EditorRect* rect = nullptr;
        if (call (vst::opEditGetRect, 0, &rect) == 0 || rect == nullptr)
            return false;
        w = rect->right - rect->left;
        h = rect->bottom - rect->top;
        return w > 0 && h > 0;
    }

    vst::IntPtr call (vst::Int32 opcode, vst::IntPtr value = 0, void* ptr = nullptr)
    {
        const auto result = plugin.dispatch (opcode, 0, value, ptr);
        expectOurErrorHandler();
        followHostNotes();
        return result;
    }

    // Idles the editor and follows its size requests for ms milliseconds.
    void idle (int ms)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        do
        {
            if (open)
                call (vst::opEditIdle);
            drainEvents();
            // Emptied as it comes, so a writer never fills the pipe and waits.
            output.collect();
            juce::Thread::sleep (25);
        } while (juce::Time::getMillisecondCounter() < end);
    }

    juce::String command (const juce::String& line)
    {
        const auto word = line.upToFirstOccurrenceOf (" ", false, false);
        const auto rest = line.fromFirstOccurrenceOf (" ", false, false).trim();
        if (word == "rect")
        {
            int w = 0, h = 0;
            return getRect (w, h) ? "ok " + juce::String (w) + " " + juce::String (h) : juce::String ("error no rect");
        }
        if (word == "open")
        {
            open = call (vst::opEditOpen, 0, (void*) window) != 0;
            idle (50);
            return open ? "ok" : "error the editor did not open";
        }
        if (word == "close")
        {
            const bool closed = call (vst::opEditClose) != 0;
            open = false;
            idle (50);
            return closed ? "ok" : "error nothing to close";
        }
        if (word == "hide" || word == "show")
            return showWindow (word == "show");
        if (word == "wait")
        {
            idle (juce::jlimit (0, 60000, rest.getIntValue()));
            return "ok";
        }
        if (word == "shot")
            return shot (juce::File::getCurrentWorkingDirectory().getChildFile (rest));
        if (word == "edits")
            return takeEdits();
        if (word == "focus")
            return describeFocus();
        if (word == "keys")
            return takeKeys();
        if (word == "toplevels")
            return listTopLevels();
        if (word == "windows")
            return listOwnWindows();
        if (word == "bells")
            return takeBells();
        if (word == "state")
            return saveState (juce::File::getCurrentWorkingDirectory().getChildFile (rest));
        if (word == "load")
            return loadState (juce::File::getCurrentWorkingDirectory().getChildFile (rest));
        if (word == "audio")
            return audio (rest);
        if (word == "hold")
        {
            plugin.holdNextEdit ([fd = ConnectionNumber (display)] {
                pollfd socket { fd, POLLRDHUP, 0 };
                poll (&socket, 1, 60000);
            });
            return "ok";
        }
        if (word == "lost")
            return juce::String ("ok") + (handlerHeardTheHosts.load() ? " host" : "")
                   + (handlerHeardAnother.load() ? " other" : "");
        return "error unknown command: " + word;
    }

    ::Window getWindow() const noexcept { return window; }
    bool isOpen() const noexcept { return open; }

private:
    void followHostNotes()
    {
        for (const auto& note : plugin.takeHostNotes())
        {
            if (note.kind == HostedVstPlugin::HostNote::sizeWindow && note.index > 0 && note.value > 0 && displayHolds (display))
            {
                width = note.index;
                height = (int) note.value;
                XResizeWindow (display, window, (unsigned) width, (unsigned) height);
                XSync (display, False);
            }
            else if (note.kind == HostedVstPlugin::HostNote::beginEdit)
                edits.add ("begin " + juce::String (note.index));
            else if (note.kind == HostedVstPlugin::HostNote::automate)
                edits.add ("automate " + juce::String (note.index));
            else if (note.kind == HostedVstPlugin::HostNote::endEdit)
                edits.add ("end " + juce::String (note.index));
        }
    }

    // The edit gestures and automation the plug-in reported since the last
    // call, in order: "ok begin 1, automate 1, end 1" (slots from 0).
    juce::String takeEdits()
    {
        idle (0);
        const auto answer = "ok " + edits.joinIntoString (", ");
        edits.clear();
        return answer.trimEnd();
    }

    // The keys our window heard since the last call, by their X names:
    // "ok space Return" ("ok" alone for none).
    juce::String takeKeys()
    {
        idle (0);
        const auto answer = "ok " + keys.joinIntoString (" ");
        keys.clear();
        return answer.trimEnd();
    }

    // How often the display's bell rang since the last call: "ok N".
    juce::String takeBells()
    {
        if (xkbEvent < 0)
            return "error no bell notices on this display";
        idle (0);
        return "ok " + juce::String (std::exchange (bells, 0));
    }

    // Who holds the keyboard: our window ("host"), a window inside it
    // ("editor"), the window under the pointer ("pointer"), nobody ("none"),
    // or another window ("other ID NAME").
    juce::String describeFocus()
    {
        const ToleratedErrors tolerated (display);
        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus (display, &focused, &revert);
        if (focused == window)
            return "ok host";
        if (focused == PointerRoot)
            return "ok pointer";
        if (focused == None)
            return "ok none";
        for (auto w = focused; w != 0;)
        {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
                break;
            if (children != nullptr)
                XFree (children);
            if (parent == window)
                return "ok editor";
            w = parent == root ? 0 : parent;
        }
        return "ok other " + juce::String ((juce::int64) focused) + " " + nameOf (focused);
    }

    // The mapped top-level windows besides ours: "ok" alone when there are none.
    juce::String listTopLevels()
    {
        const ToleratedErrors tolerated (display);
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        juce::String answer ("ok");
        if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
            return "error no window tree";
        for (unsigned i = 0; i < count; ++i)
        {
            XWindowAttributes a {};
            if (children[i] != window && XGetWindowAttributes (display, children[i], &a) != 0 && a.map_state != IsUnmapped)
                answer << " " << (juce::int64) children[i] << ":" << nameOf (children[i]).quoted();
        }
        if (children != nullptr)
            XFree (children);
        return answer;
    }

    // The windows of this process (the plug-in's: the framework marks each
    // with our process id) outside ours, mapped or not, at the top level or
    // inside a window manager's frame.
    juce::String listOwnWindows()
    {
        const ToleratedErrors tolerated (display);
        const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);
        juce::String answer ("ok");
        const std::function<void (::Window, int)> visit = [&] (::Window w, int depth) {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
                return;
            for (unsigned i = 0; i < count; ++i)
            {
                if (children[i] == window)
                    continue;
                if (isOurs (children[i], pidAtom))
                    answer << " " << (juce::int64) children[i] << ":" << nameOf (children[i]).quoted();
                else if (depth < 2)
                    visit (children[i], depth + 1);
            }
            if (children != nullptr)
                XFree (children);
        };
        visit (DefaultRootWindow (display), 0);
        return answer;
    }

    bool isOurs (::Window w, Atom pidAtom)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty (display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) != Success
            || data == nullptr)
            return false;
        const bool ours = format == 32 && items == 1 && *reinterpret_cast<const long*> (data) == (long) getpid();
        XFree (data);
        return ours;
    }

    juce::String nameOf (::Window w)
    {
        char* name = nullptr;
        juce::String result;
        if (XFetchName (display, w, &name) != 0 && name != nullptr)
        {
            result = juce::String::fromUTF8 (name);
            XFree (name);
        }
        return result;
    }

    // The plug-in's state chunk as its XML text.
    juce::String saveState (const juce::File& file)
    {
        void* data = nullptr;
        const auto size = call (vst::opGetChunk, 0, &data);
        auto xml = data != nullptr && size > 0 ? juce::AudioProcessor::getXmlFromBinary (data, (int) size) : nullptr;
        if (xml == nullptr)
            return "error no state";
        return xml->writeTo (file) ? juce::String ("ok") : "error cannot write " + file.getFullPathName();
    }

    juce::String loadState (const juce::File& file)
    {
        auto xml = juce::XmlDocument::parse (file);
        if (xml == nullptr)
            return "error cannot read " + file.getFullPathName();
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*xml, chunk);
        plugin.dispatch (vst::opSetChunk, 0, (vst::IntPtr) chunk.getSize(), chunk.getData());
        idle (50);
        return "ok";
    }

    // "on [RATE [BLOCK]]" renders silence (no MIDI) in real time on a thread of
    // its own, as a host's audio thread does while its editor is open; "off".
    juce::String audio (const juce::String& args)
    {
        const auto words = juce::StringArray::fromTokens (args, false);
        if (words[0] == "off")
        {
            stopAudio();
            return "ok";
        }
        if (words[0] == "blocks")
            return "ok " + juce::String ((juce::int64) blocksRendered.load());
        if (words[0] != "on" || audioThread.joinable())
            return "error audio on [RATE [BLOCK]] | audio off | audio blocks";
        const double rate = words.size() > 1 ? words[1].getDoubleValue() : 48000.0;
        const int block = words.size() > 2 ? words[2].getIntValue() : 256;
        if (rate < 8000.0 || rate > 384000.0 || block < 1 || block > 8192)
            return "error bad rate or block size";
        plugin.prepare (rate, block);
        expectOurErrorHandler();
        audioRunning = true;
        audioThread = std::thread ([this, rate, block] { renderSilence (rate, block); });
        return "ok";
    }

    void renderSilence (double rate, int block)
    {
        pthread_setname_np (pthread_self(), "host audio");
        juce::AudioBuffer<float> outputs (juce::jmax (1, plugin.getRecord().numOutputs), block);
        const juce::MidiBuffer noMidi;
        const auto period = (long long) (block / rate * 1.0e9);
        timespec next {};
        clock_gettime (CLOCK_MONOTONIC, &next);
        while (audioRunning.load())
        {
            plugin.processBlock (noMidi, outputs, block);
            ++blocksRendered;
            auto ns = (long long) next.tv_nsec + period;
            next.tv_sec += (time_t) (ns / 1000000000LL);
            next.tv_nsec = (long) (ns % 1000000000LL);
            clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
    }

    void stopAudio()
    {
        if (! audioThread.joinable())
            return;
        audioRunning = false;
        audioThread.join();
        plugin.release();
    }

    // The window that holds the editor withdrawn, as a host's close hides its
    // plug-in window without closing the editor, or mapped again; answered
    // once the window is so (a minute at most), the editor idling meanwhile.
    juce::String showWindow (bool shown)
    {
        if (hostDisplayLost.load())
            return "error the X server has gone";
        if (shown)
            XMapWindow (display, window);
        else
            XWithdrawWindow (display, window, DefaultScreen (display));
        XSync (display, False);
        const auto end = juce::Time::getMillisecondCounter() + 60000;
        for (;;)
        {
            if (isViewable (window) == shown)
                break;
            if (juce::Time::getMillisecondCounter() > end)
                return shown ? "error the window did not show" : "error the window stayed";
            idle (25);
        }
        idle (50);
        return "ok";
    }

    void drainEvents()
    {
        while (displayHolds (display) && XPending (display) > 0)
        {
            XEvent e;
            XNextEvent (display, &e);
            if (e.type == KeyPress)
            {
                const auto* name = XKeysymToString (XLookupKeysym (&e.xkey, 0));
                keys.add (name != nullptr ? juce::String (name) : "?");
            }
            else if (e.type == xkbEvent && reinterpret_cast<const XkbAnyEvent&> (e).xkb_type == XkbBellNotify)
            {
                ++bells;
            }
        }
    }

    juce::String shot (const juce::File& file)
    {
        XSync (display, False);
        XWindowAttributes a {};
        XGetWindowAttributes (display, window, &a);
        auto* xImage = XGetImage (display, window, 0, 0, (unsigned) a.width, (unsigned) a.height, AllPlanes, ZPixmap);
        if (xImage == nullptr)
            return "error no image";
        juce::Image image (juce::Image::RGB, a.width, a.height, false);
        {
            juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x)
                {
                    const auto p = XGetPixel (xImage, x, y);
                    pixels.setPixelColour (x, y,
                                           juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                                         (juce::uint8) (p & 0xff)));
                }
        }
        XDestroyImage (xImage);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (image, out))
            return "error cannot write " + file.getFullPathName();
        return "ok " + juce::String (a.width) + " " + juce::String (a.height);
    }

    ::Display* display;
    HostedVstPlugin& plugin;
    ProtocolOutput& output;
    ::Window window = 0;
    int width = 0, height = 0;
    bool open = false;
    juce::StringArray edits;
    juce::StringArray keys;
    int xkbEvent = -1;
    int bells = 0;
    std::thread audioThread;
    std::atomic<bool> audioRunning { false };
    std::atomic<long long> blocksRendered { 0 };
};

// A main window of the host's own, with every instance's window in its window
// group and none transient for another: as a toolkit's application shows a
// plug-in's window beside its main window, which a window manager then keeps
// neither above nor below it.
::Window groupUnderAMainWindow (::Display* display, const std::vector<std::unique_ptr<Session>>& sessions)
{
    const auto main = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 400, 300, 0, 0, 0);
    XStoreName (display, main, "morvanta-host main");
    XWMHints hints {};
    hints.flags = InputHint | WindowGroupHint;
    hints.input = True;
    hints.window_group = main;
    XSetWMHints (display, main, &hints);
    for (auto& session : sessions)
        XSetWMHints (display, session->getWindow(), &hints);
    XSelectInput (display, main, StructureNotifyMask);
    XMapWindow (display, main);
    XEvent event {};
    for (int waited = 0; waited < 60000 && ! XCheckTypedWindowEvent (display, main, MapNotify, &event); waited += 5)
        juce::Thread::sleep (5);
    XSync (display, False);
    return main;
}

// One line from stdin, idling the editors while none has come.
bool readLine (const std::vector<std::unique_ptr<Session>>& sessions, std::string& pending, juce::String& line)
{
    for (;;)
    {
        const auto newline = pending.find ('\n');
        if (newline != std::string::npos)
        {
            line = juce::String::fromUTF8 (pending.substr (0, newline).c_str()).trim();
            pending.erase (0, newline + 1);
            return true;
        }
        pollfd input { STDIN_FILENO, POLLIN, 0 };
        if (poll (&input, 1, 0) > 0)
        {
            char buffer[256];
            const auto n = read (STDIN_FILENO, buffer, sizeof (buffer));
            if (n <= 0)
                return false;
            pending.append (buffer, (size_t) n);
            continue;
        }
        for (auto& session : sessions)
            session->idle (25 / (int) sessions.size());
    }
}
} // namespace

int EditorSession::run (const juce::String& pluginPath, int instances, IoErrors chosenIoErrors)
{
    ioErrors = chosenIoErrors;
    // A host that shares its display with the plug-in's thread turns thread
    // support on before its first Xlib call.
    if (XInitThreads() == 0)
    {
        std::cerr << "error: no X thread support" << std::endl;
        return 1;
    }
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::cerr << "error: no X display" << std::endl;
        return 1;
    }
    XSetErrorHandler (countXError);
    hostDisplay = display;
    if (ioErrors.handling == IoErrorHandling::returns)
    {
        XSetIOErrorHandler (noteLostConnection);
        XSetIOErrorExitHandler (display, keepRunning, nullptr);
    }
    else if (ioErrors.handling == IoErrorHandling::exits)
    {
        XSetIOErrorHandler (exitAsAToolkitDoes);
    }
    // Before the plug-in is loaded: it may write from its first call on.
    ProtocolOutput output;
    if (! output.begin())
    {
        std::cerr << "error: no pipe for the standard output" << std::endl;
        XCloseDisplay (display);
        return 1;
    }

    int status = 0;
    {
        std::vector<std::unique_ptr<HostedVstPlugin>> plugins;
        std::vector<std::unique_ptr<Session>> sessions;
        for (int i = 0; i < instances && status == 0; ++i)
        {
            juce::String error;
            auto plugin = HostedVstPlugin::load (pluginPath, error);
            if (plugin == nullptr)
            {
                std::cerr << "error: " << error << std::endl;
                status = 1;
                break;
            }
            expectOurErrorHandler();
            sessions.push_back (std::make_unique<Session> (display, *plugin, output));
            plugins.push_back (std::move (plugin));
            if (! sessions.back()->createWindow())
            {
                std::cerr << "error: the plug-in has no editor rectangle" << std::endl;
                status = 1;
            }
        }
        if (status == 0)
        {
            for (auto& session : sessions)
                output.answer ("window " + juce::String ((juce::int64) session->getWindow()));
            std::string pending;
            juce::String line;
            size_t current = 0;
            while (readLine (sessions, pending, line))
            {
                if (line == "quit")
                    break;
                if (line.startsWith ("exit "))
                    std::exit (line.substring (5).getIntValue());
                if (line.startsWith ("use "))
                {
                    const auto chosen = (size_t) juce::jmax (0, line.substring (4).getIntValue());
                    const bool known = chosen < sessions.size();
                    current = known ? chosen : current;
                    output.answer (known ? "ok" : "error no such instance");
                }
                else if (line == "group")
                {
                    output.answer ("ok " + juce::String ((juce::int64) groupUnderAMainWindow (display, sessions)));
                }
                else if (line.isNotEmpty())
                {
                    output.answer (sessions[current]->command (line));
                }
            }
        }
        // Each editor closed, then each instance, as a host closes its windows.
        for (auto& session : sessions)
            if (session->isOpen())
                session->command ("close");
        sessions.clear();
    }
    if (displayHolds (display))
    {
        XSync (display, False);
        XCloseDisplay (display);
    }
    // What the plug-in wrote while it closed and went, after the last answer.
    output.reportStray();
    if (xErrors.load() > 0)
    {
        std::cerr << "X errors: " << xErrors.load() << std::endl;
        return status != 0 ? status : 3;
    }
    return status;
}
