/*
 * Exercises a text field that draws its own text and creates a ModalTextEditor only when an edit
 * first begins, passing it the name, text and listeners. While editing in a real window, the
 * editor is lifted onto the desktop, and it goes back into the field, hidden, when Return ends the
 * edit. Listener calls are logged as strings, so the tests can compare their order as well as
 * their number. The first two tests need no window; those built on TextInputUnderX skip when no X
 * display can be prepared.
 */
#include "DialogTestSupport.h"
#include "gui/dialogs/TextInput.h"
#include "support/TestSupport.h"

namespace
{
// Keeps the callbacks in order of arrival. A commit also records the editor's text at that moment,
// so joining the entries with "|" shows what was committed and what came before or after it.
struct ModalLog : ModalTextEditor::ModalListener
{
    void modalTextChanged (ModalTextEditor*) override { events.add ("changed"); }
    void modalTextCommitted (ModalTextEditor* e) override { events.add ("committed " + e->getText()); }
    void modalTextCancelled (ModalTextEditor*) override { events.add ("cancelled"); }
    void modalEditingFinished (ModalTextEditor*) override { events.add ("finished"); }
    juce::StringArray events;
};

TEST (TextInput, EditorIsMadeOnTheFirstEditAndTakesOverTheField)
{
    juce::Component parent;
    TextInput field;
    parent.addAndMakeVisible (field);
    field.setName ("Author");
    field.setBounds (0, 0, 120, 20);
    field.setText ("Anna");
    ModalLog log;
    // Added while there is no editor yet, so the field has to hold the listener until it can hand
    // it over.
    field.addModalListener (&log);
    EXPECT_EQ (field.getEditor(), nullptr);

    field.setEditOnSingleClick (false);
    field.setEditOnDoubleClick (true);
    field.mouseDown (dialogtest::mouseEventAt (field, { 5, 5 }));
    EXPECT_EQ (field.getEditor(), nullptr); // single clicks ignored

    field.mouseDoubleClick (dialogtest::mouseEventAt (field, { 5, 5 }));
    auto* editor = field.getEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->isVisible());
    EXPECT_EQ (editor->getName(), "Author");
    EXPECT_EQ (editor->getText(), "Anna");
    // The editor starts 2 pixels above the field and is 2 taller, 22 against 20, so both end at
    // the same bottom edge.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, -2, 120, 22));
    EXPECT_EQ (editor->findColour (juce::TextEditor::highlightColourId), juce::Colour (0xFFD3D3D3));
    EXPECT_TRUE (editor->findColour (juce::TextEditor::backgroundColourId).isTransparent());

    // Typing reaches the field and the listener handed over to the editor.
    editor->insertTextAtCaret ("Bo");
    // The change arrives through the message loop, hence the wait. The result is "Bo" and not
    // "AnnaBo", because the old text was selected when the editor opened and typing replaced it.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return field.getText() == "Bo"; }));
    EXPECT_TRUE (log.events.contains ("changed"));

    // The owner's setter reaches the editor without telling anyone.
    log.events.clear();
    field.setText ("Carl");
    EXPECT_EQ (editor->getText(), "Carl");
    // Gives a posted notification time to arrive; without this the empty log would prove nothing.
    testsupport::pumpMessages (30);
    EXPECT_TRUE (log.events.isEmpty());
}

TEST (TextInput, DrawsItsColoursAndSkipsTransparentOnes)
{
    TextInput field;
    field.setBounds (0, 0, 100, 20);
    field.setText ("Name");
    auto image = dialogtest::render (field);
    EXPECT_EQ (image.getPixelAt (50, 0), juce::Colours::white);
    // This point lies to the right of the short text, so it shows the bare background.
    EXPECT_EQ (image.getPixelAt (90, 10), juce::Colour (0xFFE3E3E3));

    field.setColour (TextInput::backgroundColourId, juce::Colours::transparentBlack);
    field.setColour (TextInput::outlineColourId, juce::Colours::transparentBlack);
    image = dialogtest::render (field);
    EXPECT_TRUE (image.getPixelAt (50, 0).isTransparent());
    EXPECT_TRUE (image.getPixelAt (90, 10).isTransparent());
}

