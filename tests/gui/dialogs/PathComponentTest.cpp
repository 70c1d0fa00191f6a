/*
 * Checks a path field with its browse button, and a tick box built around such a field, without
 * opening a system dialog. A FakeChooser installed through a scoped override keeps the request and
 * its callback, and the test plays the user's reply with answer(). Button clicks arrive through
 * the message loop, so each triggerClick() is followed by pumping until a callback is pending.
 * PathLog records what listeners hear, which separates the user's changes from values set by code.
 */
#include "DialogTestSupport.h"
#include "gui/dialogs/DefaultResourceCheckBox.h"
#include "gui/dialogs/FileChooserLauncher.h"
#include "gui/widgets/InterfaceFonts.h"
#include "support/TestSupport.h"

using dialogtest::StyledDesktop;

namespace
{
// Stands in for the system's dialog: keeps the request and answers when told.
struct FakeChooser : FileChooserLauncher
{
    void launch (const Request& r, Callback callback) override
    {
        requests.push_back (r);
        pending = std::move (callback);
    }

    void answer (const juce::File& file)
    {
        // A callback that was moved from need not be empty, so pending is cleared by hand;
        // otherwise a later wait for pending != nullptr could end before a new request came.
        // Clearing before the call also keeps a request that the callback itself might launch.
        auto callback = std::move (pending);
        pending = nullptr;
        if (callback)
            callback (file);
    }

    std::vector<Request> requests;
    Callback pending;
};

// Serves both components: reported paths are kept in order, resource changes are only counted.
struct PathLog : PathComponent::Listener, DefaultResourceCheckBox::Listener
{
    void pathChanged (PathComponent* p) override { paths.add (p->getPath()); }
    void defaultResourceChanged (DefaultResourceCheckBox*) override { ++resourceChanges; }
    juce::StringArray paths;
    int resourceChanges = 0;
};

class PathComponentTest : public ::testing::Test
{
protected:
    PathComponentTest()
    {
        desktop.addAndMakeVisible (path);
        // The height of 10 does not last: the component takes over the height of its button.
        path.setBounds (10, 10, 300, 10);
        desktop.sendLookAndFeelChange(); // as the editor does once its tree is built
        path.addListener (&log);
        path.setFilePattern ("*.vkccmap");
    }

    StyledDesktop desktop { 400, 200 };
    PathComponent path;
    FakeChooser chooser;
    // Declared after chooser, so the override starts with a live chooser and ends before the
    // chooser is destroyed.
    FileChooserLauncher::ScopedOverride scope { chooser };
    PathLog log;
    testsupport::TempFolder folder;
};

TEST_F (PathComponentTest, BrowseAsksTheChooserAndTakesOnlyAReadableFile)
{
    EXPECT_EQ (path.getBrowseButton().getButtonText(), "Browse");
    EXPECT_EQ (path.getHeight(), path.getBrowseButton().getHeight()); // follows the button
    EXPECT_EQ (path.getBrowseButton().getHeight(), 28);

    const auto map = folder / "Studio.vkccmap";
    map.replaceWithText ("<map/>");
    (folder / "Sub").createDirectory();

    // The accepted file comes last: after each refused answer the path must be what it was before,
    // which is still empty.
    struct Case
    {
        juce::File answer;
        bool taken;
    };
    const Case cases[] = {
        { {}, false }, // cancelled
        { folder / "Missing.vkccmap", false }, // a name typed into the dialog that names nothing
        { folder / "Sub", false }, // a folder where a file was asked for
        { map, true },
    };
    for (const auto& c : cases)
    {
        path.getBrowseButton().triggerClick();
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return chooser.pending != nullptr; }));
        EXPECT_EQ (chooser.requests.back().pattern, "*.vkccmap");
        EXPECT_FALSE (chooser.requests.back().save);
        chooser.answer (c.answer);
        EXPECT_EQ (path.getPath(), c.taken ? map.getFullPathName() : juce::String()) << c.answer.getFullPathName();
    }
    // Four answers but one entry: the cancelled and the refused ones told the listeners nothing.
    EXPECT_EQ (log.paths, juce::StringArray (map.getFullPathName()));
    // Nothing sets a start: the dialog opens where the path shown lies.
    EXPECT_EQ (chooser.requests.front().initialFile, juce::File());
    path.getBrowseButton().triggerClick();
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return chooser.pending != nullptr; }));
    EXPECT_EQ (chooser.requests.back().initialFile, map);
    chooser.answer ({});

    // The same path in other letters is no change.
    path.setPath (map.getFullPathName().toUpperCase(), true);
    EXPECT_EQ (log.paths.size(), 1);
    // checkPath() answers with an empty string for what it refuses, here the folder.
    EXPECT_EQ (PathComponent::checkPath (folder / "Sub", true), juce::String());
    EXPECT_NE (PathComponent::checkPath (map, true), juce::String());
}

// The component dies while its request is open, yet the chooser still holds the callback. Calling
// it with a readable file must neither touch the dead component nor reach the listener.
TEST_F (PathComponentTest, AnAnswerAfterTheComponentWentIsDropped)
{
    auto doomed = std::make_unique<PathComponent>();
    doomed->addListener (&log);
    doomed->getBrowseButton().triggerClick();
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return chooser.pending != nullptr; }));
    doomed.reset();
    const auto map = folder / "Late.vkccmap";
    map.replaceWithText ("<map/>");
    chooser.answer (map);
    EXPECT_TRUE (log.paths.isEmpty());
}

