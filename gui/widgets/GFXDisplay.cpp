/*
 * Draws a line of text from a bitmap font and lets the user edit it in place. A click starts the
 * edit, which remembers the starting text, takes the keyboard and listens to clicks on the whole
 * desktop. Keys then change the text and the caret, and the view scrolls to follow. Return,
 * Escape, a click elsewhere or a loss of focus all lead through focusLost to endEdit, which undoes
 * that setup and tells the listeners only if the text differs from the starting one.
 */
#include "gui/widgets/GFXDisplay.h"
#include "parameters/NumberText.h"
#include "parameters/XmlHelpers.h"
#include "platform/ResourceLoader.h"

namespace
{
constexpr int editCaretMs = 500;
constexpr int caretColourId = 0x1000204;
constexpr int backgroundColourId = 0x1000200;

// Read as 64 bits and then narrowed, so that eight digits with a high alpha byte, as in ff102030,
// fit. The byte order is alpha, red, green, blue.
juce::Colour readColour (const juce::String& hex) { return juce::Colour ((juce::uint32) hex.getHexValue64()); }
} // namespace

GFXDisplay::GFXDisplay (const juce::String& name) : juce::Component (name)
{
    // Wanting the keyboard only while edited keeps the framework from handing
    // an idle display the focus when a click on a knob or panel looks for a taker.
    setOpaque (true);
    setWantsKeyboardFocus (false);
}

GFXDisplay::~GFXDisplay()
{
    // An edit may still be running; without the removal the desktop would go on calling a deleted
    // listener.
    stopTimer();
    if (editing)
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void GFXDisplay::setText (const juce::String& newText)
{
    // text is the value and shownText what gets painted; blinking empties only the second, so the
    // value survives it.
    text = newText;
    shownText = newText;
    repaint();
}

void GFXDisplay::addDisplayListener (GFXDisplayListener* listener)
{
    // The pointer is not owned, and a listener added twice is told twice.
    if (listener != nullptr)
        displayListeners.add (listener);
}

void GFXDisplay::setFontImage (const juce::String& resourceName)
{
    juce::Image loaded;
    // A failed load keeps the previous strip and its metrics.
    if (loadResourceImage (resourceName, loaded))
    {
        fontStrip = loaded;
        computeGlyphMetrics();
    }
}

void GFXDisplay::computeGlyphMetrics()
{
    if (fontStrip.isValid())
    {
        glyphWidth = fontStrip.getWidth();
        // The strip stacks two full glyph sets, hence the 2: a height of 1920 with 10-pixel glyphs
        // from character 32 gives 96 glyphs, the last being 127. A font height below 1 would
        // divide by zero, so it skips the division.
        lastCharacter = fontHeight < 1 ? firstCharacter : firstCharacter + fontStrip.getHeight() / (2 * fontHeight) - 1;
        glyphCount = lastCharacter - firstCharacter + 1;
    }
    repaint();
}

// The product is taken in 64 bits, so large numbers from a skin cannot overflow it.
bool GFXDisplay::hasUsableFont() const noexcept
{
    // A strip too short for one glyph pair has nothing to draw from.
    return fontStrip.isValid() && glyphWidth > 0 && fontHeight > 0 && glyphCount > 0
           && 2 * (juce::int64) glyphCount * fontHeight <= fontStrip.getHeight();
}

// Rounds down: 100 pixels hold 12 glyphs of 8, and paint splits the 4 left over between both
// sides.
int GFXDisplay::getNumCells() const noexcept { return hasUsableFont() ? getWidth() / glyphWidth : 0; }

void GFXDisplay::loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                              BasePluginEditor* editor)
{
    using namespace XmlHelpers;
    GUIController::loadFromXml (element, parameters, events, editor);
    setText (getAttribute (element, "name"));
    setColour (caretColourId, readColour (getAttribute (element, "caretColour", "0")));
    setColour (backgroundColourId, readColour (getAttribute (element, "backgroundColour", "0")));
    // Read-only is expressed as disabled, which mouseDown checks before it starts an edit.
    setEnabled (getAttribute (element, "readonly", "no") != "yes");

    for (auto* child : element.getChildIterator())
    {
        if (hasTagName (*child, "gfx"))
        {
            // The height and first character must be set before the image loads, because
            // setFontImage works out the glyph range from them.
            fontHeight = getIntAttribute (*child, "fontHeight");
            const auto first = getAttribute (*child, "firstASCII", " ");
            firstCharacter = first.isEmpty() ? 0 : (int) first[0];
            setFontImage (getAttribute (*child, "resource"));
        }
        else if (hasTagName (*child, "pos"))
        {
            setTopLeftPosition (getIntAttribute (*child, "left"), getIntAttribute (*child, "top"));
        }
        else if (hasTagName (*child, "size"))
        {
            setSize (juce::jmax (0, getIntAttribute (*child, "width")), juce::jmax (0, getIntAttribute (*child, "height")));
        }
    }
    // A gfx child whose image failed to load has still changed the font height and first
    // character, so the range of an earlier strip is worked out again.
    computeGlyphMetrics();
}

