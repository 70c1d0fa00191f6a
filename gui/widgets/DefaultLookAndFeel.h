/*
 * Declares a look-and-feel that answers two kinds of callers: the framework, through overrides,
 * and the editor's own controls, through virtual operations added here. Colours live in the
 * framework's colour table under the ids below, while fonts and arrow shapes are members filled by
 * the constructor. The default-button methods ask other virtual operations for their size or
 * style, so a subclass can change such a setting in one place.
 */
#pragma once

#include "gui/widgets/OwnAlertSound.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

// Enough for the declarations below; code that destroys a returned std::unique_ptr<TextButtonEx>
// needs the full class.
class TextButtonEx;

// The editor's look-and-feel: the palette of dialogs and framework widgets,
// the two interface fonts, the images and metrics of the own controls, and
// the drawing of the framework widgets the dialogs use. The own controls ask
// it for their settings only when it is their effective look-and-feel.
class DefaultLookAndFeel : public WithOwnAlertSound<juce::LookAndFeel_V2>, public juce::DeletedAtShutdown
{
public:
    // Own colour ids, grouped by the class that reads them.
    enum ColourIds
    {
        // The framework's colour table is keyed by these numbers, so each must differ from the
        // others and from the framework's own ids. A new id also needs an entry in the
        // constructor's palette: findColour asserts and returns black for an id nobody has set.
        windowBackgroundColourId = 0x0F001000,
        windowOutlineColourId = 0x0F001001,
        windowTitleBackgroundColourId = 0x0F001002,
        windowTitleTextColourId = 0x0F001003,
        windowSpareColourId = 0x0F001004,
        // These four lie outside the 0x0F range of the other ids, so a new id has to avoid 0 to 3
        // as well.
        aboutBackgroundColourId = 0,
        aboutOutlineColourId = 1,
        aboutTextColourId = 2,
        aboutLinkColourId = 3,
        browserBackgroundColourId = 0x0F003100,
        browserListBackgroundColourId = 0x0F003101,
        browserHighlightColourId = 0x0F003102,
        browserSpare1ColourId = 0x0F003103,
        browserSpare2ColourId = 0x0F003104,
        listSeparatorColourId = 0x0F003105,
        browserSpare3ColourId = 0x0F003106,
        browserSpare4ColourId = 0x0F003107,
        browserSpare5ColourId = 0x0F003108,
        pathBackgroundColourId = 0x0F002200,
        pathTextColourId = 0x0F002201,
        pathFrameColourId = 0x0F002202,
        tabPageColourId = 0x0F003000,
        tabFrontTextColourId = 0x0F003001,
        tabOutlineColourId = 0x0F003002,
        statusBarBackgroundColourId = 0x0F004001,
        statusBarTextColourId = 0x0F004002,
        spareColourId = 0x0F000000
    };

    // The icons of the image buttons.
    enum Icon
    {
        // Counts from 0. The number goes unchanged to InterfaceImages::icon, so reordering the
        // icons here would also change which picture is asked for.
        iconClose,
        iconCopy,
        iconCut,
        iconPaste,
        iconClear,
        iconDown,
        iconUp,
        iconLeft,
        iconRight,
        iconPlus,
        iconMinus,
        iconNewFolder,
        iconDelete,
        iconRefresh,
        iconSettings,
        iconOpen,
        iconSave,
        // The upper bound of the check in setImageButtonImages: it must stay last, with new icons
        // added before it.
        numIcons
    };

    // Image-button sizes and text-button styles.
    static constexpr int smallImageButtons = 1;
    // The codes 1 and 2 are what the image-button methods take as size. The two values below are
    // not codes: passing largeImageButtonSize (43) as the size would select the small images.
    static constexpr int largeImageButtons = 2;
    static constexpr int smallImageButtonSize = 27;
    static constexpr int largeImageButtonSize = 43;
    // setTextButtonImages accepts the range from this style to largeTextButton, so this must stay
    // the lowest value and largeTextButton the highest.
    static constexpr int ordinaryTextButton = 0;
    static constexpr int pathTextButton = 1;
    static constexpr int largeTextButton = 2;

    // The framework deletes instances still alive at shutdown through DeletedAtShutdown, so an
    // instance must be created with new and not be owned elsewhere beyond that point.
    DefaultLookAndFeel();
    ~DefaultLookAndFeel() override;

