// The author update of the presets page, the global and timbre preset
// settings windows and the pitch-tracking view they hold.
#include "DialogTestSupport.h"
#include "gui/dialogs/GlobalPresetSettingsComponent.h"
#include "gui/dialogs/PitchTrackingComponent.h"
#include "gui/dialogs/TessaronPresetsSettingsComponent.h"
#include "gui/dialogs/TimbrePresetSettingsComponent.h"
#include "parameters/ParameterModulationMatrix.h"
#include "processor/Tessaron.h"
#include "support/TestSupport.h"
#include <atomic>
#include "parameters/LayerParameterLayout.h"
#include "parameters/ParameterIds.h"

namespace
{
// A processor whose collections, asked for from the author worker, hold the
// worker until the test lets go or the worker is asked to stop.
class HeldProcessor : public Tessaron
{
public:
    PresetCollection* getPresetCollection (PresetKind kind) override
    {
        // getCurrentThread() is null on a thread that JUCE did not start, so the test's own calls
        // pass straight through and only the worker is held.
        if (juce::Thread::getCurrentThread() != nullptr)
        {
            // Set before the loop, so that the test can wait until the worker is really inside the
            // walk and only then cancel, close or destroy.
            workerArrived = true;
            // The exit check lets a stop request free the worker while holdWorker is still true;
            // without it the worker would stay here until the test let go.
            while (holdWorker && ! juce::Thread::currentThreadShouldExit())
                juce::Thread::sleep (1);
        }
        return Tessaron::getPresetCollection (kind);
    }

    // Atomic because the test's thread and the worker both use them while the worker runs.
    std::atomic<bool> holdWorker { false }, workerArrived { false };
};

struct Rig
{
    // Declared first, so it is in place before the processor is constructed and stays until the
    // processor is gone. The desktop comes last and is destroyed first.
    testsupport::ScopedConfigHome home;
    HeldProcessor processor;
    ParameterManager& parameters = processor.parameterManager;
    dialogtest::StyledDesktop desktop { 1100, 700 };
};

// Writes a small preset named after its file and creates the folder if needed. Author and id go
// into the XML unescaped, so pass plain text without quotes, ampersands or angle brackets.
juce::File writePreset (const juce::File& file, const juce::String& author, const juce::String& id)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<Preset name=\"" + file.getFileNameWithoutExtension() + "\" author=\"" + author + "\" id=\"" + id
                          + "\"><param name=\"Master Volume\" value=\"0.5\"/></Preset>");
    return file;
}

// Reads the file from disk again, not through a collection, so a test sees what was really
// written. The text for an unreadable file equals no author used here, so a damaged file fails the
// comparison.
juce::String authorOf (const juce::File& file)
{
    auto xml = juce::parseXML (file);
    return xml != nullptr ? xml->getStringAttribute ("author") : juce::String ("(unreadable)");
}

// Builds an event at a point in the component's own coordinates. The tests hand it straight to the
// mouse handlers, for drags, moves and exits as well as presses, so what it carries is the
// position and the button.
juce::MouseEvent pressAt (juce::Component& c, juce::Point<int> p, bool right)
{
    const auto now = juce::Time::getCurrentTime();
    const auto mods = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), juce::ModifierKeys (mods), 1.0f,
                             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p.toFloat(), now, 1, false);
}
} // namespace

