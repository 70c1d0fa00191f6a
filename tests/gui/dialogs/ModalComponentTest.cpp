/*
 * Checks how a modal dialog covers its desktop, where it is placed, and how a framed window turns
 * its size into a content area and back. Showing a dialog looks up the parents for a desktop, puts
 * a covering window on it and moves the dialog into that cover, so the dialog must have been added
 * beneath a desktop first. Hiding leaves the cover in place but invisible, while moving or
 * destroying the dialog takes it out. Tests read bounds, hit-test points and sample rendered
 * pixels to see which layer is on top.
 */
#include "DialogTestSupport.h"
#include "gui/dialogs/WindowComponent.h"
#include "support/TestSupport.h"

using dialogtest::TestDesktop;

namespace
{
// The smallest dialog that can be shown: a fixed starting size, an opaque fill and a dimming
// choice made at construction.
class Dialog : public ModalComponent
{
public:
    explicit Dialog (bool dim = false) : dimmed (dim) { setSize (200, 100); }
    bool isBackgroundDimmed() override { return dimmed; }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::blue); }
    bool dimmed;
};

// A dialog larger than its editor's modal area, as shown or when the editor
// shrinks under it, is cut to the area and lies inside it.
TEST (ModalComponent, DialogLargerThanTheModalAreaIsCutToIt)
{
    // The last argument takes 16 pixels off the bottom of the modal area, which is 691 - 16 = 675
    // high here.
    TestDesktop desktop (800, 691, 16);
    Dialog dialog;
    desktop.addChildComponent (dialog);
    dialog.setSize (900, 600);
    dialog.show();
    // The width is cut from 900 to 800; the height fits, so y is 337 - 300 = 37.
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (0, 37, 800, 600));
    desktop.setSize (800, 474);
    // The area is now 474 - 16 = 458 high, less than the dialog's 600, so the height is cut and y
    // becomes 0.
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (0, 0, 800, 458));
    dialog.setSize (300, 700);
    // A size set while shown is cut as well: 700 becomes 458, and the width of 300 is centred at
    // 400 - 150 = 250.
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (250, 0, 300, 458));
}

// Looks at direct children only, which is where show() puts a cover.
int countCoveringWindows (juce::Component& desktop)
{
    int n = 0;
    for (auto* child : desktop.getChildren())
        n += dynamic_cast<ModalComponent::CoveringWindow*> (child) != nullptr ? 1 : 0;
    return n;
}

TEST (ModalComponent, ShowCoversTheDesktopAndCentresInTheModalArea)
{
    TestDesktop desktop (800, 600, 16);
    juce::TextButton editorButton ("under");
    desktop.addAndMakeVisible (editorButton);
    editorButton.setBounds (0, 0, 100, 30);

    Dialog dialog;
    desktop.addChildComponent (dialog);
    dialog.setSize (201, 101);
    dialog.show();

    auto& cover = dialog.getCoveringWindow();
    // The dialog is now a child of its cover, no longer of the desktop it was added to.
    EXPECT_EQ (dialog.getParentComponent(), &cover);
    EXPECT_EQ (cover.getParentComponent(), &desktop);
    EXPECT_TRUE (cover.isVisible());
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (cover.getBounds(), desktop.getLocalBounds());
    // Half the area less half the size, each truncated: 400 - 100, 292 - 50.
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (300, 242, 201, 101));

    // A press outside the dialog lands on the cover, never on the editor's button.
    EXPECT_EQ (desktop.getComponentAt (juce::Point<int> (10, 10)), &cover);
    EXPECT_EQ (desktop.getComponentAt (juce::Point<int> (350, 300)), &dialog);

    // Showing again keeps one cover and leaves the dialog where it is.
    dialog.setTopLeftPosition (10, 20);
    dialog.show();
    EXPECT_EQ (countCoveringWindows (desktop), 1);
    EXPECT_EQ (dialog.getPosition(), juce::Point<int> (10, 20));

    // A size change while shown re-centres; the Desktop growing re-covers it.
    dialog.setSize (100, 50);
    // 400 - 50 and 292 - 25. After the desktop grows it is 500 - 50 and 342 - 25, from a modal
    // area of 1000 by 684.
    EXPECT_EQ (dialog.getPosition(), juce::Point<int> (350, 267));
    desktop.setSize (1000, 700);
    EXPECT_EQ (cover.getBounds(), desktop.getLocalBounds());
    EXPECT_EQ (dialog.getPosition(), juce::Point<int> (450, 317));

    // Hiding keeps both alive: the cover goes behind everything, invisible.
    dialog.hide();
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_FALSE (cover.isVisible());
    // Index 0 is the back of the z-order.
    EXPECT_EQ (desktop.getIndexOfChildComponent (&cover), 0);
    EXPECT_EQ (desktop.getComponentAt (juce::Point<int> (10, 10)), &editorButton);
}