void GFXDisplay::updateFromParameter (Parameter* p)
{
    if (p != nullptr)
        setText (p->getTextValue());
}

void GFXDisplay::blinkStateChanged()
{
    shownText = isBlinkPhaseOn() ? juce::String() : text;
    repaint();
}

void GFXDisplay::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));
    // Without a strip the text is drawn in an ordinary font; with an unusable one only the
    // background shows.
    if (! fontStrip.isValid())
    {
        g.setColour (juce::Colours::black);
        g.drawText (shownText, getLocalBounds(), juce::Justification::centredLeft, true);
        return;
    }
    if (! hasUsableFont())
        return;

    const int y0 = (getHeight() - fontHeight) / 2;
    const int cells = getNumCells();
    const int x0 = (getWidth() - cells * glyphWidth) / 2;
    const int caretIndex = (hasKeyboardFocus (false) && caretPhase) ? caret : -1;
    for (int k = 0; k < cells; ++k)
    {
        const int i = firstVisible + k;
        // Cells past the end count as spaces, which lets the caret show after the last character.
        const int c = (i >= 0 && i < shownText.length()) ? (int) shownText[i] : 32;
        // The clamp keeps the source row inside the strip: a code outside the range gets the first
        // or last glyph.
        const int code = juce::jlimit (firstCharacter, lastCharacter, (int) (signed char) (c & 0xff));
        int sourceY = (code - firstCharacter) * fontHeight;
        // Moves to the same glyph in the caret half: with 96 glyphs of 10 pixels from 32, 'A' goes
        // from row 330 to 1290.
        if (i == caretIndex)
            sourceY += glyphCount * fontHeight;
        g.drawImage (fontStrip, x0 + k * glyphWidth, y0, glyphWidth, fontHeight, 0, sourceY, glyphWidth, fontHeight);
    }
}

bool GFXDisplay::acceptsCharacter (juce::juce_wchar c) const
{
    return c >= 32 && c != 127 && (int) c >= firstCharacter && (int) c <= lastCharacter;
}

bool GFXDisplay::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Shift turns off the editing commands below but not the typing branch, so capitals still get
    // in.
    const bool plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown());
    const int code = key.getKeyCode();

    if (plain && code == juce::KeyPress::returnKey)
    {
        focusLost (focusChangedDirectly);
        return true;
    }
    if (plain && code == juce::KeyPress::escapeKey)
    {
        // With the starting text back in place, endEdit finds no change and tells no listener.
        setText (startText);
        focusLost (focusChangedDirectly);
        return true;
    }

    auto edited = shownText;
    if (plain && code == juce::KeyPress::backspaceKey)
    {
        if (caret > 0)
        {
            // Removes the character before the caret: "abc" with the caret at 2 becomes "ac" with
            // the caret at 1.
            setText (edited.substring (0, caret - 1) + edited.substring (caret));
            --caret;
        }
    }
    else if (plain && code == juce::KeyPress::deleteKey)
        setText (edited.substring (0, caret) + edited.substring (caret + 1));
    else if (plain && code == juce::KeyPress::homeKey)
        caret = 0;
    else if (plain && code == juce::KeyPress::endKey)
        caret = edited.length();
    else if (plain && code == juce::KeyPress::leftKey)
        --caret;
    else if (plain && code == juce::KeyPress::rightKey)
        ++caret;
    else if (code >= firstCharacter && code <= lastCharacter && acceptsCharacter (key.getTextCharacter()))
    {
        // Inserts at the caret: 'b' typed into "ac" at 1 gives "abc" and moves the caret to 2.
        setText (edited.substring (0, caret) + juce::String::charToString (key.getTextCharacter()) + edited.substring (caret));
        ++caret;
    }

    // The arrow keys may have stepped past either end. The caret may equal the length, which
    // places it after the last character.
    caret = juce::jlimit (0, shownText.length(), caret);
    ensureCaretVisible();
    // Restarting the timer with the caret lit keeps it visible for a full period after each key.
    startTimer (editCaretMs);
    caretPhase = true;
    repaint();
    // Refused characters count as handled too, so they do not travel on to parent components.
    return true;
}