TEST (PresetsSettingsPage, AuthorFieldDirectoryAndUpdateOfTheUsersOwnPresets)
{
    Rig rig;
    // Set before the page is built, because the page's author field is expected to start with it.
    rig.processor.presetAuthor = "Old";
    const auto settings = rig.processor.getSettingsDirectory();
    // Three presets of different kinds that differ in their id: only the first carries the id of
    // this processor's owner, and only that one may get the new author.
    const auto own = writePreset (settings.getChildFile ("Presets/Mine/Own.vkprst"), "Old", rig.processor.getPresetOwnerId());
    const auto factory = writePreset (settings.getChildFile ("Timbres/Factory.vktmbr"), "Trelvik", "0");
    const auto foreign = writePreset (settings.getChildFile ("Delay/Foreign.vkfx2"), "Someone", "Elsewhere-7");
    // The files were written directly to disk, so each collection has to scan again before it can
    // know them.
    for (auto kind : { PresetKind::global, PresetKind::timbre, PresetKind::delay })
        rig.processor.getPresetCollection (kind)->rescan();

    TessaronPresetsSettingsComponent page (rig.processor);
    rig.desktop.addAndMakeVisible (page);
    page.setSize (600, 300);
    EXPECT_EQ (page.getAuthorField().getText(), "Old");
    EXPECT_EQ (page.getDirectoryLabel().getText(), "Presets directory: " + settings.getFullPathName());
    EXPECT_EQ (page.getDirectoryLabel().getBounds(), juce::Rectangle<int> (0, page.getPanel().getBottom(), 600, 50));

    // A committed edit is the author from now on, even an empty one.
    page.getAuthorField().createEditor();
    auto* editor = page.getAuthorField().getEditor();
    // false sets the text without a notification; the edit counts only when modalTextCommitted()
    // is called by hand on the next line.
    editor->setText ("New Author", false);
    page.modalTextCommitted (editor);
    EXPECT_EQ (rig.processor.presetAuthor, "New Author");

    page.buttonClicked (&page.getUpdateButton());
    auto& window = page.getUpdateWindow();
    EXPECT_TRUE (window.isVisible());
    // The OK button is enabled when the worker has finished, so waiting for it makes the file
    // checks below safe from a half-done walk.
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return window.getOkButton().isEnabled(); }));
    EXPECT_EQ (window.getMessageLine().getText(), "Operation completed.");
    EXPECT_FALSE (window.getCancelButton().isEnabled());
    EXPECT_FALSE (window.getProgressLine().isVisible());

    EXPECT_EQ (authorOf (own), "New Author");
    EXPECT_EQ (authorOf (factory), "Trelvik");
    EXPECT_EQ (authorOf (foreign), "Someone");

    window.buttonClicked (&window.getOkButton());
    EXPECT_FALSE (window.isVisible());
}

TEST (PresetsSettingsPage, CancelAndClosingStopTheWalk)
{
    Rig rig;
    TessaronPresetsSettingsComponent page (rig.processor);
    rig.desktop.addAndMakeVisible (page);
    auto& window = page.getUpdateWindow();

    // Cancel while the worker is inside the walk.
    rig.processor.holdWorker = true;
    page.buttonClicked (&page.getUpdateButton());
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return rig.processor.workerArrived.load(); }));
    EXPECT_TRUE (window.getCancelButton().isEnabled());
    EXPECT_FALSE (window.getOkButton().isEnabled());
    window.buttonClicked (&window.getCancelButton());
    // Cancelling also ends with an enabled OK button, so the message is what tells a cancelled run
    // from a completed one.
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return window.getOkButton().isEnabled(); }));
    EXPECT_EQ (window.getMessageLine().getText(), "Operation has been cancelled.");
    window.buttonClicked (&window.getOkButton());

    // The close button ends the walk before the window goes: the editor
    // never works beside a running worker.
    rig.processor.workerArrived = false;
    page.buttonClicked (&page.getUpdateButton());
    EXPECT_EQ (window.getMessageLine().getText(), "Operation can take a while. Please wait...");
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return rig.processor.workerArrived.load(); }));
    window.buttonClicked (&window.getCloseButton());
    EXPECT_FALSE (window.isVisible());
    // Checked without pumping any messages: closing has to wait for the worker itself, not just
    // ask it to stop.
    EXPECT_FALSE (window.isUpdating());

    // And a page destroyed mid-walk takes its worker with it.
    rig.processor.workerArrived = false;
    {
        // The inner scope destroys this page while its worker is held. The rig outlives it, so the
        // processor is still there until the worker has ended.
        TessaronPresetsSettingsComponent another (rig.processor);
        rig.desktop.addAndMakeVisible (another);
        another.buttonClicked (&another.getUpdateButton());
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return rig.processor.workerArrived.load(); }));
    }
    rig.processor.holdWorker = false;
}