TEST (ModalComponent, DimmingStacksAndHidingTheUpperDialogFreesTheLower)
{
    TestDesktop desktop (400, 300);
    Dialog lower (true), upper (true), plain (false);
    // All three are added before any is shown, as show() finds the desktop through the parent.
    for (auto* d : { &lower, &upper, &plain })
        desktop.addChildComponent (d);
    upper.setSize (50, 40);

    // The pixel at (2, 2) lies outside all the dialogs, so its colour comes from the white desktop
    // and the dimming covers alone.
    const auto corner = [&desktop] { return dialogtest::render (desktop).getPixelAt (2, 2); };
    EXPECT_EQ (corner(), juce::Colours::white);

    lower.show();
    const auto once = corner();
    // White under black at alpha 84: 255 - 84 = 171.
    EXPECT_NEAR (once.getRed(), 171, 1);

    upper.show();
    // The second cover darkens what the first one left: 171 * 171 / 255 is about 114.
    EXPECT_NEAR (corner().getRed(), 171 * 171 / 255, 1);
    // The point is inside the lower dialog, which spans x 100 to 300, but outside the upper one,
    // 50 wide and centred. The upper cover must catch it, so the lower dialog cannot be reached.
    EXPECT_EQ (desktop.getComponentAt (juce::Point<int> (110, 160)), &upper.getCoveringWindow());

    // A dialog that does not dim draws nothing over the editor.
    plain.show();
    EXPECT_NEAR (corner().getRed(), 171 * 171 / 255, 1);
    plain.hide();

    upper.hide();
    EXPECT_EQ (corner(), once);
    // The same point reaches the lower dialog again once the upper cover is gone.
    EXPECT_EQ (desktop.getComponentAt (juce::Point<int> (110, 160)), &lower);

    lower.hide();
    EXPECT_EQ (corner(), juce::Colours::white);
}

TEST (ModalComponent, WithoutDesktopTheDialogIsShownInPlace)
{
    juce::Component owner;
    owner.setSize (300, 300);
    Dialog dialog;
    owner.addChildComponent (dialog);
    dialog.setTopLeftPosition (5, 6);
    dialog.show();
    EXPECT_EQ (dialog.getParentComponent(), &owner);
    EXPECT_TRUE (dialog.isVisible());
    // Without a desktop there is no modal area to centre in, so the owner's position stands.
    EXPECT_EQ (dialog.getPosition(), juce::Point<int> (5, 6));
    // The cover exists even so and can be asked for; it just has no parent.
    EXPECT_EQ (dialog.getCoveringWindow().getParentComponent(), nullptr);
}

TEST (ModalComponent, NoCoverOutlivesTheDialogOrItsMove)
{
    TestDesktop desktop;
    juce::Component elsewhere;
    desktop.addAndMakeVisible (elsewhere);
    elsewhere.setBounds (0, 0, 50, 50);

    auto dialog = std::make_unique<Dialog> (true);
    desktop.addChildComponent (dialog.get());
    dialog->show();
    ASSERT_EQ (countCoveringWindows (desktop), 1);

    // An owner taking the shown dialog elsewhere takes the cover out too.
    elsewhere.addChildComponent (dialog.get());
    EXPECT_EQ (countCoveringWindows (desktop), 0);

    // The dialog now starts from inside the other component; the search upwards still ends at the
    // same desktop.
    dialog->show();
    EXPECT_EQ (countCoveringWindows (desktop), 1);
    // The dialog is destroyed while shown and must take its cover along, or the cover would go on
    // catching presses meant for the component below.
    dialog.reset();
    EXPECT_EQ (countCoveringWindows (desktop), 0);
    EXPECT_EQ (desktop.getComponentAt (juce::Point<int> (10, 10)), &elsewhere);
}

