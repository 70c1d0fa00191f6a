/*
 * Paints the framework widgets of the dialogs and hands out the fonts, images and measures that
 * the editor's own controls ask for. The constructor fills the colour table, the four arrow paths
 * and the two fonts; the drawing methods only read them afterwards. The create methods build a
 * button and pass it to the matching set method, which can also restyle an existing one. A tab is
 * painted in steps that drawTabButton runs in turn: shape, then fill and outline, then text.
 */
#include "gui/widgets/DefaultLookAndFeel.h"
#include "gui/widgets/TextButtonEx.h"
#include "gui/widgets/InterfaceFonts.h"
#include "gui/widgets/InterfaceImages.h"
#include "gui/widgets/RoundedDrawing.h"

namespace
{
// The fixed grey of the tree triangle and of the idle window corner. It has no colour id, so
// setColour cannot change it.
constexpr juce::uint32 grey = 0xFF808080;

struct ColourEntry
{
    int id;
    // Packed as 0xAARRGGBB. Every palette entry has alpha FF, so the drawing code can set its own
    // alpha without losing one stored here.
    juce::uint32 argb;
};

// Set once, in this order, by the constructor.
constexpr ColourEntry palette[] = {
    { juce::Slider::rotarySliderOutlineColourId, 0xFF000000 },
    { juce::Slider::rotarySliderFillColourId, 0xFF808080 },
    { juce::TooltipWindow::outlineColourId, 0xFF444444 },
    { juce::TooltipWindow::textColourId, 0xFF000000 },
    { DefaultLookAndFeel::windowBackgroundColourId, 0xFFC5C5C5 },
    { DefaultLookAndFeel::windowOutlineColourId, 0xFF444444 },
    { DefaultLookAndFeel::windowTitleBackgroundColourId, 0xFF444444 },
    { DefaultLookAndFeel::windowTitleTextColourId, 0xFFFFFFFF },
    { DefaultLookAndFeel::windowSpareColourId, 0xFFFFFFFF },
    { DefaultLookAndFeel::aboutBackgroundColourId, 0xFF000000 },
    { DefaultLookAndFeel::aboutOutlineColourId, 0xFFFFFFFF },
    { DefaultLookAndFeel::aboutTextColourId, 0xFFFFFFFF },
    { DefaultLookAndFeel::aboutLinkColourId, 0xFFFFFF00 },
    { DefaultLookAndFeel::browserBackgroundColourId, 0xFFC5C5C5 },
    { DefaultLookAndFeel::browserListBackgroundColourId, 0xFFE3E3E3 },
    { DefaultLookAndFeel::browserHighlightColourId, 0xFFFFFFFF },
    { DefaultLookAndFeel::browserSpare1ColourId, 0xFFE3E3E3 },
    { DefaultLookAndFeel::browserSpare2ColourId, 0xFF000000 },
    { DefaultLookAndFeel::listSeparatorColourId, 0xFFADADAD },
    { DefaultLookAndFeel::browserSpare3ColourId, 0xFFFFFFFF },
    { DefaultLookAndFeel::browserSpare4ColourId, 0xFF5B5B5B },
    { DefaultLookAndFeel::browserSpare5ColourId, 0xFFFFFFFF },
    { juce::ScrollBar::thumbColourId, 0xFF6E6E6E },
    { juce::ScrollBar::trackColourId, 0xFFCCCCCC },
    { DefaultLookAndFeel::pathBackgroundColourId, 0xFFE3E3E3 },
    { DefaultLookAndFeel::pathTextColourId, 0xFF000000 },
    { DefaultLookAndFeel::pathFrameColourId, 0xFFFFFFFF },
    { DefaultLookAndFeel::tabPageColourId, 0xFFC5C5C5 },
    { DefaultLookAndFeel::tabFrontTextColourId, 0xFF000000 },
    { DefaultLookAndFeel::tabOutlineColourId, 0xFF5B5B5B },
    { DefaultLookAndFeel::statusBarBackgroundColourId, 0xFF444444 },
    { DefaultLookAndFeel::statusBarTextColourId, 0xFFFFFFFF },
    { DefaultLookAndFeel::spareColourId, 0xFFE3E3E3 },
};

// The scrollbar arrow: a filled arrow with a stem on a 13-pixel square.
juce::Path makeUpArrow()
{
    // The outline is symmetric about x = 6.5, the middle of the square: the stem spans 4 to 9, the
    // head 1.75 to 11.25, with the tip at y = 1.6. The constructor's quarter turns rely on that
    // square.
    juce::Path p;
    p.startNewSubPath (4.0f, 11.0f);
    p.lineTo (4.0f, 8.0f);
    p.lineTo (1.75f, 8.0f);
    p.lineTo (6.5f, 1.6f);
    p.lineTo (11.25f, 8.0f);
    p.lineTo (9.0f, 8.0f);
    p.lineTo (9.0f, 11.0f);
    p.lineTo (4.0f, 11.0f);
    p.closeSubPath();
    return p;
}

// Replaces the colour's alpha instead of scaling it: a half-transparent colour becomes opaque when
// enabled is true.
juce::Colour withEnabledAlpha (juce::Colour c, bool enabled) { return c.withAlpha (enabled ? 1.0f : 0.5f); }
} // namespace

