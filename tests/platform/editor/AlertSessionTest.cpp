// Alerts that quote what a user typed, or where a file lies, in the
// synthesizer's editor through the host tool, under openbox and with no
// window manager: names too long or refused, typed into the save-as window
// and the preset browser's rename field as a user types them, and a preset
// that could not be saved in a deep folder. Each alert lies inside the
// editor's window, its last button answers a click, and Save then asks for
// a name again. The preset browser's list keeps its rows with the keyboard hidden.
#include "HostSession.h"
#include "Openbox.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include <cstring>
// Xlib last: its macros (None, Bool, Status) clash with the headers above.
#include <X11/Xlib.h>

namespace
{
using testsupport::installed;
using testsupport::Openbox;

// This test's own X requests may ask about windows that are going.
int ignoreXError (::Display*, XErrorEvent*) { return 0; }

const juce::Point<int> saveButton { 395, 396 }, browseButton { 377, 396 };
// The first row of the preset browser's folder list (the folder "Mine"),
// with the editor's keyboard shown; its window stands 11 pixels higher in
// the editor without it, which is 217 pixels lower.
const juce::Point<int> mineRow { 77, 113 };
constexpr int rowRiseWithoutKeyboard = 11;

// How the editor is shown: under openbox or with no window manager, with its
// keyboard or without.
struct Setting
{
    const char* name;
    bool windowManager;
    bool keyboard;
};

// A name of that many characters, as a user pastes one.
juce::String nameOf (int length) { return juce::String::repeatedString ("Brightpad", length / 9 + 1).substring (0, length); }

// An alert dims the editor under it (black at a third): no channel of a
// dimmed pixel is above 171, and the alert's face is lighter than that.
bool isDimmedFrom (juce::Colour now, juce::Colour before)
{
    const auto near = [] (int a, int b) { return std::abs (a - b) <= 3; };
    return near (now.getRed(), before.getRed() * 171 / 255) && near (now.getGreen(), before.getGreen() * 171 / 255)
           && near (now.getBlue(), before.getBlue() * 171 / 255);
}

// The height of the folder list's box, as the picture shows it: the run of
// its face's colour up and down from a point of its first row right of the name.
int listBoxHeight (const juce::Image& image, juce::Point<int> inFirstRow)
{
    const auto face = image.getPixelAt (inFirstRow.x, inFirstRow.y);
    const auto onFace = [&] (int y) {
        return juce::isPositiveAndBelow (y, image.getHeight()) && image.getPixelAt (inFirstRow.x, y) == face;
    };
    int top = inFirstRow.y, bottom = inFirstRow.y;
    while (onFace (top - 1))
        --top;
    while (onFace (bottom + 1))
        ++bottom;
    return bottom - top + 1;
}

// A corner of the editor that no window of it covers, with its keyboard or without.
const juce::Rectangle<int> corner (2, 2, 24, 12);

bool cornerIs (const juce::Image& now, const juce::Image& before, bool dimmed)
{
    if (! now.isValid() || ! before.isValid())
        return false;
    for (int y = corner.getY(); y < corner.getBottom(); ++y)
        for (int x = corner.getX(); x < corner.getRight(); ++x)
        {
            const auto n = now.getPixelAt (x, y), b = before.getPixelAt (x, y);
            if (dimmed ? ! isDimmedFrom (n, b) : n != b)
                return false;
        }
    return true;
}

bool samePicture (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), (size_t) (a.getWidth() * pa.pixelStride)) != 0)
            return false;
    return true;
}

// Where the alert's face is: the pixels too light to be the dimmed editor.
juce::Rectangle<int> alertFace (const juce::Image& image)
{
    juce::Rectangle<int> face;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (juce::jmax (c.getRed(), c.getGreen(), c.getBlue()) > 185)
                face = face.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : face.getUnion ({ x, y, 1, 1 });
        }
    return face;
}
} // namespace

