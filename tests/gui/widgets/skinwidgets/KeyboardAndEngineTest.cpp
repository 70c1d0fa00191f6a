// The widgets on a real processor: the skin keyboard plays into its
// keyboard state, and a knob turned with the mouse reaches the engine and the
// host as one edit.
#include "WidgetTestSupport.h"
#include "gui/widgets/GFXKnob.h"
#include "gui/widgets/GFXPanel.h"
#include "gui/widgets/ImageMidiKeyboard.h"
#include "gui/widgets/PianoRollMidiKeyboard.h"
#include "parameters/ParameterIds.h"
#include "processor/Tessaron.h"
#include "support/EditorSupport.h"
#include "support/TestSupport.h"

using namespace widgettest;

namespace
{
// x counts from the keyboard's left edge. In this table frames is 2 to the power of left + right +
// 1, one bit for each neighbour that shapes the picture and one for the key itself: D with 2 and 2
// has 32, a black key with 1 and 1 has 8. Change left or right and the strip and frame count must
// change with them.
struct Key
{
    int x;
    int left, right;
    const char* strip;
    int frames;
    bool black;
};
// One octave from C-3 (36), white keys 10 px wide, black keys 6 px.
const Key octave[] {
    { 0, 0, 2, "TestKeyWhite8", 8, false },    { 7, 1, 1, "TestKeyBlack8", 8, true },
    { 10, 2, 2, "TestKeyWhite32", 32, false }, { 17, 1, 1, "TestKeyBlack8", 8, true },
    { 20, 2, 1, "TestKeyWhite16", 16, false }, { 30, 0, 2, "TestKeyWhite8", 8, false },
    { 37, 1, 1, "TestKeyBlack8", 8, true },    { 40, 2, 2, "TestKeyWhite32", 32, false },
    { 47, 1, 1, "TestKeyBlack8", 8, true },    { 50, 2, 2, "TestKeyWhite32", 32, false },
    { 57, 1, 1, "TestKeyBlack8", 8, true },    { 60, 2, 1, "TestKeyWhite16", 16, false },
};

// Key positions are given in the panel's coordinates, like the keyboard's own, which is why 100
// and 50 are added to each. The 70 px width is seven white keys of 10 px.
juce::String keyboardXml()
{
    juce::String keys;
    for (const auto& k : octave)
        keys << "<Key left='" << k.left << "' right='" << k.right << "'><gfx resource='" << k.strip << ".png' framesNum='"
             << k.frames << "'/><size width='" << (k.black ? 6 : 10) << "' height='" << (k.black ? 25 : 40) << "'/><pos left='"
             << (100 + k.x) << "' top='50'/></Key>";
    return "<Panel><size width='300' height='200'/><controls>"
           "<MidiKeyboard name='Keyboard' firstKey='36' lastKey='47'><pos left='100' top='50'/><size width='70' height='40'/>"
           "<Keys>"
           + keys + "</Keys></MidiKeyboard></controls></Panel>";
}

// Whether each key shows its record's frame where no other key covers it.
void expectPicturesMatchRecords (ImageMidiKeyboard& keyboard)
{
    const auto picture = render (keyboard);
    for (int i = 0; i < 12; ++i)
    {
        // The octave table starts at key 36, so index i and key 36 + i belong together here and in
        // the loops below.
        const auto& k = octave[i];
        const int frame = keyboard.getRecord (36 + i).frame;
        auto expected = teststrips::frame (k.strip, frame);
        // Black keys overlap the white ones down to y 25, so a white key is compared only in its
        // lowest 10 px, from y 30. Black keys lie on top and are compared whole.
        if (! k.black)
            expected = expected.getClippedImage ({ 0, 30, 10, 10 });
        EXPECT_TRUE (showsImageAt (picture, expected, k.x, k.black ? 0 : 30)) << "key " << 36 + i;
    }
}

// Logs only the slot and the kind of call. Values are dropped and updateDisplay is ignored, so the
// order of begin, automate and end can be compared directly.
struct RecordingSink : HostNotificationSink
{
    void automate (int slot, float) override { log.add ("automate " + juce::String (slot)); }
    void beginEdit (int slot) override { log.add ("begin " + juce::String (slot)); }
    void endEdit (int slot) override { log.add ("end " + juce::String (slot)); }
    void updateDisplay() override {}
    juce::StringArray log;
};

// Plays one note and returns its RMS level on channel 0. Two results can be compared only because
// each call releases the note and runs 44100 more samples before returning, so the next call does
// not start on top of a ringing note.
float levelOfNote (Tessaron& processor)
{
    juce::AudioBuffer<float> out (22, 4096);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
    out.clear();
    processor.processBlock (out, midi);
    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    juce::AudioBuffer<float> tail (22, 44100);
    processor.processBlock (tail, off); // let the note die away
    // The first 1024 samples are skipped to keep the start of the note out of the level; 1024 +
    // 3072 is the full 4096.
    return out.getRMSLevel (0, 1024, 3072);
}
} // namespace

