/*
 * Builds numeric, note, text and pattern-number displays from short XML snippets and checks both
 * what their getters report and which strip frames end up in the rendered picture. In each test a
 * Tables object loads the widget from the XML and hands out parameters by name, and the display is
 * filled only after loading, since the XML sets its range, cells and binding. Values then arrive
 * through a setter, a bound parameter, a simulated drag or typed keys. The expected frame numbers
 * and x positions follow from the layout of the test strips, so a changed strip means working them
 * out again.
 */
#include "WidgetTestSupport.h"
#include "gui/widgets/GFXDisplay.h"
#include "gui/widgets/NoteDisplay.h"
#include "gui/widgets/NumericDisplay.h"
#include "gui/widgets/PatternNumberDisplay.h"
#include "support/TestSupport.h"

using namespace widgettest;

namespace
{
// What the cells show: "-" for the minus, "_" for a blank, else the digit.
juce::String cells (const NumericDisplay& d)
{
    juce::String s;
    // A display without a sign cell yields digits only, while one with a sign cell yields a space
    // when the minus is hidden. Zero therefore reads "_0" in the plain cases and " _0" in the
    // transpose case.
    if (auto* sign = d.getSignCell())
        s << (sign->isShown() ? "-" : " ");
    for (int i = 0; i < d.getNumDigitCells(); ++i)
        s << (d.getDigitCell (i)->isBlank() ? juce::String ("_") : juce::String (d.getDigitCell (i)->getDigit()));
    return s;
}

// The control value makes a drag step by one whichever digit is pressed; the drag cases without it
// step by the place value of the pressed digit. The spelling is part of the input and has to stay.
const char* transposeXml = "<NumericDisplay minValue='-24' maxValue='24' firstDigitOrder='10' digitsNum='2' control='continous'>"
                           "<sign><gfx resource='TestSign.png'/></sign>"
                           "<digits><gfx resource='TestDigits.png'/><gfx resource='TestDigits.png'/></digits>"
                           "<links><link as='connectedTo' param='Transpose'/></links></NumericDisplay>";
} // namespace

TEST (NumericDisplay, DigitsSignAndLeadingBlanks)
{
    Tables t;
    struct Case
    {
        const char* xml;
        double value;
        const char* shown;
    };
    // firstDigitOrder is the place value of the leftmost cell and each further cell is worth a
    // tenth of the one before, so order 1 with three cells shows 1.25 as "125". Only zeros left of
    // the units are blanked: 5 becomes "_5", but 0.05 keeps its zeros as "005". An order of 50
    // shows 42 just as 10 would. Values outside the range are clamped, 99 to 24, and a NaN shows
    // as 0 here.
    const Case cases[] {
        { "<NumericDisplay digitsNum='2' firstDigitOrder='10' minValue='1' maxValue='11'/>", 5, "_5" },
        { "<NumericDisplay digitsNum='2' firstDigitOrder='10' minValue='1' maxValue='11'/>", 11, "11" },
        { "<NumericDisplay digitsNum='2' firstDigitOrder='10' minValue='0' maxValue='11'/>", 0, "_0" },
        { "<NumericDisplay digitsNum='3' firstDigitOrder='1' minValue='0' maxValue='9'/>", 1.25, "125" },
        { "<NumericDisplay digitsNum='3' firstDigitOrder='1' minValue='0' maxValue='9'/>", 0.05, "005" },
        { "<NumericDisplay digitsNum='2' firstDigitOrder='50' minValue='0' maxValue='99'/>", 42, "42" },
        { transposeXml, -7, "-_7" },
        { transposeXml, 0, " _0" },
        { transposeXml, 99, " 24" },
        // A range wider than the cells: saturates at nines, no digit past the strip.
        { "<NumericDisplay digitsNum='2' firstDigitOrder='10' minValue='0' maxValue='150'><digits "
          "resource='TestDigits.png'/></NumericDisplay>",
          150, "99" },
        { "<NumericDisplay digitsNum='2' firstDigitOrder='10' minValue='0' maxValue='150'><digits "
          "resource='TestDigits.png'/></NumericDisplay>",
          std::nan (""), "_0" },
    };
    for (const auto& c : cases)
    {
        NumericDisplay display ("n");
        t.load (display, c.xml);
        display.setValue (c.value, false);
        EXPECT_EQ (cells (display), c.shown) << c.xml << " " << c.value;
        render (display); // never reads outside a strip (ASan)
    }

    // Frames drawn: minus, blank, 7.
    NumericDisplay display ("n");
    t.load (display, transposeXml);
    display.setValue (-7, false);
    const auto picture = render (display);
    // The minus stays in the leftmost cell instead of moving up to the digit. Frame 0 of the digit
    // strip is the blank, so digit d is frame d + 1 and the 7 is frame 8.
    EXPECT_EQ (shownFrame (picture, "TestSign", 0, 0), 1);
    EXPECT_EQ (shownFrame (picture, "TestDigits", 6, 0), 0);
    EXPECT_EQ (shownFrame (picture, "TestDigits", 12, 0), 8);
    // The XML gives no size, so the width comes from the strips: three cells of 6 px.
    EXPECT_EQ (display.getWidth(), 18);
}