// Scrolls just far enough, keeping a neighbour of the caret in view where there is one. With 8
// cells and 10 characters, caret 7 moves the view from 0 to 1, showing 1 to 8; caret 10 moves it
// to 3, which puts the caret in the last cell. Going left, caret 5 with the view at 5 moves it to
// 4.
void GFXDisplay::ensureCaretVisible()
{
    const int cells = juce::jmax (1, getNumCells());
    if (firstVisible + cells - 1 <= caret)
        firstVisible = caret - (cells - 1) + (caret < shownText.length() ? 1 : 0);
    if (firstVisible >= caret)
        firstVisible = caret > 0 ? caret - 1 : 0;
}

void GFXDisplay::focusGained (FocusChangeType cause)
{
    // beginEdit's own grab of the focus arrives here and must not start a second edit.
    if (editing)
    {
        repaint();
        return;
    }
    // Focus that comes by Tab or from code is handed to the next sibling; only a click may start
    // an edit.
    if (cause != focusChangedByMouseClick)
    {
        moveKeyboardFocusToSibling (true);
        repaint();
        return;
    }
    beginEdit();
}

void GFXDisplay::mouseDown (const juce::MouseEvent& e)
{
    // As the desktop's listener during an edit this hears every click: one
    // outside the display ends the edit as a loss of focus would.
    if (e.eventComponent != this)
    {
        if (editing)
            focusLost (focusChangedByMouseClick);
        return;
    }
    // An idle display does not want the keyboard, so a click brings it no focus and the edit has
    // to start here.
    if (isEnabled() && ! editing)
        beginEdit();
}

std::unique_ptr<juce::AccessibilityHandler> GFXDisplay::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::editableText);
}

void GFXDisplay::beginEdit()
{
    firstVisible = 0;
    caret = text.length();
    ensureCaretVisible();
    startTimer (editCaretMs);
    startText = text;
    // Must be set before the focus is grabbed, or focusGained would pass the focus on to a
    // sibling.
    editing = true;
    // The display edits in place inside the editor's window, holding the
    // keyboard only until the edit ends.
    setWantsKeyboardFocus (true);
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    if (isShowing())
        grabKeyboardFocus();
    repaint();
}

void GFXDisplay::focusLost (FocusChangeType)
{
    if (editing)
        endEdit();
    repaint();
}

void GFXDisplay::endEdit()
{
    // Cleared first, because giving the focus away below calls focusLost again, and that call must
    // not end the edit twice.
    editing = false;
    setWantsKeyboardFocus (false);
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    firstVisible = 0;
    caret = 0;
    ensureCaretVisible();
    stopTimer();
    // Given away before the listeners hear of the text, which may delete us.
    if (hasKeyboardFocus (true))
        giveAwayKeyboardFocus();
    if (text != startText)
    {
        // A listener may delete the display; walk a copy, last added first.
        Component::SafePointer<GFXDisplay> self (this);
        const auto toTell = displayListeners;
        for (int i = toTell.size(); --i >= 0 && self != nullptr;)
            toTell.getUnchecked (i)->displayTextChanged (this);
    }
}

void GFXDisplay::timerCallback()
{
    if (hasKeyboardFocus (true))
    {
        caretPhase = ! caretPhase;
        repaint();
    }
}

bool GFXDisplayFloat::acceptsCharacter (juce::juce_wchar c) const
{
    // Checks one character at a time, enough to type -1.5e3, and does not judge the text as a
    // whole.
    return GFXDisplay::acceptsCharacter (c) && juce::String ("0123456789+-.eE").containsChar (c);
}

void GFXDisplayFloat::updateFromParameter (Parameter* p)
{
    if (p == nullptr)
        return;
    auto printed = NumberText::formatSignificant (p->getFloatValue(), 9);
    const int cells = getNumCells();
    // Avoids a bare decimal point in the last visible cell: with 4 cells, "123.456" would show as
    // "123.", so a leading space makes it " 123".
    if (cells > 0 && printed.length() >= cells && printed[cells - 1] == '.')
        printed = " " + printed;
    setText (printed);
}
