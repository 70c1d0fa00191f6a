#pragma once

#include "gui/widgets/GUIController.h"
#include <juce_gui_basics/juce_gui_basics.h>

class GFXDisplay;

// Told when an edit of a text display ended with a changed text; the
// display itself never writes its parameter.
class GFXDisplayListener
{
public:
    virtual ~GFXDisplayListener() = default;
    virtual void displayTextChanged (GFXDisplay* display) = 0;
};

// A one-line text display drawn from a bitmap font strip (one glyph per
// cell; the second half of the strip holds the glyphs under the caret),
// edited in place after a click on it: keys reach it until Return, Escape
// or a click elsewhere, and it holds the keyboard only during the edit.
class GFXDisplay : public GUIController, public juce::Component, public juce::Timer
{
public:
    explicit GFXDisplay (const juce::String& name);
    ~GFXDisplay() override;

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }
    const juce::String& getShownText() const noexcept { return shownText; }
    void addDisplayListener (GFXDisplayListener* listener);

    void setFontImage (const juce::String& resourceName);
    void computeGlyphMetrics();

    void loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                      BasePluginEditor* editor) override;
    void updateFromParameter (Parameter* p) override;
    void blinkStateChanged() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void enablementChanged() override { repaint(); }
    void timerCallback() override;
    // Editable text: inside a host the editor's window takes keys only while
    // such a field holds the focus, which the display does only while edited.
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    bool isEditing() const noexcept { return editing; }
    int getCaretPosition() const noexcept { return caret; }
    int getFirstVisible() const noexcept { return firstVisible; }
    int getGlyphCount() const noexcept { return glyphCount; }
    int getLastCharacter() const noexcept { return lastCharacter; }
    // Whole glyph cells across the display; 0 without a usable strip.
    int getNumCells() const noexcept;

protected:
    // Only characters the font can draw and the parameter can hold go in.
    virtual bool acceptsCharacter (juce::juce_wchar c) const;

private:
    void ensureCaretVisible();
    void beginEdit();
    void endEdit();
    bool hasUsableFont() const noexcept;

    juce::Image fontStrip;
    int glyphWidth = 8;
    int fontHeight = 0;
    int firstCharacter = 32;
    int lastCharacter = 160;
    int glyphCount = 0;
    bool caretPhase = false;
    int caret = 0;
    int firstVisible = 0;
    juce::Array<GFXDisplayListener*> displayListeners;
    juce::String text, shownText, startText;
    bool editing = false;
};

// The text display showing a float parameter as a number.
class GFXDisplayFloat : public GFXDisplay
{
public:
    using GFXDisplay::GFXDisplay;
    void updateFromParameter (Parameter* p) override;

protected:
    bool acceptsCharacter (juce::juce_wchar c) const override;
};