// The host tool with the editor open, under openbox or with no window
// manager, with its keyboard or without.
class AlertsInTheEditorWindow : public ::testing::TestWithParam<Setting>
{
protected:
    void SetUp() override
    {
        if (! installed ("xdotool") || (GetParam().windowManager && ! installed ("openbox")))
            GTEST_SKIP() << "xdotool or openbox is not installed (scripts/install-deps.sh)";
        XSetErrorHandler (ignoreXError);
        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr);
        if (GetParam().windowManager)
        {
            ASSERT_TRUE (openbox.start (display)) << "openbox did not start";
        }
        // A preset folder that is not empty keeps the first-start window closed.
        ASSERT_TRUE (presetFolder().getChildFile ("Mine").createDirectory());
        // The user's settings show the keyboard or hide it.
        ASSERT_TRUE (presetFolder()
                         .getSiblingFile ("Morvanta.ini")
                         .replaceWithText ("<Settings application=\"Morvanta\"><Editor><Keyboard visible=\""
                                           + juce::String (GetParam().keyboard ? "yes" : "no") + "\"/></Editor></Settings>"));
        ASSERT_TRUE (host.start ({ MORVANTA_HOST_TOOL, "editors", "1", MORVANTA_PLUGIN }));
        const auto line = host.readLine();
        ASSERT_TRUE (line.startsWith ("window ")) << line;
        window = line.fromFirstOccurrenceOf (" ", false, false);
        ASSERT_TRUE (idleUntil ([&] { return xdotoolOutput ("search --onlyvisible --name .").contains (window); }))
            << "the host's window never showed";
        ASSERT_EQ (host.send ("open"), "ok");
        ASSERT_EQ (host.send ("wait 300"), "ok");
        ASSERT_EQ (host.send ("rect"), GetParam().keyboard ? "ok 1087 691" : "ok 1087 474");
        editorArea = { 1087, GetParam().keyboard ? 691 : 474 };
    }

    void TearDown() override
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    template <typename Condition>
    bool idleUntil (Condition&& holds)
    {
        return hostIdlesUntil (host, std::forward<Condition> (holds));
    }

    juce::Image shot()
    {
        const auto file = testsupport::testHome().getChildFile ("alert-session.png");
        return host.send ("shot " + file.getFullPathName()).startsWith ("ok") ? juce::ImageFileFormat::loadFrom (file)
                                                                              : juce::Image();
    }

    // The editor's picture once it has settled: a busy machine paints it late.
    juce::Image settledShot()
    {
        auto last = shot();
        idleUntil ([&] {
            auto next = shot();
            const bool same = samePicture (next, last);
            last = next;
            return same;
        });
        return last;
    }

    bool click (juce::Point<int> at, int clicks = 1)
    {
        return xdotool ("mousemove --window " + window + " " + juce::String (at.x) + " " + juce::String (at.y)
                        + " click --repeat " + juce::String (clicks) + " --delay 120 1");
    }

    // The save-as window once it shows and holds the keyboard; empty if it did not.
    juce::String chooserWithTheFocus()
    {
        juce::String chooser;
        if (idleUntil ([&] { return (chooser = windowNamed (chooserName)).isNotEmpty(); })
            && idleUntil ([&] { return xdotoolOutput ("getwindowfocus") == chooser; }))
            return chooser;
        return {};
    }

    // The alert that what was just typed brought up, over the editor as it
    // was before: it lies inside the editor's window with room to spare, and a
    // click on its last button (OK, or Cancel) answers it.
    void expectAlertInsideAndAnswered (const juce::Image& before, const juce::String& what)
    {
        juce::Image now;
        ASSERT_TRUE (idleUntil ([&] {
            now = shot();
            return cornerIs (now, before, true) && ! alertFace (now).isEmpty();
        })) << what
            << ": no alert showed";
        now = settledShot(); // laid out and painted whole
        const auto face = alertFace (now);
        // The editor's own size: the host's window may stay taller than an
        // editor without its keyboard.
        const auto inside = editorArea.reduced (4);
        EXPECT_TRUE (inside.contains (face))
            << what << ": the alert " << face.toString() << " reaches past the editor " << editorArea.toString();
        // The buttons stand right-aligned at the foot of the face, 28 pixels high.
        ASSERT_TRUE (click (face.getBottomRight() - juce::Point<int> (24, 20))) << what;
        EXPECT_TRUE (idleUntil ([&] { return cornerIs (shot(), before, false); }))
            << what << ": a click on its button did not answer it";
    }

    // Save asks for a name again, in a window of its own; Escape takes it back.
    void expectSaveAsksForANameAgain (const juce::String& what)
    {
        ASSERT_TRUE (click (saveButton)) << what;
        const auto chooser = chooserWithTheFocus();
        ASSERT_TRUE (chooser.isNotEmpty()) << what << ": Save opened no save-as window";
        ASSERT_TRUE (xdotool ("key Escape"));
        EXPECT_TRUE (idleUntil ([&] { return windowNamed (chooserName).isEmpty(); })) << what << ": the save-as window stayed";
    }

    ::Display* display = nullptr;
    juce::Rectangle<int> editorArea;
    Openbox openbox;
    HostSession host;
    juce::String window;
};