    // Returned by value: changing the returned font leaves the one kept here as it is.
    juce::Font getDefaultFont() const { return mainFont; }
    juce::Font getSecondaryFont() const { return secondaryFont; }

    // Own operations of the controls.
    virtual juce::Image getCheckBoxImage();
    // Overrides must return the ticked and unticked pictures as a pair, since each state has its
    // own operation.
    virtual juce::Image getCheckBoxTickedImage();
    virtual juce::Font getCheckBoxFont();
    virtual int getCheckBoxTextGap();
    virtual juce::Image getRadioButtonImage();
    virtual juce::Image getRadioButtonOnImage();
    virtual juce::Font getRadioButtonsTitleFont();
    virtual juce::Font getRadioButtonsLabelFont();
    virtual int getRadioButtonsTitleX();
    virtual int getRadioButtonsTitleMargin();
    virtual int getRadioButtonsButtonX();
    virtual int getRadioButtonsVerticalMargin();
    virtual int getRadioButtonsRowHeight();
    virtual float getRadioButtonsCornerSize();
    virtual int getRadioButtonsLabelGap();
    virtual juce::Font getPanelFont();
    virtual int getPanelTitleX();
    virtual int getPanelTitleMargin();
    virtual juce::BorderSize<int> getPanelBorder();
    virtual juce::Font getTabFont();
    virtual int getTabBarDepth();
    virtual int getTabEdgeIndent();
    virtual juce::Font getStatusBarFont();
    virtual int getStatusBarHeight();
    // Returns one of the size codes above; createDefaultImageButton passes it on as it is.
    virtual int getDefaultImageButtonSize();
    virtual int getDefaultTextButtonStyle();
    // The caller owns the button. An icon outside the enum still yields a button, but one without
    // images.
    virtual std::unique_ptr<juce::ImageButton> createImageButton (const juce::String& name, int icon, int size);
    virtual std::unique_ptr<juce::ImageButton> createDefaultImageButton (const juce::String& name, int icon);
    // Works on an existing button too and resizes it to the new image, so a layout has to set its
    // position or size afterwards.
    virtual void setImageButtonImages (juce::ImageButton& button, int icon, int size);
    virtual std::unique_ptr<TextButtonEx> createTextButton (const juce::String& text, int style);
    virtual std::unique_ptr<TextButtonEx> createDefaultTextButton (const juce::String& text);
    // Leaves the button unchanged for a style outside the known range or when the faces are not
    // available.
    virtual void setTextButtonImages (TextButtonEx& button, int style);

    // Framework widgets.
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;
    // buttonDirection counts clockwise from up: 0 up, 1 right, 2 down, 3 left, the same order as
    // arrows. Other values draw nothing.
    void drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int width, int height, int buttonDirection,
                              bool isScrollbarVertical, bool isMouseOver, bool isButtonDown) override;
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;
    int getScrollbarButtonSize (juce::ScrollBar&) override;
    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                   bool isOpen, bool isMouseOver) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                             bool isDirectory, bool isItemSelected, int itemIndex,
                             juce::DirectoryContentsDisplayComponent&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX, int titleSpaceW,
                                     const juce::Image* icon, bool drawTitleTextOnLeft) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW, int titleBarH,
                                        juce::Button* minimiseButton, juce::Button* maximiseButton, juce::Button* closeButton,
                                        bool positionTitleBarButtonsOnLeft) override;
    int getTabButtonSpaceAroundImage() override;
    // The depth is ignored and the overlap fixed; createTabButtonShape uses the same value for the
    // left edge of the tab.
    int getTabButtonOverlap (int tabDepth) override;
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabButtonText (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int w, int h) override;
    void createTabButtonShape (juce::TabBarButton&, juce::Path&, bool isMouseOver, bool isMouseDown) override;
    void fillTabButtonShape (juce::TabBarButton&, juce::Graphics&, const juce::Path&, bool isMouseOver,
                             bool isMouseDown) override;
    void drawImageButton (juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;
    void drawLevelMeter (juce::Graphics&, int width, int height, float level) override;

private:
    // Text of the check boxes, radio button labels, status bar and tooltips.
    juce::Font mainFont;
    // Titles of panels and radio button groups, and the text of tabs.
    juce::Font secondaryFont;
    juce::Path arrows[4]; // up, right, down, left

    // A copy would register no owner with the framework for its fonts and paths, so controls share
    // one instance by pointer or reference.
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DefaultLookAndFeel)
};