TEST (GlobalPresetSettingsWindow, EditsAndFollowsArpeggioSyncMode)
{
    Rig rig;
    GlobalPresetSettingsComponent window (rig.processor);
    window.setSize (550, 250);
    EXPECT_EQ (window.getSyncModeGroup().getSelectedIndex(), 2); // "Each independent", the default
    EXPECT_EQ (window.getSyncModeGroup().getPosition(), juce::Point<int> (10, 40));
    // The OK button keeps 15 pixels to the right edge and 25 to the bottom.
    EXPECT_EQ (window.getOkButton().getPosition(),
               juce::Point<int> (550 - window.getOkButton().getWidth() - 15, 250 - window.getOkButton().getHeight() - 25));

    window.getSyncModeGroup().setSelectedIndex (1, true);
    // The 1 is the parameter's index, not the choice: getTextValue() takes an index, as it does
    // with curve3 in the next test.
    EXPECT_EQ (rig.parameters.getTextValue (1), "All Together");
    rig.parameters.setIntValue (ParameterId::arpeggioSyncMode, 0);
    // A change made in the parameters reaches the window through the message loop, so the group
    // follows only after pumping.
    testsupport::pumpMessages (30);
    EXPECT_EQ (window.getSyncModeGroup().getSelectedIndex(), 0);
}

TEST (TimbrePresetSettingsWindow, FollowsTheSelectedLayerAndEditsItsTimbre)
{
    Rig rig;
    using LayerParameterLayout::indexOfCopy;
    // Copies count from 0 and the selected layer from 1, so layer 3 is copy 2 here and 3 where
    // selectedLayer is set.
    const int curve3 = indexOfCopy (2, ParameterId::velocityDynamicsCurve);
    const int sustain3 = indexOfCopy (2, ParameterId::sustainPedalEnabled);
    // Layer 3 differs from layer 1 in all three settings and its pitch scale.
    rig.parameters.setTextValue (curve3, "Concave2");
    rig.parameters.setBoolValue (sustain3, false);
    rig.parameters.setTextValue (indexOfCopy (2, ParameterId::polyphonyMode), "Stack");
    rig.processor.getMatrix (2).setPitchScale (60, 0.25f, true);

    TimbrePresetSettingsComponent window (rig.processor);
    window.setSize (931, 345);
    // The window starts on layer 1, which still has its defaults, so the values prepared for layer
    // 3 must not show yet.
    EXPECT_EQ (window.getVelocityGroup().getSelectedIndex(), 3);
    EXPECT_EQ (window.getSustainGroup().getSelectedIndex(), 1);
    EXPECT_EQ (window.getPolyphonyGroup().getSelectedIndex(), 0);
    EXPECT_EQ (window.getPitchTracking().getModulationMatrix(), &rig.processor.getMatrix (0));

    rig.parameters.setIntValue (ParameterId::selectedLayer, 3);
    testsupport::pumpMessages (50);
    // The curves run from "Convex3" at index 0 through "Linear" at 3 to "Concave2" at 5.
    EXPECT_EQ (window.getVelocityGroup().getSelectedIndex(), 5);
    EXPECT_EQ (window.getSustainGroup().getSelectedIndex(), 0);
    EXPECT_EQ (window.getPolyphonyGroup().getSelectedIndex(), 1);
    // The pitch view has to change its matrix along with the layer; the value set for note 60
    // beforehand shows that it also reads the new one.
    EXPECT_EQ (window.getPitchTracking().getModulationMatrix(), &rig.processor.getMatrix (2));
    EXPECT_FLOAT_EQ (window.getPitchTracking().getValue (60), 0.25f);

    // Choices go to the edited layer.
    window.getSustainGroup().setSelectedIndex (1, true);
    EXPECT_TRUE (rig.parameters.getBoolValue (sustain3));
    window.getVelocityGroup().setSelectedIndex (0, true);
    EXPECT_EQ (rig.parameters.getTextValue (curve3), "Convex3");
    // Layer 1 must keep its curve while layer 3 is being edited.
    EXPECT_EQ (rig.parameters.getTextValue (indexOfCopy (0, ParameterId::velocityDynamicsCurve)), "Linear");
}

