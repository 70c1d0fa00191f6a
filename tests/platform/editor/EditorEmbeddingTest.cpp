// The plug-in's editor inside a host's X11 window, driven through the
// module's entry point. Runs under a virtual X server (xvfb-run).
#include "tools/vsthost/HostedVstPlugin.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
// Xlib last: its macros (None, Bool, Status) clash with the headers above.
#include <X11/Xlib.h>

namespace
{
// Like any X11 host: thread support on before the first Xlib call (the
// plug-in uses the display from its own thread), and errors handled rather
// than fatal (the framework asks for window-manager properties that a bare
// virtual server does not have).
int ignoreXError (::Display*, XErrorEvent*) { return 0; }

::Display* openHostDisplay()
{
    static const bool threadsOn = XInitThreads() != 0;
    if (! threadsOn)
        return nullptr;
    XSetErrorHandler (ignoreXError);
    return XOpenDisplay (nullptr);
}

// Children of a window as the X server sees them, with their size.
struct Child
{
    ::Window window;
    unsigned int width, height;
    bool mapped;
};

std::vector<Child> childrenOf (::Display* display, ::Window parent)
{
    XSync (display, False);
    ::Window root = 0, parentOut = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<Child> result;
    if (XQueryTree (display, parent, &root, &parentOut, &children, &count) == 0)
        return result;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes a {};
        XGetWindowAttributes (display, children[i], &a);
        result.push_back ({ children[i], (unsigned int) a.width, (unsigned int) a.height, a.map_state == IsViewable });
    }
    if (children != nullptr)
        XFree (children);
    return result;
}

class EditorEmbedding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = openHostDisplay();
        ASSERT_NE (display, nullptr) << "no X display: run under xvfb-run";
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 640, 480, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);
        juce::String error;
        plugin = HostedVstPlugin::load (MORVANTA_FIXTURE_PLUGIN, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    void TearDown() override
    {
        plugin.reset();
        if (display != nullptr)
        {
            XDestroyWindow (display, parent);
            XCloseDisplay (display);
        }
    }

    bool waitForChild (bool wanted)
    {
        return testsupport::pumpUntil (
            [&] {
                auto c = childrenOf (display, parent);
                return wanted ? (! c.empty() && c[0].mapped) : c.empty();
            },
            5000);
    }

    ::Display* display = nullptr;
    ::Window parent = 0;
    std::unique_ptr<HostedVstPlugin> plugin;
};
} // namespace

TEST_F (EditorEmbedding, OpensInsideTheHostWindowClosesAndReopens)
{
    vst::EditorRect* rect = nullptr;
    ASSERT_EQ (plugin->dispatch (vst::opEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE (rect, nullptr);
    EXPECT_EQ (rect->right - rect->left, 320);
    EXPECT_EQ (rect->bottom - rect->top, 200);

    for (int round = 0; round < 2; ++round)
    {
        ASSERT_EQ (plugin->dispatch (vst::opEditOpen, 0, 0, (void*) parent), 1);
        ASSERT_TRUE (waitForChild (true)) << "round " << round;
        const auto children = childrenOf (display, parent);
        ASSERT_EQ (children.size(), 1u);
        EXPECT_EQ (children[0].width, 320u);
        EXPECT_EQ (children[0].height, 200u);

        // Idle calls are harmless, and nothing depends on them.
        for (int i = 0; i < 5; ++i)
            plugin->dispatch (vst::opEditIdle);

        EXPECT_EQ (plugin->dispatch (vst::opEditClose), 1);
        EXPECT_TRUE (waitForChild (false)) << "round " << round;
    }
    EXPECT_EQ (plugin->dispatch (vst::opEditClose), 0); // nothing open any more
}

TEST_F (EditorEmbedding, ClosingThePluginWithTheEditorOpenIsClean)
{
    ASSERT_EQ (plugin->dispatch (vst::opEditOpen, 0, 0, (void*) parent), 1);
    ASSERT_TRUE (waitForChild (true));
    // The editor is still open when the host closes the plug-in.
    plugin.reset();
    EXPECT_TRUE (waitForChild (false));
}

#ifdef MORVANTA_PLUGIN
// The synthesizer's editor, built as the build's type builds it: in a build
// with the framework's assertions its making, painting and deleting, by the
// host and with the plug-in, must print none (every test fails on one).
TEST_F (EditorEmbedding, TheSynthEditorOpensPaintsAndClosesTwiceThenGoesWithThePlugIn)
{
    juce::String error;
    plugin = HostedVstPlugin::load (MORVANTA_PLUGIN, error);
    ASSERT_NE (plugin, nullptr) << error;
    vst::EditorRect* rect = nullptr;
    ASSERT_EQ (plugin->dispatch (vst::opEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE (rect, nullptr);
    const auto width = (unsigned int) (rect->right - rect->left);
    const auto height = (unsigned int) (rect->bottom - rect->top);

    // Closed by the host twice, then closed with the plug-in.
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_EQ (plugin->dispatch (vst::opEditOpen, 0, 0, (void*) parent), 1);
        ASSERT_TRUE (waitForChild (true)) << "round " << round;
        const auto children = childrenOf (display, parent);
        ASSERT_EQ (children.size(), 1u);
        EXPECT_EQ (children[0].width, width);
        EXPECT_EQ (children[0].height, height);
        // A few of the editor's refreshes, each painting the window.
        testsupport::pumpMessages (300);
        if (round < 2)
            EXPECT_EQ (plugin->dispatch (vst::opEditClose), 1);
        else
            plugin.reset();
        EXPECT_TRUE (waitForChild (false)) << "round " << round;
    }
}
#endif