TEST (NumericDisplay, DragsStepByTheDigitUnderTheMouseOrContinuously)
{
    Tables t;
    auto* transpose = t.parameter ("Transpose");
    struct Case
    {
        const char* xml;
        float downX;
        float dy;
        double start;
        double expected;
    };
    // Dragging up raises the value. The transpose display moves one step per full 20 px and drops
    // the remainder: 39 px gives 5 + 1, 40 px gives 5 + 2, 19 px gives nothing, and 2000 px down
    // stops at the minimum. Without the control attribute the pressed cell sets the step: with 10
    // px cells, x 2 hits the tens (30 to 40) and x 12 the units (30 to 31).
    const Case cases[] {
        { transposeXml, 9, -39, 5, 6 },
        { transposeXml, 9, -40, 5, 7 },
        { transposeXml, 9, 19, 5, 5 },
        { transposeXml, 9, 2000, 5, -24 },
        { "<NumericDisplay digitsNum='2' firstDigitOrder='10' minValue='0' maxValue='99'><size width='20' "
          "height='8'/></NumericDisplay>",
          2, -25, 30, 40 },
        { "<NumericDisplay digitsNum='2' firstDigitOrder='10' minValue='0' maxValue='99'><size width='20' "
          "height='8'/></NumericDisplay>",
          12, -25, 30, 31 },
        { "<NumericDisplay digitsNum='2' firstDigitOrder='10' minValue='0' maxValue='99'><size width='20' "
          "height='8'/></NumericDisplay>",
          12, -20, 30, 31 },
        // Digits from the sixth on keep a usable drag distance.
        { "<NumericDisplay digitsNum='8' minValue='0' maxValue='99999999'><size width='80' height='8'/></NumericDisplay>", 79,
          -10, 0, 2 },
    };
    for (const auto& c : cases)
    {
        NumericDisplay display ("n");
        t.load (display, c.xml);
        // The start value goes in after loading, so it replaces whatever the binding brought in.
        display.setValue (c.start, false);
        drag (display, { c.downX, 20 }, { { c.downX, 20 + c.dy } });
        EXPECT_DOUBLE_EQ (display.getValue(), c.expected) << c.xml << " dy " << c.dy;
    }

    // A bound display writes each changed value between the gesture's ends.
    NumericDisplay display ("n");
    t.load (display, transposeXml);
    display.setValue (5, false);
    // Probe and listener are attached after the start value is set, so their logs hold nothing but
    // the drag.
    ParameterProbe host (transpose);
    RecordingListener listener;
    display.addListener (&listener);
    // Both moves are measured from the press at y 20, not from each other: 20 px up gives 6 and 40
    // px up gives 7. Two changed values between begin and end make the four host entries.
    drag (display, { 9, 20 }, { { 9, 0 }, { 9, -20 } });
    EXPECT_EQ (transpose->getIntValue(), 7);
    ASSERT_EQ (host.log.size(), 4);
    EXPECT_EQ (host.log[0], "gesture begin");
    EXPECT_EQ (host.log[3], "gesture end");
    EXPECT_EQ (listener.log.joinIntoString (","), "begin,value,value,end");
}

