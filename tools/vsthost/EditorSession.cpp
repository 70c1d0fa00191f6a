#include "tools/vsthost/EditorSession.h"
#include "tools/vsthost/HostedVstPlugin.h"
#include <juce_graphics/juce_graphics.h>
#include <iostream>
#include <poll.h>
#include <unistd.h>
// Xlib last: its macros (None, Bool, Status) clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
std::atomic<int> xErrors { 0 };

// Xlib's error handler is one per process, so this one also hears the
// plug-in's own display connection: it is put back after every call into
// the plug-in, in case the plug-in installed its own.
int countXError (::Display* display, XErrorEvent* e)
{
    char text[256] = {};
    XGetErrorText (display, e->error_code, text, (int) sizeof (text));
    std::cerr << "X error: " << text << " (request " << (int) e->request_code << "." << (int) e->minor_code
              << ", resource " << (unsigned long) e->resourceid << ")" << std::endl;
    ++xErrors;
    return 0;
}

class Session
{
public:
    Session (::Display* d, HostedVstPlugin& p) : display (d), plugin (p) {}

    ~Session()
    {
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
        XMapWindow (display, window);
        XSync (display, False);
        width = w;
        height = h;
        return true;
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
        XSetErrorHandler (countXError);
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
        if (word == "wait")
        {
            idle (juce::jlimit (0, 60000, rest.getIntValue()));
            return "ok";
        }
        if (word == "shot")
            return shot (juce::File::getCurrentWorkingDirectory().getChildFile (rest));
        return "error unknown command: " + word;
    }

    ::Window getWindow() const noexcept { return window; }
    bool isOpen() const noexcept { return open; }

private:
    void followHostNotes()
    {
        for (const auto& note : plugin.takeHostNotes())
            if (note.kind == HostedVstPlugin::HostNote::sizeWindow && note.index > 0 && note.value > 0)
            {
                width = note.index;
                height = (int) note.value;
                XResizeWindow (display, window, (unsigned) width, (unsigned) height);
                XSync (display, False);
            }
    }

    void drainEvents()
    {
        while (XPending (display) > 0)
        {
            XEvent e;
            XNextEvent (display, &e);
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
                    pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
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
    ::Window window = 0;
    int width = 0, height = 0;
    bool open = false;
};

// One line from stdin, idling the editor while none has come.
bool readLine (Session& session, std::string& pending, juce::String& line)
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
        session.idle (25);
    }
}
} // namespace

int EditorSession::run (const juce::String& pluginPath)
{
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

    int status = 0;
    {
        juce::String error;
        auto plugin = HostedVstPlugin::load (pluginPath, error);
        if (plugin == nullptr)
        {
            std::cerr << "error: " << error << std::endl;
            XCloseDisplay (display);
            return 1;
        }
        XSetErrorHandler (countXError);
        Session session (display, *plugin);
        if (! session.createWindow())
        {
            std::cerr << "error: the plug-in has no editor rectangle" << std::endl;
            status = 1;
        }
        else
        {
            std::cout << "window " << (unsigned long) session.getWindow() << std::endl;
            std::string pending;
            juce::String line;
            while (readLine (session, pending, line))
            {
                if (line == "quit")
                    break;
                if (line.isNotEmpty())
                    std::cout << session.command (line) << std::endl;
            }
            if (session.isOpen())
                session.command ("close");
        }
    }
    XSync (display, False);
    XCloseDisplay (display);
    if (xErrors.load() > 0)
    {
        std::cerr << "X errors: " << xErrors.load() << std::endl;
        return status != 0 ? status : 3;
    }
    return status;
}