TEST_P (AlertsInTheEditorWindow, LongNamesTypedForSavingAndRenamingAreRefusedInsideTheEditor)
{
    const auto entries = [] { return presetFolder().findChildFiles (juce::File::findFilesAndDirectories, true).size(); };
    const auto entriesBefore = entries();
    // A blank at the end, which the naming rule refuses too, and names longer than it takes.
    const juce::String names[] = { nameOf (119) + " ", nameOf (201), nameOf (300) };
    for (const auto& name : names)
    {
        const auto what = "save as, " + juce::String (name.length()) + " characters";
        const auto before = settledShot();
        ASSERT_TRUE (click (saveButton)) << what;
        const auto chooser = chooserWithTheFocus();
        ASSERT_TRUE (chooser.isNotEmpty()) << what << ": no save-as window took the keyboard";
        ASSERT_TRUE (xdotool ("type --delay 4 '" + name + "'") && xdotool ("key Return")) << what;
        ASSERT_TRUE (idleUntil ([&] { return windowNamed (chooserName).isEmpty(); })) << what;
        expectAlertInsideAndAnswered (before, what);
        expectSaveAsksForANameAgain (what);
    }

    // A preset that cannot be saved where it was asked to go: a folder path
    // typed into the name field, deeper than any that exists.
    juce::String deep ("Mine");
    while (deep.length() < 400)
        deep << "/" << nameOf (45);
    const auto before = settledShot();
    ASSERT_TRUE (click (saveButton));
    ASSERT_TRUE (chooserWithTheFocus().isNotEmpty()) << "no save-as window took the keyboard";
    // Return opens the folder the path names and keeps the name; the second one saves.
    ASSERT_TRUE (xdotool ("type --delay 4 '" + deep + "/Pad'") && xdotool ("key Return") && xdotool ("key Return"));
    ASSERT_TRUE (idleUntil ([&] { return windowNamed (chooserName).isEmpty(); }));
    expectAlertInsideAndAnswered (before,
                                  "a path of " + juce::String (presetFolder().getFullPathName().length() + deep.length()));
    expectSaveAsksForANameAgain ("after the path");

    // The browser's rename of the folder "Mine": its first row.
    ASSERT_TRUE (click (browseButton));
    juce::Image browsing;
    ASSERT_TRUE (idleUntil ([&] { return cornerIs (browsing = shot(), before, true); })) << "the browser did not show";
    browsing = settledShot();
    // The browser keeps the window's height above the layers keyboard and the
    // padlocks: its list has room for 8 rows of 20 pixels without the editor's keyboard, 18 with it.
    const auto firstRow = mineRow.translated (0, GetParam().keyboard ? 0 : -rowRiseWithoutKeyboard);
    const int listHeight = listBoxHeight (browsing, firstRow.translated (110, 0));
    EXPECT_GE (listHeight, (GetParam().keyboard ? 18 : 8) * 20) << "the browser's list in the window as shown";
    for (const auto& name : names)
    {
        const auto what = "rename, " + juce::String (name.length()) + " characters";
        ASSERT_TRUE (click (firstRow, 2)) << what;
        // The field lifted out of the editor while it is edited, as a window of ours.
        ASSERT_TRUE (idleUntil ([&] { return host.send ("windows") != "ok"; })) << what << ": no rename started";
        ASSERT_TRUE (xdotool ("type --delay 4 '" + name + "'") && xdotool ("key Return")) << what;
        expectAlertInsideAndAnswered (browsing, what);
    }
    EXPECT_EQ (entries(), entriesBefore) << "a refused name made a file or folder";
    EXPECT_TRUE (presetFolder().getChildFile ("Mine").isDirectory());
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

// In the save-as window, New Folder makes a folder under the name as typed,
// blanks at its ends included, which the file system takes.
TEST_P (AlertsInTheEditorWindow, NewFolderKeepsTheBlanksTypedAtTheEndsOfItsName)
{
    ASSERT_TRUE (click (saveButton));
    const auto chooser = chooserWithTheFocus();
    ASSERT_TRUE (chooser.isNotEmpty()) << "no save-as window took the keyboard";
    for (const juce::String name : { " lead", "trail " })
    {
        // The question covers the window's folder list as it shows.
        ASSERT_TRUE (xdotool ("mousemove --window " + chooser + " 60 476 click 1")) << name;
        ASSERT_EQ (host.send ("wait 500"), "ok");
        ASSERT_TRUE (xdotool ("type --delay 20 '" + name + "'") && xdotool ("key Return")) << name;
        EXPECT_TRUE (idleUntil ([&] { return presetFolder().getChildFile (name).isDirectory(); }))
            << "[" << name << "] was not made as typed";
    }
    EXPECT_FALSE (presetFolder().getChildFile ("lead").exists());
    EXPECT_FALSE (presetFolder().getChildFile ("trail").exists());
    ASSERT_TRUE (xdotool ("key Escape"));
    EXPECT_TRUE (idleUntil ([&] { return windowNamed (chooserName).isEmpty(); })) << "the save-as window stayed";
    EXPECT_EQ (host.finish(), 0) << "the host ended on an X error (see its stderr)";
}

INSTANTIATE_TEST_SUITE_P (EditorShown, AlertsInTheEditorWindow,
                          ::testing::Values (Setting { "UnderOpenbox", true, true },
                                             Setting { "WithoutAWindowManager", false, true },
                                             Setting { "UnderOpenboxWithoutItsKeyboard", true, false }),
                          [] (const ::testing::TestParamInfo<Setting>& setting) { return setting.param.name; });