TEST (NumericDisplay, BlinkingStartsOnceForEveryCell)
{
    Tables t;
    NumericDisplay display ("n");
    t.load (display, transposeXml);
    display.setBlinking (true);
    // The repeated call must not upset the running blink; the cells still have to be in step
    // below.
    display.setBlinking (true);
    EXPECT_TRUE (display.getSignCell()->isBlinkTimerRunning());
    EXPECT_EQ (display.getDigitCell (1)->getBlinkPeriod(), 200);
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return display.getDigitCell (0)->isBlinkPhaseOn(); }));
    // No messages are pumped between the two reads, so no timer can flip a phase in between and
    // the comparison is exact.
    EXPECT_EQ (display.getSignCell()->isBlinkPhaseOn(), display.getDigitCell (1)->isBlinkPhaseOn());
    display.setBlinking (false);
    EXPECT_FALSE (display.getDigitCell (0)->isBlinkTimerRunning());
}

TEST (NoteDisplay, ShowsLetterSignAndOctaveAndDragsBySemitones)
{
    Tables t;
    auto* zone = t.parameter ("Zone Beginning");
    // The three strips share the 30 px width, which puts the letter at x 0, the sign at 10 and the
    // octave at 20.
    const juce::String xml = "<NoteDisplay><size width='30' height='15'/><gfx><notes resource='TestNotes.png'/>"
                             "<tones resource='TestTones.png'/><octaves resource='TestOctaves.png'/></gfx>"
                             "<links><link as='connectedTo' param='Zone Beginning'/></links></NoteDisplay>";
    struct Case
    {
        int value;
        int letter, tone, octave;
    };
    // Letters count from 1 at C, the tone frame is 1 for a sharp and 2 for a natural, and the
    // octave frame is value / 12 + 1. For 127 that is 127 / 12 = 10, so octave frame 11, and
    // remainder 7, a G, so letter 5 and natural.
    for (auto c : { Case { 60, 1, 2, 6 }, Case { 61, 1, 1, 6 }, Case { 127, 5, 2, 11 }, Case { 0, 1, 2, 1 } })
    {
        // The parameter is set before the display exists, so the picture is right only if loading
        // itself takes over the current value.
        zone->setIntValue (c.value, false);
        NoteDisplay display ("z");
        t.load (display, xml);
        EXPECT_EQ (display.getBounds().getWidth(), 30);
        EXPECT_EQ (display.getBounds().getHeight(), 15);
        const auto picture = render (display);
        EXPECT_EQ (shownFrame (picture, "TestNotes", 0, 0), c.letter) << c.value;
        EXPECT_EQ (shownFrame (picture, "TestTones", 10, 0), c.tone) << c.value;
        EXPECT_EQ (shownFrame (picture, "TestOctaves", 20, 0), c.octave) << c.value;
    }

    zone->setIntValue (60, false);
    NoteDisplay display ("z");
    t.load (display, xml);
    struct Drag
    {
        float dy;
        int note;
    };
    // One semitone per full 20 px, up being higher: 19 px leaves 60, 45 px down drops two notes to
    // 58, and the far drag stops at 127.
    for (auto d : { Drag { -19, 60 }, Drag { -20, 61 }, Drag { 45, 58 }, Drag { -2000, 127 } })
    {
        zone->setIntValue (60, false);
        // The same display serves every drag, so it is put back to 60 by hand here instead of
        // waiting for a queued update.
        display.updateFromParameter (zone);
        drag (display, { 5, 5 }, { { 5, 5 + d.dy } });
        EXPECT_EQ (display.getNote(), d.note) << d.dy;
        EXPECT_EQ (zone->getIntValue(), d.note) << d.dy;
    }

    display.setBlinking (true);
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return ! display.isBlinkPhaseOn(); }));
    // While the blink phase is off the letter cell shows frame 8, which lies after the seven
    // letters.
    EXPECT_EQ (shownFrame (render (display), "TestNotes", 0, 0), 8);
    // Blinking is still switched on here, so this also shows that a disabled display falls back to
    // frame 0 regardless of it.
    display.setEnabled (false);
    EXPECT_EQ (shownFrame (render (display), "TestOctaves", 20, 0), 0);
}