DefaultLookAndFeel::DefaultLookAndFeel()
{
    // The base class has stored its own colours by now, so an entry with a framework id replaces
    // the inherited value and framework ids not listed keep theirs.
    for (const auto& entry : palette)
        setColour (entry.id, juce::Colour (entry.argb));

    arrows[0] = makeUpArrow();
    // Positive angles turn clockwise on screen, as y grows downwards. Around the centre 6.5, 6.5
    // the tip at (6.5, 1.6) moves to (11.4, 6.5), so each arrow is the previous one turned on: up,
    // right, down, left.
    const auto quarterTurn = juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, 6.5f, 6.5f);
    for (int i = 1; i < 4; ++i)
    {
        arrows[i] = arrows[i - 1];
        arrows[i].applyTransform (quarterTurn);
    }

    // Fetched once and kept; the font getters and the tooltip measuring work from these copies.
    mainFont = InterfaceFonts::text();
    secondaryFont = InterfaceFonts::title();
}

DefaultLookAndFeel::~DefaultLookAndFeel() = default;

//==============================================================================
juce::Image DefaultLookAndFeel::getCheckBoxImage() { return InterfaceImages::checkBox (false); }
juce::Image DefaultLookAndFeel::getCheckBoxTickedImage() { return InterfaceImages::checkBox (true); }
juce::Font DefaultLookAndFeel::getCheckBoxFont() { return mainFont; }
int DefaultLookAndFeel::getCheckBoxTextGap() { return 5; }
juce::Image DefaultLookAndFeel::getRadioButtonImage() { return InterfaceImages::radioButton (false); }
juce::Image DefaultLookAndFeel::getRadioButtonOnImage() { return InterfaceImages::radioButton (true); }
juce::Font DefaultLookAndFeel::getRadioButtonsTitleFont() { return secondaryFont; }
juce::Font DefaultLookAndFeel::getRadioButtonsLabelFont() { return mainFont; }
int DefaultLookAndFeel::getRadioButtonsTitleX() { return 13; }
int DefaultLookAndFeel::getRadioButtonsTitleMargin() { return 4; }
int DefaultLookAndFeel::getRadioButtonsButtonX() { return 6; }
int DefaultLookAndFeel::getRadioButtonsVerticalMargin() { return 2; }
int DefaultLookAndFeel::getRadioButtonsRowHeight() { return 20; }
float DefaultLookAndFeel::getRadioButtonsCornerSize() { return 4.0f; }
int DefaultLookAndFeel::getRadioButtonsLabelGap() { return 6; }
juce::Font DefaultLookAndFeel::getPanelFont() { return secondaryFont; }
int DefaultLookAndFeel::getPanelTitleX() { return 13; }
int DefaultLookAndFeel::getPanelTitleMargin() { return 4; }
// The order is top, left, bottom, right: 18 pixels at the top and 8 on the other sides.
juce::BorderSize<int> DefaultLookAndFeel::getPanelBorder() { return { 18, 8, 8, 8 }; }
juce::Font DefaultLookAndFeel::getTabFont() { return secondaryFont; }
int DefaultLookAndFeel::getTabBarDepth() { return 23; }
int DefaultLookAndFeel::getTabEdgeIndent() { return 8; }
juce::Font DefaultLookAndFeel::getStatusBarFont() { return mainFont; }
int DefaultLookAndFeel::getStatusBarHeight() { return 16; }
// A size code for createImageButton, not a number of pixels.
int DefaultLookAndFeel::getDefaultImageButtonSize() { return smallImageButtons; }
int DefaultLookAndFeel::getDefaultTextButtonStyle() { return pathTextButton; }

std::unique_ptr<juce::ImageButton> DefaultLookAndFeel::createImageButton (const juce::String& name, int icon, int size)
{
    auto button = std::make_unique<juce::ImageButton> (name);
    setImageButtonImages (*button, icon, size);
    return button;
}

