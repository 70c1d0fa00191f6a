#pragma once

#include "gui/dialogs/ModalComponent.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>

namespace dialogtest
{
// An editor stand-in: dialogs are centred in its area above a status strip.
class TestDesktop : public juce::Component, public ModalComponent::Desktop
{
public:
    explicit TestDesktop (int width = 800, int height = 600, int statusHeight = 0) : statusBarHeight (statusHeight)
    {
        setSize (width, height);
        setVisible (true); // hit tests only find visible components
    }

    void getModalArea (juce::Rectangle<int>& area) override { area = getLocalBounds().withTrimmedBottom (statusBarHeight); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }

    int statusBarHeight;
};

// The same with the editor's look-and-feel, as the dialogs see it in use.
class StyledDesktop : public TestDesktop
{
public:
    explicit StyledDesktop (int width = 800, int height = 600, int statusHeight = 0) : TestDesktop (width, height, statusHeight)
    {
        setLookAndFeel (&lookAndFeel);
    }

    ~StyledDesktop() override { setLookAndFeel (nullptr); }

    DefaultLookAndFeel lookAndFeel;
};

// A mouse event at a point in the component's coordinates, delivered straight
// to its handler: the same path the framework takes once it has found the
// component under the pointer.
inline juce::MouseEvent mouseEventAt (juce::Component& c, juce::Point<int> p)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c,
                             &c, now, p.toFloat(), now, 1, false);
}

// Presses the mouse where the framework would deliver it: on the topmost
// component under the point (in root's coordinates).
inline juce::Component* pressAt (juce::Component& root, juce::Point<int> p)
{
    auto* hit = root.getComponentAt (p);
    if (hit != nullptr)
        hit->mouseDown (mouseEventAt (*hit, hit->getLocalPoint (&root, p)));
    return hit;
}

inline juce::Component* moveTo (juce::Component& root, juce::Point<int> p)
{
    auto* hit = root.getComponentAt (p);
    if (hit != nullptr)
        hit->mouseMove (mouseEventAt (*hit, hit->getLocalPoint (&root, p)));
    return hit;
}

inline juce::Image render (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }

// Rendered dialogs are written as PNG files for people to look at when
// MORVANTA_DIALOG_IMAGES names a folder; otherwise nothing is written.
inline void saveImage (const juce::Image& image, const juce::String& name)
{
    const auto folderName = juce::SystemStats::getEnvironmentVariable ("MORVANTA_DIALOG_IMAGES", {});
    if (folderName.isEmpty())
        return;
    const juce::File folder (folderName);
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}
// True when a real X server can be used. A bare virtual server has no window
// manager, so the atoms one would have made are made here: the framework
// looks them up without creating them and then hands the server atom 0.
bool prepareXServer();

// The top-level windows made on the X server from now on, as another client
// sees them: the size each had when it was first mapped, and its size now.
class MapWatch
{
public:
    MapWatch();
    ~MapWatch();
    MapWatch (const MapWatch&) = delete;
    MapWatch& operator= (const MapWatch&) = delete;

    // Takes in what the server has told so far.
    void update();

    struct Sizes
    {
        std::optional<juce::Rectangle<int>> firstMapped;
        juce::Rectangle<int> now;
    };
    Sizes of (unsigned long window) const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
    std::map<unsigned long, Sizes> windows;
};
} // namespace dialogtest