TEST (TextDisplay, FontMetricsCellsAndEditing)
{
    Tables t;
    GFXDisplay display ("Preset");
    t.load (display,
            "<Display name='Preset' backgroundColour='ff000000'><gfx resource='TestFont.png' fontHeight='9' firstASCII=' '/>"
            "<pos left='3' top='4'/><size width='140' height='11'/></Display>");
    // 96 glyphs starting at the space, code 32, end at 32 + 96 - 1 = 127. The 140 px width holds
    // 20 cells, so a glyph is 7 px wide.
    EXPECT_EQ (display.getGlyphCount(), 96);
    EXPECT_EQ (display.getLastCharacter(), 127);
    EXPECT_EQ (display.getNumCells(), 20);
    EXPECT_EQ (display.getText(), "Preset");

    // Two listeners are used so that a notification reaching only one of them, or one of them
    // twice, shows up.
    struct Counter : GFXDisplayListener
    {
        void displayTextChanged (GFXDisplay*) override { ++calls; }
        int calls = 0;
    } first, second;
    display.addDisplayListener (&first);
    display.addDisplayListener (&second);

    // Escape restores the text and tells nobody.
    display.focusGained (juce::Component::focusChangedByMouseClick);
    ASSERT_TRUE (display.isEditing());
    display.keyPressed (juce::KeyPress ('x', {}, 'x'));
    EXPECT_EQ (display.getText(), "Presetx");
    display.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (display.getText(), "Preset");
    EXPECT_EQ (first.calls + second.calls, 0);

    // Return after typing tells every listener once.
    display.focusGained (juce::Component::focusChangedByMouseClick);
    // Focus puts the caret at the end, so backspace removes the final t and the typed T takes its
    // place.
    display.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
    display.keyPressed (juce::KeyPress ('T', juce::ModifierKeys::shiftModifier, 'T'));
    // Control characters and characters beyond the font are refused.
    display.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 1));
    display.keyPressed (juce::KeyPress (0xe9, {}, 0xe9));
    // Return with Ctrl held must not finish the edit; only the plain Return below does.
    display.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_TRUE (display.isEditing());
    display.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (display.getText(), "PreseT");
    EXPECT_FALSE (display.isEditing());
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);
    // Return has already ended the edit, so losing the focus afterwards must not report the same
    // text again.
    display.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_EQ (first.calls, 1);

    // A long text scrolls so the caret stays in view.
    display.focusGained (juce::Component::focusChangedByMouseClick);
    for (int i = 0; i < 30; ++i)
        display.keyPressed (juce::KeyPress ('a', {}, 'a'));
    // Six characters plus 30 typed ones put the caret at 36. With 20 cells the view starts at 36 -
    // 19 = 17, which leaves the caret in the last cell.
    EXPECT_EQ (display.getCaretPosition(), 36);
    EXPECT_EQ (display.getFirstVisible(), 36 - 19);
    display.keyPressed (juce::KeyPress (juce::KeyPress::homeKey));
    EXPECT_EQ (display.getFirstVisible(), 0);
    display.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    render (display);
}

TEST (TextDisplay, FloatDisplayKeepsThePointOutOfTheLastCellAndTakesOnlyNumbers)
{
    Tables t;
    auto* volume = t.parameter ("Master Volume");
    volume->setFloatValue (0.5f, false);
    // With 7 px glyphs the widths give 4, 2 and 5 cells. In two cells "0.5" would end on the
    // point, so a leading space shifts it and " 0" is what shows; in the wider ones the point is
    // not last and no space is added.
    for (auto [width, shown] : { std::pair { 28, "0.5" }, std::pair { 14, " 0.5" }, std::pair { 35, "0.5" } })
    {
        GFXDisplayFloat display ("f");
        t.load (display, "<DisplayFloat><gfx resource='TestFont.png' fontHeight='9'/><size width='" + juce::String (width)
                             + "' height='9'/><links><link as='connectedTo' param='Master Volume'/></links></DisplayFloat>");
        EXPECT_EQ (display.getText(), juce::String (shown)) << width;
    }
    GFXDisplayFloat display ("f");
    t.load (display, "<DisplayFloat><gfx resource='TestFont.png' fontHeight='9'/><size width='70' height='9'/></DisplayFloat>");
    display.focusGained (juce::Component::focusChangedByMouseClick);
    // The slash sits between the point and the digit 0 in ASCII, so a plain range check from '.'
    // to '9' would let it through.
    for (auto c : { '1', 'x', '.', '/', '5' })
        display.keyPressed (juce::KeyPress (c, {}, (juce::juce_wchar) c));
    EXPECT_TRUE (display.getText().endsWith ("1.5"));
    EXPECT_FALSE (display.getText().containsAnyOf ("x/"));
}