std::unique_ptr<juce::ImageButton> DefaultLookAndFeel::createDefaultImageButton (const juce::String& name, int icon)
{
    return createImageButton (name, icon, getDefaultImageButtonSize());
}

void DefaultLookAndFeel::setImageButtonImages (juce::ImageButton& button, int icon, int size)
{
    // An unknown icon leaves the button as it was; from createImageButton it therefore comes back
    // without images.
    if (icon < 0 || icon >= numIcons)
        return;
    // Any size code other than largeImageButtons selects the small images.
    const bool large = size == largeImageButtons;
    const auto normal = InterfaceImages::icon (icon, large, false);
    const auto down = InterfaceImages::icon (icon, large, true);
    const auto none = juce::Colours::transparentBlack;
    // The button takes the size of the normal image at once and does not rescale the images later.
    // No image is given for the mouse-over state, so the framework shows the normal one there.
    button.setImages (true, false, false, normal, 1.0f, none, {}, 1.0f, none, down, 1.0f, none);
}

std::unique_ptr<TextButtonEx> DefaultLookAndFeel::createTextButton (const juce::String& text, int style)
{
    auto button = std::make_unique<TextButtonEx> (text, ordinaryTextButton);
    // A style outside the known range changes nothing here, so the caller still gets a usable
    // button, only without these faces.
    setTextButtonImages (*button, style);
    return button;
}

std::unique_ptr<TextButtonEx> DefaultLookAndFeel::createDefaultTextButton (const juce::String& text)
{
    return createTextButton (text, getDefaultTextButtonStyle());
}

void DefaultLookAndFeel::setTextButtonImages (TextButtonEx& button, int style)
{
    if (style < ordinaryTextButton || style > largeTextButton)
        return;
    // Only the large style has faces of its own; the ordinary and the path style share the other
    // set.
    const auto faces = InterfaceImages::textButtonFaces (style == largeTextButton);
    // The first face stands for the whole set: if it is not valid, the button keeps its present
    // look.
    if (! faces[0].isValid())
        return;
    button.setImages (faces[0], faces[1], faces[2], faces[3], faces[4], faces[5], faces[6]);
}

//==============================================================================
void DefaultLookAndFeel::drawProgressBar (juce::Graphics&, juce::ProgressBar&, int, int, double, const juce::String&) {}

void DefaultLookAndFeel::drawScrollbarButton (juce::Graphics& g, juce::ScrollBar& bar, int, int, int direction, bool,
                                              bool isMouseOver, bool)
{
    const auto thumb = findColour (juce::ScrollBar::thumbColourId);
    // Being disabled wins over the mouse: a disabled bar shows the faded thumb colour even under
    // the pointer.
    if (! bar.isEnabled())
        g.setColour (thumb.withAlpha (0.5f));
    else
        g.setColour (isMouseOver ? juce::Colours::black : thumb);

    // The direction is the index into arrows. The path is drawn in its own 13-pixel coordinates
    // and is not scaled to the button, so it fits because getScrollbarButtonSize and
    // getDefaultScrollbarWidth both return 13.
    if (direction >= 0 && direction < 4)
        g.fillPath (arrows[direction]);
}

void DefaultLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool,
                                        int thumbStart, int thumbSize, bool isMouseOver, bool)
{
    // The palette does not set this id, so the inherited colour applies; a transparent one skips
    // the fill.
    const auto background = findColour (juce::ScrollBar::backgroundColourId);
    if (! background.isTransparent())
        g.fillAll (background);

    const bool enabled = bar.isEnabled();
    g.setColour (withEnabledAlpha (findColour (juce::ScrollBar::trackColourId), enabled));
    // The track covers the whole bar, also behind the arrow buttons, and not just the area passed
    // in.
    g.fillRoundedRectangle (bar.getLocalBounds().toFloat(), 4.0f);

    const auto thumb = findColour (juce::ScrollBar::thumbColourId);
    if (! enabled)
        g.setColour (thumb.withAlpha (0.5f));
    else
        g.setColour (isMouseOver ? juce::Colours::black : thumb);

    // The bar's own orientation decides, not the flag handed in.
    const auto thumbArea = bar.isVertical() ? juce::Rectangle<int> (x + 2, thumbStart, width - 4, thumbSize)
                                            : juce::Rectangle<int> (thumbStart, y + 2, thumbSize, height - 4);
    // The thumb is inset by 2 pixels on both long sides: on a bar 13 pixels wide it is 9 wide.
    // Along the bar it takes the start and size handed in unchanged.
    g.fillRoundedRectangle (thumbArea.toFloat(), 4.0f);
}