TEST (ModalComponent, ShowAtPlacesAtAPointOfAnotherComponent)
{
    TestDesktop desktop;
    juce::Component anchor;
    desktop.addAndMakeVisible (anchor);
    anchor.setBounds (100, 50, 10, 10);

    Dialog dialog;
    desktop.addChildComponent (dialog);
    // The point is relative to the anchor: (100, 50) + (5, 7) = (105, 57).
    dialog.showAt (1, { 5, 7 }, &anchor);
    EXPECT_EQ (dialog.getPosition(), juce::Point<int> (105, 57));
    dialog.setSize (20, 20); // mode 1 keeps the point
    EXPECT_EQ (dialog.getPosition(), juce::Point<int> (105, 57));
}

TEST (ModalComponent, FindDesktopWalksUpFromTheStart)
{
    TestDesktop desktop;
    juce::Component middle, leaf;
    desktop.addAndMakeVisible (middle);
    middle.addAndMakeVisible (leaf);
    EXPECT_EQ (ModalComponent::findDesktop (&leaf), &desktop);
    // The start itself counts, so a desktop finds itself.
    EXPECT_EQ (ModalComponent::findDesktop (&desktop), &desktop);
    EXPECT_EQ (ModalComponent::findDesktop (nullptr), nullptr);
    juce::Component alone;
    EXPECT_EQ (ModalComponent::findDesktop (&alone), nullptr);
}

//==============================================================================
TEST (WindowComponent, ContentAreaAndSizeFollowTheFrame)
{
    WindowComponent window;
    struct Case
    {
        int w, h;
        bool titleBar;
        juce::Rectangle<int> content;
    };
    // The border is 8 on each side and the title strip 33, so content starts at y 41 and loses 16
    // in width and 49 in height: 800 by 600 leaves 784 by 551. In the last case 30 - 16 leaves the
    // strip 14, which puts y at 22, and the negative width becomes 0.
    const Case cases[] = {
        { 800, 600, true, { 8, 41, 784, 551 } },
        { 250, 120, true, { 8, 41, 234, 71 } },
        { 800, 600, false, { 8, 8, 784, 584 } },
        { 10, 30, true, { 8, 22, 0, 0 } }, // the title strip takes what is left
    };
    for (const auto& c : cases)
    {
        window.setTitleBarVisible (c.titleBar);
        window.setSize (c.w, c.h);
        juce::Rectangle<int> content;
        window.getContentBounds (content);
        EXPECT_EQ (content, c.content) << c.w << " x " << c.h << " title bar " << c.titleBar;
    }

    struct SizeCase
    {
        int w, h;
        bool titleBar;
        int expectedW, expectedH;
    };
    // The reverse sum, with a smallest window of 250 by 120: 100 + 49 = 149 stands, while 100 + 16
    // = 116 without a title bar is raised to 120.
    const SizeCase sizes[] = {
        { 400, 100, true, 416, 149 },
        { 0, 0, true, 250, 120 },
        { 400, 100, false, 416, 120 },
        { 600, 300, false, 616, 316 },
    };
    for (const auto& c : sizes)
    {
        window.setTitleBarVisible (c.titleBar);
        window.setTopLeftPosition (3, 4);
        window.setContentSize (c.w, c.h);
        // The top left corner stays where it was; only the size changes.
        EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (3, 4, c.expectedW, c.expectedH)) << c.w << " x " << c.h;
    }
}

TEST (WindowComponent, CloseButtonHidesAndShowingRestores)
{
    TestDesktop desktop;
    WindowComponent window;
    desktop.addChildComponent (window);
    window.setSize (300, 200);
    window.setTitle ("Options");
    window.show();
    const auto shownAt = window.getBounds();
    EXPECT_EQ (window.getCloseButton().getName(), "CloseButton");
    EXPECT_TRUE (window.getCloseButton().isVisible());

    window.getCloseButton().triggerClick();
    // The click arrives as a message, so the window is still visible until the loop has run.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! window.isVisible(); }));
    EXPECT_FALSE (window.getCoveringWindow().isVisible());

    window.show();
    EXPECT_TRUE (window.isVisible());
    EXPECT_EQ (window.getBounds(), shownAt);
    EXPECT_EQ (window.getTitle(), "Options");

    window.setTitleBarVisible (false);
    EXPECT_FALSE (window.getCloseButton().isVisible());
}
} // namespace