TEST (ImageKeyboard, PressingAKeyChangesOnlyItsNeighbourhoodAndPlaysTheNote)
{
    auto processor = std::make_unique<Tessaron>();
    processor->prepareToPlay (44100.0, 512);
    Tables t;
    GFXPanel panel ("p");
    t.load (panel, keyboardXml(), testsupport::editorOf (*processor));
    panel.setVisible (true);
    ASSERT_EQ (panel.getNumControllers(), 1);
    auto* keyboard = dynamic_cast<ImageMidiKeyboard*> (panel.getController (0));
    ASSERT_NE (keyboard, nullptr);
    EXPECT_EQ (keyboard->getBounds(), juce::Rectangle<int> (100, 50, 70, 40));
    expectPicturesMatchRecords (*keyboard);

    // Compared again after the press and after the release, so the test also proves that every key
    // returns to its starting frame.
    int before[12];
    for (int i = 0; i < 12; ++i)
        before[i] = keyboard->getRecord (36 + i).frame;

    // F#-3 (42): the key under a press. Off screen the framework's hit test
    // cannot run, so the test plays the note as the framework does after
    // the widget accepted the press.
    const auto press = mouseAt (*keyboard, { 39, 5 }, { 39, 5 });
    EXPECT_EQ (keyboard->getRectangleForKey (42).contains (39.0f, 5.0f), true);
    ASSERT_TRUE (keyboard->mouseDownOnKey (42, press));
    processor->keyboardState.noteOn (keyboard->getMidiChannel(), 42, 0.8f);
    // Both sides are booleans: a key's frame must differ exactly when it is 41, 42 or 43. A key
    // further away that changes fails just like a neighbour that does not.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (keyboard->getRecord (36 + i).frame != before[i], 36 + i >= 41 && 36 + i <= 43) << "key " << 36 + i;
    EXPECT_EQ (keyboard->getRecord (41).frame, 1); // F: right neighbour F# down
    // A key that is down alone shows frame 2 to the power of left + right: 1 + 1 gives 4 for F#,
    // and 2 + 1 gives 8 for the E further down.
    EXPECT_EQ (keyboard->getRecord (42).frame, 4); // F#: itself down
    EXPECT_EQ (keyboard->getRecord (43).frame, 2); // G: left neighbour F# down
    expectPicturesMatchRecords (*keyboard);

    // The processor merges the keyboard's note into its MIDI and sounds it.
    juce::AudioBuffer<float> out (22, 2048);
    out.clear();
    juce::MidiBuffer none;
    // The MIDI buffer is empty, so the sound can come only from the note held in keyboardState.
    processor->processBlock (out, none);
    EXPECT_GT (out.getMagnitude (0, 0, 2048), 1e-3f);

    processor->keyboardState.noteOff (keyboard->getMidiChannel(), 42, 0.0f);
    // Called directly, so the test need not wait for the real timer to run.
    keyboard->timerCallback();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (keyboard->getRecord (36 + i).frame, before[i]) << "key " << 36 + i;

    // Notes played by the host show within one timer period.
    processor->keyboardState.noteOn (1, 40, 1.0f);
    keyboard->timerCallback();
    EXPECT_EQ (keyboard->getRecord (40).frame, 8);
    processor->keyboardState.allNotesOff (1);
}

TEST (ImageKeyboard, KeyWidthAndPianoRollGeometry)
{
    juce::MidiKeyboardState state;
    ImageMidiKeyboard keyboard (state, juce::MidiKeyboardComponent::horizontalKeyboard, "k");
    keyboard.setAvailableRange (41, 83);
    keyboard.setSize (961, 100);
    keyboard.updateKeyWidth();
    // 41 to 83 spans 25 white keys: four from F to B and three octaves of seven. The expected
    // width is (961 - 1) / 25 = 38.4, so one pixel is left out of the division.
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), 38.4f);

    PianoRollMidiKeyboard roll (state, juce::MidiKeyboardComponent::horizontalKeyboard);
    // Key edges are rounded to whole pixels, with halves going to the even number: 5.5 becomes 6
    // and 2.5 becomes 2. Neighbours share the rounded edge, so there is no gap, but their widths
    // differ, 6 and 5 px or 2 and 3 px.
    EXPECT_EQ (roll.getKeyPosition (0, 5.5f), juce::Range<float> (0.0f, 6.0f));
    EXPECT_EQ (roll.getKeyPosition (1, 5.5f), juce::Range<float> (6.0f, 11.0f));
    EXPECT_EQ (roll.getKeyPosition (0, 2.5f), juce::Range<float> (0.0f, 2.0f));
    EXPECT_EQ (roll.getKeyPosition (1, 2.5f), juce::Range<float> (2.0f, 5.0f));
}