TEST_F (PathComponentTest, LongPathShowsItsBeginningAndAFadedMarker)
{
    path.setSize (300, path.getHeight());
    // With false the text changes without a report, so the log has to stay empty.
    path.setPath ("/a/folder/with/a/rather/long/name/that/goes/on/and/on/Default.vkccmap", false);
    EXPECT_TRUE (path.isPathCutShort());
    EXPECT_TRUE (log.paths.isEmpty());

    // Drawn over the editor's white, so faded text reads lighter.
    const auto darkest = [this] (juce::Rectangle<int> r) {
        // Every call renders afresh, so the same lambda serves before and after disabling. The
        // area r is in the path component's coordinates, hence its position is added for pixels of
        // the desktop's picture.
        const auto image = dialogtest::render (desktop);
        float lowest = 1.0f;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                lowest = juce::jmin (lowest, image.getPixelAt (path.getX() + x, path.getY() + y).getBrightness());
        return lowest;
    };
    dialogtest::saveImage (dialogtest::render (path), "path-component");
    const auto text = path.getTextArea();
    // The marker's width splits the text area in two: the path on the left, the marker at the
    // right end.
    const int markerWidth = juce::roundToInt (InterfaceFonts::text().getStringWidthFloat (PathComponent::marker));
    const auto pathArea = text.withWidth (text.getWidth() - markerWidth);
    const auto markerArea = text.withLeft (text.getRight() - markerWidth);
    EXPECT_LT (darkest (pathArea), 0.2f); // the path in full black
    // Black at half opacity over white gives about 0.5; the limits 0.3 and 0.7 leave room for
    // smoothed glyph edges.
    EXPECT_GT (darkest (markerArea), 0.3f); // the marker at half opacity
    EXPECT_LT (darkest (markerArea), 0.7f);

    // Disabled: the button follows and the path fades too.
    path.setEnabled (false);
    EXPECT_FALSE (path.getBrowseButton().isEnabled());
    EXPECT_GT (darkest (pathArea), 0.3f);
}

TEST_F (PathComponentTest, DefaultBoxTicksWithAPathAndEnablesItsChooser)
{
    DefaultResourceCheckBox box;
    box.getCheckBox().setText ("Default map");
    desktop.addAndMakeVisible (box);
    desktop.sendLookAndFeelChange();
    box.setBounds (0, 100, 350, 10);
    box.addListener (&log);

    box.setPath ("/maps/Studio.vkccmap");
    EXPECT_TRUE (box.getCheckBox().isTicked());
    EXPECT_TRUE (box.getPathComponent().isEnabled());
    // An empty path takes the tick away and disables the path part.
    box.setPath ("");
    EXPECT_FALSE (box.getCheckBox().isTicked());
    EXPECT_FALSE (box.getPathComponent().isEnabled());
    EXPECT_EQ (box.getPathComponent().getPath(), "");
    EXPECT_EQ (log.resourceChanges, 0); // the owner's settings tell nobody

    // Unticking by the user keeps the path text but disables it.
    box.setPath ("/maps/Studio.vkccmap");
    // Calling the handler directly toggles the box as a click does, and unlike setPath() this is
    // reported.
    box.getCheckBox().mouseUp (dialogtest::mouseEventAt (box.getCheckBox(), { 2, 2 }));
    EXPECT_FALSE (box.getCheckBox().isTicked());
    EXPECT_FALSE (box.getPathComponent().isEnabled());
    EXPECT_EQ (box.getPathComponent().getPath(), "/maps/Studio.vkccmap");
    EXPECT_EQ (log.resourceChanges, 1);

    // A file chosen through the chooser reaches the box's listeners.
    box.getCheckBox().mouseUp (dialogtest::mouseEventAt (box.getCheckBox(), { 2, 2 }));
    const auto map = folder / "Chosen.vkccmap";
    map.replaceWithText ("<map/>");
    box.getPathComponent().getBrowseButton().triggerClick();
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return chooser.pending != nullptr; }));
    chooser.answer (map);
    // Unticking, ticking again and the chosen file make three reports.
    EXPECT_EQ (log.resourceChanges, 3);

    // Laid out side by side, as high as the taller of the two.
    auto& check = box.getCheckBox();
    auto& chooserPart = box.getPathComponent();
    EXPECT_EQ (box.getHeight(), juce::jmax (check.getHeight(), chooserPart.getHeight()));
    EXPECT_EQ (check.getPosition(), juce::Point<int> (0, (box.getHeight() - check.getHeight()) / 2));
    // The path part gets what the check box and a gap of 5 leave of the 350: a check box 100 wide
    // would leave 245.
    EXPECT_EQ (chooserPart.getBounds(),
               juce::Rectangle<int> (check.getWidth() + 5, (box.getHeight() - chooserPart.getHeight()) / 2,
                                     350 - check.getWidth() - 5, chooserPart.getHeight()));
}
} // namespace