// The editing round trip needs a real window and keyboard focus: these run
// under a virtual X server (the xvfb test of this folder) and skip elsewhere.
class TextInputUnderX : public ::testing::Test
{
protected:
    // Puts the window on screen before any edit starts, since the editor needs a desktop and
    // focus. The text is set before the log is attached, so "Old" leaves no entry in it.
    void SetUp() override
    {
        if (! dialogtest::prepareXServer())
            GTEST_SKIP() << "needs an X display";
        window.setBounds (100, 100, 300, 100);
        window.addAndMakeVisible (field);
        window.addAndMakeVisible (other);
        field.setBounds (10, 10, 200, 20);
        other.setBounds (10, 50, 50, 20);
        // Without this, grabbing the focus for it could not take the focus away from the editor.
        other.setWantsKeyboardFocus (true);
        window.addToDesktop (0);
        window.setVisible (true);
        window.toFront (true);
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return window.isShowing(); }));
        field.setText ("Old");
        field.addModalListener (&log);
    }

    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when the window never reached the desktop.
        if (window.isOnDesktop())
            window.removeFromDesktop();
    }

    // Opens the editor and waits until it is on the desktop and holds the keyboard focus, as both
    // may need the message loop to run. It uses EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    ModalTextEditor& startEditing()
    {
        field.showEditor();
        auto* editor = field.getEditor();
        EXPECT_TRUE (testsupport::pumpUntil ([&] { return editor->isOnDesktop() && editor->hasKeyboardFocus (false); }));
        return *editor;
    }

    juce::Component window;
    TextInput field;
    juce::Component other;
    ModalLog log;
};

TEST_F (TextInputUnderX, ReturnCommitsOnceThenFinishes)
{
    auto& editor = startEditing();
    // Lifted out at the same place on the screen.
    EXPECT_EQ (editor.getScreenBounds().getPosition(), field.getScreenPosition() - juce::Point<int> (0, 2));
    editor.setText ("New", true);
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return log.events.contains ("finished"); }));
    // Keeps the loop running after the end was reported, so that a second commit, say from the
    // focus leaving the editor, would still show up in the log.
    testsupport::pumpMessages (50);
    EXPECT_EQ (editor.getParentComponent(), &field);
    EXPECT_FALSE (editor.isVisible());
    // Removes every "changed" entry, leaving only the order in which the edit ended.
    log.events.removeString ("changed");
    EXPECT_EQ (log.events.joinIntoString ("|"), "committed New|finished");
    EXPECT_EQ (field.getText(), "New");

    // Return without a change commits nothing.
    log.events.clear();
    auto& again = startEditing();
    again.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return log.events.contains ("finished"); }));
    EXPECT_EQ (log.events.joinIntoString ("|"), "finished");
}

TEST_F (TextInputUnderX, EscapeRestoresAndReportsTheEndBeforeTheCancel)
{
    auto& editor = startEditing();
    editor.setText ("Typed", true);
    // The typed text must have reached the field before Escape, so that finding "Old" afterwards
    // shows a real restore.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return field.getText() == "Typed"; }));
    editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // The cancel is reported last, so waiting for it means the finish is already logged.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return log.events.contains ("cancelled"); }));
    log.events.removeString ("changed");
    EXPECT_EQ (log.events.joinIntoString ("|"), "finished|cancelled");
    EXPECT_EQ (field.getText(), "Old");
}

// The window holding the field hidden while its text is edited on the desktop
// (the host hid the editor): the edit is cancelled as Escape cancels it, and
// the lifted field leaves the screen.
TEST_F (TextInputUnderX, HidingTheWindowCancelsTheEdit)
{
    auto& editor = startEditing();
    editor.setText ("Typed", true);
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return field.getText() == "Typed"; }));
    // The editor is on the desktop in its own right, not inside this window, so hiding the window
    // does not by itself take it off the screen.
    window.setVisible (false);
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return log.events.contains ("cancelled"); }));
    log.events.removeString ("changed");
    EXPECT_EQ (log.events.joinIntoString ("|"), "finished|cancelled");
    EXPECT_EQ (field.getText(), "Old");
    EXPECT_FALSE (editor.isOnDesktop());
}

TEST_F (TextInputUnderX, ClickingElsewhereEndsEditingLikeReturn)
{
    auto& editor = startEditing();
    editor.setText ("Elsewhere", true);
    // Moving the focus stands in for the click: losing it is what commits the text.
    other.grabKeyboardFocus();
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return log.events.contains ("finished"); }));
    log.events.removeString ("changed");
    EXPECT_EQ (log.events.joinIntoString ("|"), "committed Elsewhere|finished");
    // Waits on its own, as the field may take over the text only after the finish is reported.
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return field.getText() == "Elsewhere"; }));
}
} // namespace
