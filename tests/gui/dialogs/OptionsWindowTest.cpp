/*
 * Shows an OptionsWindow with one tabbed page on a desktop of fixed size and pins the resulting
 * layout: tab area, centring, close button and dimming.
 */
#include "DialogTestSupport.h"
#include "gui/dialogs/OptionsWindow.h"

namespace
{
TEST (OptionsWindow, TabsFillTheContentAndTheWindowDims)
{
    dialogtest::StyledDesktop desktop (1087, 691, 16);
    OptionsWindow options;
    desktop.addChildComponent (options);
    options.setTitle ("Options");
    options.setSize (800, 600);
    juce::Component page;
    options.getTabbedComponent().addTab ("Parameters", juce::Colour (0xFFC5C5C5), &page, false);
    desktop.sendLookAndFeelChange(); // as the editor does once its tree is built
    options.show();

    EXPECT_TRUE (options.isBackgroundDimmed());
    // 800 less 8 on either side gives the width 784; 600 less 41 above and 8 below gives the
    // height 551.
    EXPECT_EQ (options.getTabbedComponent().getBounds(), juce::Rectangle<int> (8, 41, 784, 551));
    // Centred in the area above the status bar.
    EXPECT_EQ (options.getPosition(), juce::Point<int> (1087 / 2 - 400, 675 / 2 - 300));
    EXPECT_EQ (options.getCloseButton().getBounds(), juce::Rectangle<int> (800 - 27 - 10, 8, 27, 27));
    dialogtest::saveImage (dialogtest::render (desktop), "options-window");
}
} // namespace