// The three groups of the "Miscellaneous" page fit the page, frames whole,
// at the window's size and with the look the editor gives it after that.
TEST (TimbrePresetSettingsWindow, MiscellaneousGroupsShowTheirWholeFrames)
{
    Rig rig;
    TimbrePresetSettingsComponent window (rig.processor);
    window.setSize (931, 345);
    rig.desktop.addAndMakeVisible (window);
    // Sent after the size is set, as the look can change the sizes of the groups once they have
    // been laid out.
    window.sendLookAndFeelChange();
    window.getTabs().setCurrentTabIndex (1);
    const auto picture = dialogtest::render (window);
    for (auto* group : { &window.getVelocityGroup(), &window.getSustainGroup(), &window.getPolyphonyGroup() })
    {
        const auto area = window.getLocalArea (group, group->getLocalBounds());
        // The first and last pixel columns of the group, taken at half its height. getRight() lies
        // one past the last column, hence the - 1. A frame cut off by the page would show another
        // brightness there.
        for (const int x : { area.getX(), area.getRight() - 1 })
        {
            const auto pixel = picture.getPixelAt (x, area.getCentreY());
            EXPECT_NEAR (pixel.getBrightness(), juce::Colour (0xFF7C7C7C).getBrightness(), 0.01f)
                << group->getTitle() << ": no frame edge at x " << x << " but " << pixel.toDisplayString (true);
        }
    }
}

// The key row names its C keys as every note display names notes, and each
// name stands whole inside its key: "C-0", never a cut "C-".
TEST (PitchTrackingView, KeyLabelsAreNoteNamesThatFitTheirKeys)
{
    juce::MidiKeyboardState state;
    PitchTrackingComponent view (state);
    auto& keys = view.getKeyboard();
    // Only C keys are labelled, with the note divided by 12: 60 gives 5, while 120 gives 10 and is
    // written "H". The others, 127 among them, stay without text.
    const struct
    {
        int note;
        const char* label;
    } labels[] = {
        { 0, "C-0" }, { 12, "C-1" }, { 60, "C-5" }, { 108, "C-9" }, { 120, "C-H" }, { 61, "" }, { 62, "" }, { 127, "" },
    };
    for (const auto& l : labels)
        EXPECT_EQ (keys.getWhiteNoteText (l.note), l.label) << l.note;

    // The labels' ink: what a picture with unseen labels lacks.
    const auto picture = keys.createComponentSnapshot (keys.getLocalBounds());
    // The second picture is the same but for invisible labels, so the pixels in which the two
    // differ are the labels' ink.
    keys.setColour (juce::MidiKeyboardComponent::textLabelColourId, juce::Colours::transparentBlack);
    const auto unlabelled = keys.createComponentSnapshot (keys.getLocalBounds());
    for (int note = 0; note <= 120; note += 12)
    {
        const auto label = keys.getWhiteNoteText (note);
        const auto key = keys.getRectangleForKey (note);
        const auto font = keys.getKeyLabelFont (label);
        EXPECT_LE (font.getStringWidthFloat (label), key.getWidth() - 1.0f) << label;

        // The whole name in that font, drawn where nothing can cut it.
        juce::Image whole (juce::Image::ARGB, 60, 30, true);
        {
            // The inner scope ends the drawing before the pixels are read.
            juce::Graphics g (whole);
            g.setColour (juce::Colours::black);
            g.setFont (font);
            g.drawSingleLineText (label, 10, 20);
        }
        // Both limits start on the wrong side, so the first pixel with ink sets them both. If none
        // is found, right stays below left.
        int wholeLeft = whole.getWidth(), wholeRight = -1;
        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
                if (whole.getPixelAt (x, y).getAlpha() != 0)
                {
                    wholeLeft = juce::jmin (wholeLeft, x);
                    wholeRight = juce::jmax (wholeRight, x);
                }

        // Inside its key and as wide as the whole name.
        int left = picture.getWidth(), right = -1;
        // Looks up to 8 pixels beyond the key on both sides, so that ink spilling over its edges
        // is found, and stays within the picture for the outermost keys.
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = juce::jmax (0, (int) key.getX() - 8); x < juce::jmin (picture.getWidth(), (int) key.getRight() + 8); ++x)
                if (picture.getPixelAt (x, y) != unlabelled.getPixelAt (x, y))
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                }
        // Fails when no ink was found at all, since the starting values would make the checks
        // below meaningless.
        ASSERT_GE (right, left) << label;
        EXPECT_GE (left, (int) key.getX()) << label;
        EXPECT_LT (right, (int) std::ceil (key.getRight())) << label;
        // A name that had been cut would be narrower than the one drawn freely; one pixel of
        // difference is allowed for glyphs starting at a fraction of a pixel.
        EXPECT_NEAR (right - left, wholeRight - wholeLeft, 1) << label;
    }
}