TEST (TextDisplay, ShortOrMissingFontStripsDrawWithoutReadingOutside)
{
    // A strip too short for one glyph pair has no cells and draws nothing (the
    // sanitizer builds also see that nothing is read outside it); a missing strip
    // falls back to the framework's text.
    Tables t;
    struct Case
    {
        const char* gfx;
        bool fallbackText;
    };
    // A flat strip, a zero height and a height far beyond the strip all leave no glyphs. They
    // still count as having a strip, so they draw nothing, unlike the missing file.
    for (const auto& c : { Case { "<gfx resource='TestFlat.png' fontHeight='9'/>", false },
                           Case { "<gfx resource='TestFont.png' fontHeight='0'/>", false },
                           Case { "<gfx resource='TestFont.png' fontHeight='5000'/>", false },
                           Case { "<gfx resource='Missing.png' fontHeight='9'/>", true } })
    {
        GFXDisplay display ("d");
        t.load (display, juce::String ("<Display name='Ab'>") + c.gfx + "<size width='140' height='11'/></Display>");
        display.focusGained (juce::Component::focusChangedByMouseClick);
        // Typing moves the caret and the scroll position, which has to work with zero cells as
        // well.
        display.keyPressed (juce::KeyPress ('a', {}, 'a'));
        EXPECT_EQ (display.getNumCells(), 0) << c.gfx;
        EXPECT_EQ (anyPixelDrawn (render (display)), c.fallbackText) << c.gfx;
        display.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    }
}

TEST (PatternNumberDisplay, ShowsMarkLetterSignAndOctave)
{
    Tables t;
    const juce::String cellsXml = "<gfx><firstDigit resource='TestPattern1.png'/><secondDigit resource='TestPattern2.png'/>"
                                  "<thirdDigit resource='TestPattern3.png'/><fourthDigit resource='TestPattern4.png'/></gfx>";
    PatternNumberDisplay display ("p");
    t.load (display, "<PatternNumberDisplay notePatternMin='36'>" + cellsXml + "</PatternNumberDisplay>");
    struct Case
    {
        int value;
        int frames[4];
    };
    // The first cell stays at 11. The letter frame starts at 11 for C, so the G of 127 is 15; the
    // third cell is 11 for a sharp and 12 for a natural; the octave is value / 12 + 1. The value
    // 12 lies below notePatternMin and is shown as 36, hence octave frame 36 / 12 + 1 = 4.
    for (const auto& c : { Case { 60, { 11, 11, 12, 6 } }, Case { 61, { 11, 11, 11, 6 } }, Case { 12, { 11, 11, 12, 4 } },
                           Case { 127, { 11, 15, 12, 11 } } })
    {
        display.setPatternNumber (c.value);
        const auto picture = render (display);
        const char* strips[] { "TestPattern1", "TestPattern2", "TestPattern3", "TestPattern4" };
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ (display.getCell (k)->getFrame(), c.frames[k]) << c.value << " cell " << k;
            // A frame number may lie past the end of a short strip. The cell still reports it, but
            // nothing may be drawn, which shownFrame returns as -1.
            const int expected = c.frames[k] < teststrips::find (strips[k]).frames ? c.frames[k] : -1;
            EXPECT_EQ (shownFrame (picture, strips[k], 8 * k, 0), expected) << c.value << " cell " << k;
        }
    }
    display.setEnabled (false);
    EXPECT_EQ (display.getCell (0)->getFrame(), 0);

    // Without a gfx element no cells are made, and setting a number must still work.
    PatternNumberDisplay bare ("b");
    t.load (bare, "<PatternNumberDisplay/>");
    bare.setPatternNumber (64);
    EXPECT_EQ (bare.getNumCells(), 0);
    PatternNumberDisplay plain ("q");
    // An empty gfx element does make the four cells, which split the given size evenly: 100 / 4 =
    // 25 px each, so the last one starts at 75.
    t.load (plain, "<PatternNumberDisplay><size width='100' height='40'/><gfx/></PatternNumberDisplay>");
    ASSERT_EQ (plain.getNumCells(), 4);
    EXPECT_EQ (plain.getCell (3)->getBounds(), juce::Rectangle<int> (75, 0, 25, 40));
}