// Both sizes must stay at the 13 pixels of the arrow paths; with another value the arrows would
// sit off centre or be cut off.
int DefaultLookAndFeel::getDefaultScrollbarWidth() { return 13; }
int DefaultLookAndFeel::getScrollbarButtonSize (juce::ScrollBar&) { return 13; }

void DefaultLookAndFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour,
                                                   bool isOpen, bool)
{
    // Open points down, closed points right. For a 12 by 12 area at the origin the open triangle
    // is (3, 4), (11, 4), (7, 8) and the closed one (4, 3), (4, 9), (10, 6).
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    juce::Path triangle;
    if (isOpen)
        triangle.addTriangle (x + 3, y + 4, x + w - 1, y + 4, x + w * 0.5f + 1, y + h - 4);
    else
        triangle.addTriangle (x + 4, y + 3, x + 4, y + h - 3, x + w - 2, y + h * 0.5f);
    g.setColour (juce::Colour (grey));
    g.fillPath (triangle);
}

void DefaultLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    // Drawn in the colour the Graphics context already holds; the editor's state, such as its
    // focus, is not consulted.
    g.drawRect (0, 0, width, height, 1);
}

// The empty body replaces the inherited drawing, so this look paints nothing for a row of the
// framework's file list.
void DefaultLookAndFeel::drawFileBrowserRow (juce::Graphics&, int, int, const juce::File&, const juce::String&, juce::Image*,
                                             const juce::String&, const juce::String&, bool, bool, int,
                                             juce::DirectoryContentsDisplayComponent&)
{}

void DefaultLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Keeps 20 pixels free at the right, beside the text: a box 120 wide gets a label 100 wide.
    label.setBounds (0, 0, box.getWidth() - 20, box.getHeight());
}

juce::Rectangle<int> DefaultLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                           juce::Rectangle<int> parentArea)
{
    // Measured as one line, with no wrapping and no upper limit, in the font drawTooltip uses; the
    // two must change together. The box is 12 pixels wider than the text. With the pointer at x =
    // 1800, right of the centre, and a box 80 wide, the left edge is 1800 - 92 = 1708, which
    // leaves 12 pixels to the pointer.
    const int w = (int) mainFont.getStringWidthFloat (tipText) + 12;
    const int h = (int) mainFont.getHeight() + 7;
    // Placed beside the pointer as the framework does, on the side with room.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin (parentArea);
}

void DefaultLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<int> area (0, 0, width, height);
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    // The fill goes first and is one pixel smaller on each side, with a slightly tighter corner,
    // so that the frame drawn next lies over its edge.
    fillRoundedRectangleArea (g, area.reduced (1), 3.5f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    drawInsetRoundedRectangle (g, area, 4.0f, 1.2f);
    g.setFont (mainFont);
    g.setColour (findColour (juce::TooltipWindow::textColourId));
    g.drawText (text, area, juce::Justification::centred, false);
}

void DefaultLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    juce::Path triangle;
    // A right-angled triangle with its square corner at the bottom right: for 18 by 18 the points
    // are (4, 15), (15, 4) and (15, 15).
    triangle.addTriangle (4.0f, (float) h - 3, (float) w - 3, 4.0f, (float) w - 3, (float) h - 3);
    const bool active = isMouseOver || isMouseDragging;
    g.setColour (active ? juce::Colours::black : juce::Colour (grey));
    g.strokePath (triangle, juce::PathStrokeType (1.0f));
    g.setColour (active ? juce::Colour (0xFFCCFF52) : juce::Colour (grey));
    // Filled after the stroke, so the fill covers the inner half of the outline. When idle both
    // are the same grey and no separate outline shows.
    g.fillPath (triangle);
}

void DefaultLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                     int titleSpaceX, int, const juce::Image*, bool)
{
    // The bar uses fixed colours, so changing the window title colour ids has no effect here.
    g.fillAll (juce::Colour (0xFFCBCBCB));
    // Scales with the bar: a height of 20 gives text 13 pixels high.
    g.setFont (g.getCurrentFont().withHeight ((float) h * 0.65f));
    g.setColour (juce::Colours::black);
    // The text may use everything from titleSpaceX to the right end of the bar; a longer name ends
    // in an ellipsis. The icon is not drawn.
    g.drawText (window.getName(), titleSpaceX, 0, w - titleSpaceX, h, juce::Justification::centredLeft, true);
}

void DefaultLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int, int, int titleBarW, int titleBarH,
                                                        juce::Button*, juce::Button*, juce::Button* closeButton, bool)
{
    // Only the close button is placed, one pixel from the right end and 3 pixels below the
    // vertical centre. In a bar of 200 by 26 a 16 by 16 button goes to x = 183, y = 8.
    if (closeButton != nullptr)
        closeButton->setTopLeftPosition (titleBarW - closeButton->getWidth() - 1, (titleBarH - closeButton->getHeight()) / 2 + 3);
}

int DefaultLookAndFeel::getTabButtonSpaceAroundImage() { return 1; }
int DefaultLookAndFeel::getTabButtonOverlap (int) { return 4; }

int DefaultLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& button, int)
{
    // Measured in the font drawTabButtonText sets, so both must use getTabFont. The 30 extra
    // pixels are shared by the two sides of the centred text.
    return (int) getTabFont().getStringWidthFloat (button.getButtonText().trim()) + 30;
}

void DefaultLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    juce::Path shape;
    createTabButtonShape (button, shape, isMouseOver, isMouseDown);
    const auto active = button.getActiveArea();
    // createTabButtonShape builds the outline around the origin from the size of the active area
    // alone, so it has to be moved there before it is filled.
    shape.applyTransform (juce::AffineTransform::translation ((float) active.getX(), (float) active.getY()));
    fillTabButtonShape (button, g, shape, isMouseOver, isMouseDown);
    drawTabButtonText (button, g, isMouseOver, isMouseDown);
}

void DefaultLookAndFeel::drawTabButtonText (juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    g.setFont (getTabFont());
    g.setColour (findColour (button.isFrontTab() ? tabFrontTextColourId : tabOutlineColourId));
    // Must follow setColour: the opacity applies to the current colour, and setting a colour
    // afterwards would undo it.
    g.setOpacity (button.isEnabled() ? 1.0f : 0.5f);
    g.drawText (button.getButtonText(), button.getTextArea(), juce::Justification::centred, false);
}

void DefaultLookAndFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics& g, int w, int h)
{
    g.setColour (findColour (tabOutlineColourId));
    // Starts in the last pixel row and runs on below the component, where it is clipped, so just a
    // one-pixel line shows: for h = 23 the rectangle begins at y = 22. The corner radius rounds
    // off the ends of that line.
    g.fillRoundedRectangle (0.0f, (float) h - 1, (float) w, (float) h + 2, 4.0f);
}

void DefaultLookAndFeel::createTabButtonShape (juce::TabBarButton& button, juce::Path& p, bool, bool)
{
    const auto area = button.getActiveArea();
    const auto w = (float) area.getWidth();
    const auto h = (float) area.getHeight();
    // The half pixel puts the one-pixel outline on whole pixels. An active area of 80 by 23 gives
    // x from 4.5 to 80.5 and y from 0.5 to 27.5.
    const auto o = (float) getTabButtonOverlap (area.getHeight()) + 0.5f;
    // The lower corners lie below the bar, so only the top corners show round.
    p.startNewSubPath (o, 0.5f);
    p.lineTo (w + 0.5f, 0.5f);
    p.lineTo (w + 0.5f, h + 4.5f);
    p.lineTo (o, h + 4.5f);
    p.closeSubPath();
    p = p.createPathWithRoundedCorners (4.0f);
}

void DefaultLookAndFeel::fillTabButtonShape (juce::TabBarButton& button, juce::Graphics& g, const juce::Path& path, bool, bool)
{
    const auto background = button.getTabBackgroundColour();
    // Tabs behind the front one are darkened. A disabled tab keeps its full fill; only its outline
    // and text fade.
    g.setColour (button.isFrontTab() ? background : background.darker (0.2f));
    g.fillPath (path);
    g.setColour (withEnabledAlpha (findColour (tabOutlineColourId), button.isEnabled()));
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

void DefaultLookAndFeel::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW, int imageH,
                                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton& button)
{
    // The framework fades a disabled button to 0.3; lifted here to 0.42 so
    // disabled tool buttons stay readable.
    if (! button.isEnabled())
        imageOpacity *= 1.4f;
    // For a disabled button the value handed on can exceed 1 (1.0 becomes 1.4) until the
    // framework's version applies its own fade.
    LookAndFeel_V2::drawImageButton (g, image, imageX, imageY, imageW, imageH, overlayColour, imageOpacity, button);
}

// The empty body replaces the inherited meter, so nothing is painted for it.
void DefaultLookAndFeel::drawLevelMeter (juce::Graphics&, int, int, float) {}
