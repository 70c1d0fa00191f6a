#pragma once

#include <juce_core/juce_core.h>

// morvanta-host editor <plugin.so>: the plug-in's editor in a top-level X11
// window of ours, as a Linux host shows it (get rect, open with our window,
// idle every 25 ms, close). Commands come one a line on stdin, and each is
// answered with one line on stdout beginning "ok" or "error". Our standard
// output carries these lines alone: what anything else in the process (the
// plug-in) writes there is caught and reported before the next answer as a
// line "error stray output: " with the bytes quoted (\xNN for others than
// printable ASCII), and again before the session ends.
//   rect                 the editor's rectangle: "ok W H"
//   open | close         the editor open and close opcodes
//   hide | show          our window withdrawn (as a host's close hides its
//                        plug-in window without closing the editor) or mapped
//                        again: "ok" once it is so
//   wait MS              idle for MS milliseconds
//   shot FILE            our window's pixels into a PNG file
//   edits                begin/end edit and automation calls since the last asking
//   focus                who holds the X keyboard focus (host, editor, pointer, ...)
//   keys                 the keys our window heard since the last asking ("ok space Return")
//   toplevels            mapped top-level windows other than ours
//   bells                how often the display's bell rang since the last asking: "ok N"
//   windows              the plug-in's windows outside ours that still exist,
//                        mapped or not ("ok" alone for none): once a window of
//                        the framework's is gone, it has finished with it (a
//                        file chooser's modal state, its answer, the chooser)
//   state FILE | load FILE   the state chunk's XML out of or into the plug-in
//   audio on [RATE [BLOCK]] | audio off   silence rendered in real time on an
//                        audio thread of ours ("host audio"), default 48000 256
//   audio blocks         how many blocks that thread has rendered: "ok N"
//   lost                 the broken X connections the I/O error handler heard
//                        of: "ok host other" (our own; another, the plug-in's)
//   hold                 the plug-in's next edit call (begin, automate, end)
//                        waits, before it answers, until the X server has hung
//                        up our own connection (a minute at most), as a host's
//                        callback that waits on its own work while the server goes
//   use N                the commands after it go to instance N (from 0)
//   group                a main window of ours, and every instance's window put
//                        in its window group (WM_HINTS), none transient for
//                        another, as a toolkit's application shows a plug-in
//                        beside its main window: "ok ID"
//   exit N               the process ends at once with std::exit (N) on this
//                        thread, the editors open, as a host's exit() does
//   quit (or the end of input)
// The first line out is "window ID" (decimal X window id), one for each
// instance with "editors N" (several instances in one host process). Like a toolkit's
// handler in a real host, the X error handler (one per process, so it hears
// the plug-in's connection too) takes any X protocol error as fatal: it
// writes it to stderr and ends the process with status 3, so a session that
// passes made none. A plug-in that replaces the handler is reported the same
// way at the end (status 3). What the X server's end does depends on the I/O
// error handling chosen (--io-error):
//   return   (the default) the I/O error handler writes "X connection lost"
//            to stderr and returns, our display's exit handler ends nothing,
//            and the session goes on rendering and answering (hide and show
//            then answer an error);
//   xlib     the X library's own handlers are kept, whose first call ends the
//            process with status 1; we look at our socket before each X call
//            of ours, and one whose server hung up is left alone, as a host
//            that draws nothing with the X library never meets its end: the
//            session goes on as above, so whoever else in the process meets
//            the end of a connection in the X library ends it;
//   exit:N   the handler ends the process with std::exit, as a toolkit's
//            does: status N for our own connection, N + 1 for another (the
//            plug-in's), so a test sees whose it heard.
namespace EditorSession
{
enum class IoErrorHandling
{
    returns,
    xlibDefault,
    exits
};

struct IoErrors
{
    IoErrorHandling handling = IoErrorHandling::returns;
    int exitStatus = 1;
};

int run (const juce::String& pluginPath, int instances = 1, IoErrors ioErrors = {});
} // namespace EditorSession