TEST (PitchTrackingView, ClicksLinesAndDragsSetTheScaleOfTheAttachedMatrix)
{
    juce::MidiKeyboardState keyboard;
    ParameterModulationMatrix matrix;
    PitchTrackingComponent view (keyboard);
    view.setModulationMatrix (&matrix);
    // 128 notes of 7 pixels each make 896, and the height of 200 stands for the range from 0 to 1.
    ASSERT_EQ (view.getGraphArea(), juce::Rectangle<int> (0, 0, 896, 200));
    EXPECT_FLOAT_EQ (view.getValue (127), matrix.getPitchScale (127));

    // Top edge 1, bottom edge 0, outside clamps; x = 896 is still note 127.
    const struct
    {
        // The note is x / 7: 73 gives 10, while 896 would give 128 and is held at 127. The value
        // is 1 - y / 200, kept between 0 and 1: y 100 gives 0.5 and y -40 gives 1.
        int x, y, note;
        float value;
    } clicks[] = {
        { 7 * 10 + 3, 0, 10, 1.0f }, { 7 * 11, 200, 11, 0.0f }, { 7 * 12, -40, 12, 1.0f },
        { 7 * 13, 260, 13, 0.0f },   { 896, 100, 127, 0.5f },
    };
    for (auto& c : clicks)
    {
        view.mouseDown (pressAt (view, { c.x, c.y }, false));
        EXPECT_FLOAT_EQ (view.getValue (c.note), c.value) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ (matrix.getPitchScale (c.note), c.value);
    }
    // One pixel beyond 896 the click is ignored, so the value from the last case must remain.
    const float before = matrix.getPitchScale (127);
    view.mouseDown (pressAt (view, { 897, 10 }, false));
    EXPECT_FLOAT_EQ (matrix.getPitchScale (127), before);

    // Right click at note 20, left click at note 100: a straight line between.
    view.mouseDown (pressAt (view, { 20 * 7, 150 }, true));
    EXPECT_TRUE (view.isInLineMode());
    view.mouseDown (pressAt (view, { 100 * 7, 50 }, false));
    EXPECT_FALSE (view.isInLineMode());
    // y 150 gives 0.25 at note 20 and y 50 gives 0.75 at note 100, so note 60, halfway between,
    // gets 0.5.
    for (int note = 20; note <= 100; ++note)
        EXPECT_NEAR (matrix.getPitchScale (note), 0.25 + 0.5 * (note - 20) / 80.0, 1.0e-6) << note;

    // A vertical drag sets its note on every movement.
    view.mouseDown (pressAt (view, { 40 * 7 + 2, 20 }, false));
    for (const int y : { 60, 120, 180 })
    {
        // The x stays within note 40 while y goes down: 60 gives 0.7, 120 gives 0.4 and 180 gives
        // 0.1.
        view.mouseDrag (pressAt (view, { 40 * 7 + 2, y }, false));
        EXPECT_FLOAT_EQ (matrix.getPitchScale (40), 1.0f - y / 200.0f) << y;
    }

    // A scale read into the matrix (a preset) comes back to the view.
    matrix.setPitchScale (5, 0.75f, true);
    // The view learns of the change through the message loop, so its value is compared only after
    // pumping.
    testsupport::pumpMessages (30);
    EXPECT_FLOAT_EQ (view.getValue (5), 0.75f);
}

TEST (PitchTrackingView, TipNamesTheNoteAndValueAndFlipsAwayFromTheEdges)
{
    juce::MidiKeyboardState keyboard;
    PitchTrackingComponent view (keyboard);
    EXPECT_EQ (view.getTipText(), "");
    view.mouseMove (pressAt (view, { 60 * 7, 100 }, false));
    // 420 / 7 is note 60, and y 100 is halfway up; the tip shows the value in hundredths, so 0.5
    // reads 50.
    EXPECT_EQ (view.getTipText(), "C-5 : 50");
    EXPECT_EQ (view.getTipBox(), juce::Rectangle<int> (60 * 7 + 10, 110, 75, 20));
    view.mouseMove (pressAt (view, { 800, 150 }, false));
    // On the other side the box keeps the same distance of 10 from the pointer: 800 - 75 - 10 =
    // 715 and 150 - 20 - 10 = 120.
    EXPECT_EQ (view.getTipBox(), juce::Rectangle<int> (800 - 85, 120, 75, 20));
    view.mouseExit (pressAt (view, { 900, 230 }, false));
    EXPECT_EQ (view.getTipText(), "");
}