TEST (KnobOnTheProcessor, ATurnReachesTheEngineAndTheHostAsOneEdit)
{
    auto processor = std::make_unique<Tessaron>();
    processor->prepareToPlay (44100.0, 512);
    auto* volume = processor->parameterManager.findParameterByName ("Master Volume");
    ASSERT_NE (volume, nullptr);
    // Only a parameter assigned to a slot can show up in the sink's log under that number.
    processor->assignHostParameter (0, volume);
    RecordingSink host;
    processor->setHostNotificationSink (&host);

    // Measured before the knob is touched, as the reference for the level after the turn.
    const float loud = levelOfNote (*processor);
    ASSERT_GT (loud, 1e-4f);

    Tables t;
    GFXKnob knob ("Volume");
    knob.setSize (40, 40);
    knob.bindParameter (volume);
    // Gives the knob the parameter's current value at once, so the drag starts from 0.5 without
    // pumping messages.
    knob.updateFromParameter (volume);
    drag (knob, { 20, 20 }, { { 20, 60 }, { 20, 120 } }); // 100 px down: 0.5 -> 0.1

    EXPECT_NEAR (volume->getNormalisedValue(), 0.1f, 0.01f);
    const float quiet = levelOfNote (*processor);
    EXPECT_LT (quiet, loud * 0.5f);

    // At least one automate call must lie between begin and end; how many there are is left open.
    ASSERT_GE (host.log.size(), 3);
    EXPECT_EQ (host.log[0], "begin 0");
    EXPECT_EQ (host.log[host.log.size() - 1], "end 0");
    for (int i = 1; i < host.log.size() - 1; ++i)
        EXPECT_EQ (host.log[i], "automate 0");
    // host is declared after processor and so is destroyed first; without this the processor would
    // keep a pointer to a dead sink while it shuts down.
    processor->setHostNotificationSink (nullptr);
}

TEST (KnobOnTheProcessor, AnEditEndsInTheSlotItBeganInWhenTheEditedLayerChangesMidDrag)
{
    auto processor = std::make_unique<Tessaron>();
    auto& parameters = processor->parameterManager;
    // The same control on two layers sits in two slots, so the log shows which layer an edit was
    // reported for.
    processor->assignHostParameter (1, parameters.findParameterByName ("Layer 1 VCO Frequency"));
    processor->assignHostParameter (2, parameters.findParameterByName ("Layer 2 VCO Frequency"));
    RecordingSink host;
    processor->setHostNotificationSink (&host);

    Tables t;
    GFXKnob knob ("Frequency");
    knob.setSize (40, 40);
    // The knob is bound to the parameter of the layer being edited, not to a fixed layer, so
    // changing the selection redirects it.
    auto* frequency = parameters.getParameter (ParameterId::vcoFrequency);
    knob.bindParameter (frequency);
    knob.updateFromParameter (frequency);

    // Layer 2 becomes the edited layer (a program change, or the host's
    // automation of the selection) while the knob is held.
    const juce::Point<float> from { 20, 20 };
    knob.mouseDown (mouseAt (knob, from, from));
    // This move comes before the layer changes, so the gesture is already open in slot 1.
    knob.mouseDrag (mouseAt (knob, { 20, 10 }, from, juce::ModifierKeys::leftButtonModifier, true));
    parameters.setIntValue (ParameterId::selectedLayer, 2);
    knob.mouseDrag (mouseAt (knob, { 20, 0 }, from, juce::ModifierKeys::leftButtonModifier, true));
    knob.mouseUp (mouseAt (knob, { 20, 0 }, from, juce::ModifierKeys::leftButtonModifier, true));

    // selectedLayer counts from 1 and getEditedLayer from 0. If the switch had not happened, the
    // checks below would pass without testing anything.
    ASSERT_EQ (processor->getEditedLayer(), 1);
    ASSERT_GE (host.log.size(), 3);
    EXPECT_EQ (host.log[0], "begin 1");
    EXPECT_EQ (host.log[host.log.size() - 1], "end 1") << host.log.joinIntoString (", ");
    // Only begin and end are tied to slot 1; which slot the later moves are reported in is not
    // checked.
    EXPECT_EQ (host.log.indexOf ("begin 2"), -1) << host.log.joinIntoString (", ");
    EXPECT_EQ (host.log.indexOf ("end 2"), -1) << host.log.joinIntoString (", ");
    processor->setHostNotificationSink (nullptr);
}
