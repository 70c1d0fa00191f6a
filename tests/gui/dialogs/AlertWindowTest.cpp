#include "DialogTestSupport.h"
#include "gui/dialogs/AlertWindow.h"
#include "presets/PresetFileName.h"
#include "gui/widgets/InterfaceFonts.h"
#include "support/TestSupport.h"

using dialogtest::StyledDesktop;
using Trelvik::AlertWindow;

namespace
{
using Factory = std::unique_ptr<AlertWindow> (*) (const juce::String&, const juce::String&, AlertWindow::Caller*);

struct Owner : AlertWindow::Caller
{
    explicit Owner (juce::Component& host) : desktop (host) {}

    void alertWindowResult (AlertWindow* a, int code) override
    {
        results.push_back ({ a, code });
        if (onResult)
            onResult();
    }

    // As the editors do: create, replace the old one, add, take the look, show.
    void ask (Factory factory, const juce::String& message)
    {
        alert = factory ("Question", message, this);
        desktop.addChildComponent (alert.get());
        alert->sendLookAndFeelChange();
        alert->show();
    }

    juce::Component& desktop;
    std::unique_ptr<AlertWindow> alert;
    std::vector<std::pair<AlertWindow*, int>> results;
    std::function<void()> onResult;
};

TEST (AlertWindow, FactoriesGiveTheirButtonsAndResultCodes)
{
    const char* const texts[] = { "Cancel", "No", "Yes", "OK", "Overwrite", "Save as", "Discard", "Replace" };
    for (int code = 0; code < 8; ++code)
        EXPECT_EQ (AlertWindow::getButtonText (code), texts[code]);

    struct Case
    {
        Factory factory;
        std::vector<int> codes;
    };
    const Case cases[] = {
        { &AlertWindow::createOkAlert, { 3 } },
        { &AlertWindow::createYesNoAlert, { 2, 1 } },
        { &AlertWindow::createYesCancelAlert, { 2, 0 } },
        { &AlertWindow::createSaveOverwriteDiscardAlert, { 5, 4, 6 } },
        { &AlertWindow::createReplaceCancelAlert, { 7, 0 } },
    };

    StyledDesktop desktop;
    Owner owner (desktop);
    for (const auto& c : cases)
    {
        for (size_t i = 0; i < c.codes.size(); ++i)
        {
            owner.results.clear();
            owner.ask (c.factory, "Do you want to overwrite preset 'Pad' ?");
            auto& alert = *owner.alert;
            EXPECT_EQ (alert.getTitle(), "Question");
            EXPECT_EQ (alert.getMessageLabel().getText(), "Do you want to overwrite preset 'Pad' ?");
            EXPECT_TRUE (alert.isBackgroundDimmed());
            ASSERT_EQ (alert.getNumButtons(), (int) c.codes.size());
            for (size_t j = 0; j < c.codes.size(); ++j)
            {
                EXPECT_EQ (alert.getButton ((int) j)->getButtonText(), texts[c.codes[j]]);
                EXPECT_EQ (alert.getResultCode ((int) j), c.codes[j]);
                if (j > 0) // left to right in the order of the table
                {
                    EXPECT_LT (alert.getButton ((int) j - 1)->getScreenX(), alert.getButton ((int) j)->getScreenX());
                }
            }

            alert.getButton ((int) i)->triggerClick();
            ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! owner.results.empty(); }));
            EXPECT_EQ (owner.results[0].first, &alert);
            EXPECT_EQ (owner.results[0].second, c.codes[i]);
            EXPECT_FALSE (alert.isVisible());
            testsupport::pumpMessages (20);
            EXPECT_EQ (owner.results.size(), 1u);
        }
    }
}

TEST (AlertWindow, CloseButtonEndsTheAlertWithoutAnAnswer)
{
    StyledDesktop desktop;
    Owner owner (desktop);
    owner.ask (&AlertWindow::createYesNoAlert, "Clear the map?");
    owner.alert->getCloseButton().triggerClick();
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! owner.alert->isVisible(); }));
    testsupport::pumpMessages (40);
    EXPECT_TRUE (owner.results.empty());
    EXPECT_FALSE (owner.alert->getCoveringWindow().isVisible());

    // Without a caller a result button only hides the alert.
    auto lonely = AlertWindow::createOkAlert ("T", "M", nullptr);
    desktop.addChildComponent (lonely.get());
    lonely->show();
    lonely->getButton (0)->triggerClick();
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! lonely->isVisible(); }));
}

TEST (AlertWindow, AnswerArrivesAfterTheButtonHasReturned)
{
    StyledDesktop desktop;
    Owner owner (desktop);
    owner.ask (&AlertWindow::createYesNoAlert, "Sure?");
    auto* alert = owner.alert.get();
    alert->buttonClicked (alert->getButton (1));
    EXPECT_FALSE (alert->isVisible());
    EXPECT_TRUE (owner.results.empty()); // never while the pressed button is on the stack
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! owner.results.empty(); }));
    EXPECT_EQ (owner.results[0].second, AlertWindow::no);

    // An alert deleted before its answer went out tells nobody.
    owner.results.clear();
    owner.ask (&AlertWindow::createYesNoAlert, "Again?");
    owner.alert->buttonClicked (owner.alert->getButton (0));
    owner.alert.reset();
    testsupport::pumpMessages (40);
    EXPECT_TRUE (owner.results.empty());
}

TEST (AlertWindow, OwnerMayReplaceOrDeleteTheAlertInsideItsAnswer)
{
    StyledDesktop desktop;
    Owner owner (desktop);
    int round = 0;
    owner.onResult = [&] {
        // The first answer asks the next question in place of the first alert,
        // the second answer deletes the alert that gave it.
        if (++round == 1)
            owner.ask (&AlertWindow::createReplaceCancelAlert, "Replace 'Pad' ?");
        else
            owner.alert.reset();
    };
    owner.ask (&AlertWindow::createSaveOverwriteDiscardAlert, "Preset 'Pad' was modified.");
    owner.alert->getButton (1)->triggerClick();
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return round == 1; }));
    ASSERT_NE (owner.alert, nullptr);
    EXPECT_TRUE (owner.alert->isVisible());
    EXPECT_EQ (owner.results.back().second, AlertWindow::overwrite);

    owner.alert->getButton (0)->triggerClick();
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return round == 2; }));
    EXPECT_EQ (owner.results.back().second, AlertWindow::replace);
    EXPECT_EQ (owner.alert, nullptr);
    testsupport::pumpMessages (30);
    EXPECT_EQ (desktop.getComponentAt (juce::Point<int> (5, 5)), &desktop);
}

TEST (AlertWindow, MeasuresToTheMessageWithinTheMinimum)
{
    StyledDesktop desktop;
    Owner owner (desktop);
    const auto font = InterfaceFonts::text();

    owner.ask (&AlertWindow::createOkAlert, "Short");
    auto* alert = owner.alert.get();
    EXPECT_EQ (alert->getWidth(), 250);
    EXPECT_EQ (alert->getHeight(), 120);
    const auto* ok = alert->getButton (0);
    EXPECT_EQ (ok->getHeight(), 28);
    juce::Rectangle<int> content;
    alert->getContentBounds (content);
    // The row stands right-aligned at the bottom of the content, the label above it.
    EXPECT_EQ (ok->getScreenBounds().getBottomRight() - alert->getScreenPosition(), content.getBottomRight());
    EXPECT_EQ (alert->getMessageLabel().getBounds(), content.withTrimmedBottom (28 + 10));
    EXPECT_EQ (alert->getMessageLabel().getFont(), font);

    // A message that fits in one line gives the alert its width; shown, it
    // is centred in the editor above its status bar.
    const juce::String oneLine ("Do you want to overwrite preset 'A rather long preset name for a pad' ?");
    owner.ask (&AlertWindow::createYesNoAlert, oneLine);
    EXPECT_EQ (owner.alert->getWidth(), owner.alert->getMessageLabel().getBorderSize().getLeftAndRight() + 16
                                            + (int) std::ceil (font.getStringWidthFloat (oneLine)));
    EXPECT_EQ (owner.alert->getX(), 400 - owner.alert->getWidth() / 2);

    EXPECT_TRUE (owner.alert->getValue (0).isVoid());
    owner.alert->addValue ("Pad");
    owner.alert->addValue (-1);
    EXPECT_EQ (owner.alert->getValue (0).toString(), "Pad");
    EXPECT_EQ ((int) owner.alert->getValue (1), -1);
    EXPECT_TRUE (owner.alert->getValue (2).isVoid());
    EXPECT_TRUE (owner.alert->getValue (-1).isVoid());
}

TEST (AlertWindow, DrawsItsFrameTitleAndButtonsOverTheDimmedEditor)
{
    StyledDesktop desktop (500, 300);
    Owner owner (desktop);
    owner.ask (&AlertWindow::createSaveOverwriteDiscardAlert, "Preset 'Warm Pad' was modified. Save the changes?");
    const auto image = dialogtest::render (desktop);
    dialogtest::saveImage (image, "alert-window");

    const auto origin = owner.alert->getPosition();
    const auto at = [&] (int x, int y) { return image.getPixelAt (origin.x + x, origin.y + y); };
    EXPECT_EQ (at (6, owner.alert->getHeight() / 2), juce::Colour (0xFFC5C5C5)); // window background
    EXPECT_EQ (at (1, owner.alert->getHeight() / 2), juce::Colour (0xFF444444)); // border
    EXPECT_EQ (at (60, 10), juce::Colour (0xFF444444)); // title bar
    EXPECT_NEAR (image.getPixelAt (2, 2).getRed(), 171, 1); // the dimmed editor
    // The close button shows the cross icon at the right of the title bar.
    auto& close = owner.alert->getCloseButton();
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (owner.alert->getWidth() - 27 - 10, 8, 27, 27));
    EXPECT_TRUE (close.getNormalImage().isValid());
}

// Every kind of alert, with the messages that quote what a user typed or
// where a file lies, in editors of the sizes the editor takes (with and
// without its keyboard) and smaller: the alert, its close button and every
// button lie inside the editor's modal area, the message wraps within the
// alert and is shown whole where the editor has the room, and the last
// button answers.
TEST (AlertWindow, FitsInsideItsEditorWhateverItsMessageQuotes)
{
    const auto name = [] (int length) { return juce::String::repeatedString ("Warmpad", length / 7 + 1).substring (0, length); };
    const auto refusal = [] (const juce::String& typed) {
        return PresetFileName::describe (PresetFileName::check (typed), typed);
    };
    juce::String deepPath ("/home/user/.config/Trelvik/Morvanta/Presets");
    while (deepPath.length() < 400)
        deepPath << "/" << name (40);
    struct Message
    {
        const char* what;
        juce::String text;
        bool shownWhole; // in the editor's sizes
    };
    const Message messages[] = {
        { "a short question", "Do you really want to delete selected items?", true },
        { "a name of 120 characters with a trailing blank", refusal (name (119) + " "), true },
        { "a name of 201 characters", refusal (name (201)), true },
        { "a name of 300 characters", refusal (name (300)), true },
        { "a path of 400 characters", "The preset could not be saved to '" + deepPath + "/Pad.vkprst'.", true },
        { "two lines", "Destination directory already contains some of moved presets.\nDo you want to replace them?", true },
        { "a wall of words", juce::String::repeatedString ("A long message for the alert. ", 200).trim(), false },
    };
    struct Editor
    {
        const char* what;
        int width, height, statusBar;
    };
    const Editor editors[] = {
        { "the editor with its keyboard", 1087, 675 + 16, 16 },
        { "the editor without its keyboard", 1087, 474, 16 },
        { "a small one", 500, 300, 0 },
    };
    const Factory factories[] = { &AlertWindow::createOkAlert, &AlertWindow::createYesNoAlert, &AlertWindow::createYesCancelAlert,
                                  &AlertWindow::createSaveOverwriteDiscardAlert, &AlertWindow::createReplaceCancelAlert };

    for (const auto& editor : editors)
    {
        StyledDesktop desktop (editor.width, editor.height, editor.statusBar);
        juce::Rectangle<int> area;
        desktop.getModalArea (area);
        const auto room = area.reduced (AlertWindow::marginInEditor);
        Owner owner (desktop);
        for (const auto& message : messages)
        {
            for (auto factory : factories)
            {
                const auto where = juce::String (editor.what) + ", " + message.what + ", "
                                   + AlertWindow::getButtonText (factory ("", "", nullptr)->getResultCode (0));
                owner.results.clear();
                owner.ask (factory, message.text);
                auto& alert = *owner.alert;
                const auto inEditor = [&] (const juce::Component& c) { return desktop.getLocalArea (&c, c.getLocalBounds()); };
                const auto bounds = inEditor (alert);
                EXPECT_TRUE (room.contains (bounds)) << where << ": " << bounds.toString();
                juce::Rectangle<int> content;
                alert.getContentBounds (content);
                content += bounds.getPosition();
                EXPECT_TRUE (bounds.contains (inEditor (alert.getCloseButton()))) << where;
                for (int i = 0; i < alert.getNumButtons(); ++i)
                    EXPECT_TRUE (content.contains (inEditor (*alert.getButton (i)))) << where << ": button " << i;

                // Each line within the label; the whole message in its lines.
                const auto& label = alert.getMessageLabel();
                const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
                EXPECT_TRUE (content.contains (inEditor (label))) << where;
                const auto lines = WrappedLabel::wrap (message.text, label.getFont(), textArea.getWidth());
                for (const auto& line : lines)
                    EXPECT_LE (label.getFont().getStringWidthFloat (line), (float) textArea.getWidth()) << where << ": " << line;
                const auto letters = [] (const juce::String& t) { return t.removeCharacters (" \n"); };
                EXPECT_EQ (letters (lines.joinIntoString ({})), letters (message.text)) << where;
                const bool whole = lines.size() * (int) std::ceil (label.getFont().getHeight()) <= textArea.getHeight();
                if (message.shownWhole && editor.width > 1000)
                {
                    EXPECT_TRUE (whole) << where << ": " << lines.size() << " lines in " << textArea.getHeight() << " pixels";
                }

                const int last = alert.getNumButtons() - 1;
                alert.getButton (last)->triggerClick();
                ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! owner.results.empty(); })) << where;
                EXPECT_EQ (owner.results[0].second, alert.getResultCode (last)) << where;
                EXPECT_FALSE (alert.isVisible()) << where;
            }
        }
    }
}

// Lines break at blanks, a word longer than a line inside it, and each
// paragraph starts a line; no line is wider than asked.
TEST (AlertWindow, MessagesWrapAtBlanksAndInsideWordsLongerThanALine)
{
    const auto font = InterfaceFonts::text();
    const auto width = [&] (const juce::String& t) { return (int) std::ceil (font.getStringWidthFloat (t)); };
    const juce::String path = juce::String::repeatedString ("/folder", 40);
    struct Case
    {
        juce::String text;
        int width;
        juce::StringArray lines; // empty: only the properties below
    };
    const Case cases[] = {
        { "Save the changes?", width ("Save the changes?"), { "Save the changes?" } },
        { "Save the changes?", width ("Save the ch"), { "Save the", "changes?" } },
        { "First line.\nSecond line.", 500, { "First line.", "Second line." } },
        { "a\n\nb", 500, { "a", "", "b" } },
        { "Saved to '" + path + "'.", 200, {} }, // lines of whole folders
        { path, 1, {} }, // a line takes one character at least
    };
    for (const auto& c : cases)
    {
        const auto lines = WrappedLabel::wrap (c.text, font, c.width);
        if (! c.lines.isEmpty())
        {
            EXPECT_EQ (lines, c.lines) << c.text << ": " << lines.joinIntoString ("|");
        }
        EXPECT_EQ (lines.joinIntoString ({}).removeCharacters (" \n"), c.text.removeCharacters (" \n")) << c.text;
        for (const auto& line : lines)
            EXPECT_TRUE (line.length() == 1 || font.getStringWidthFloat (line) <= (float) c.width) << line;
    }
}

// A path quoted in a message breaks after one of its "/" wherever a line ends
// inside it, never inside a folder's name that a "/" comes after; a name with
// no "/" to break at is broken where the line ends. Every line fits, and the
// lines give back the whole message, a blank left out only where a line ended.
TEST (AlertWindow, PathsBreakAfterASlashWhereTheyCan)
{
    const auto font = InterfaceFonts::text();
    const auto width = [&] (const juce::String& t) { return (int) std::ceil (font.getStringWidthFloat (t)); };
    juce::String deep ("/home/user/.config/Trelvik/Morvanta/Presets");
    while (deep.length() < 400)
        deep << "/missingfolder" << deep.length();
    const juce::String spaced ("/home/user/My Presets/Warm Pads and Leads/A Very Long Folder Name/Another One/Pad.vkprst");
    const juce::String longName = "/home/user/" + juce::String::repeatedString ("Averylongfoldername", 20) + "/Pad.vkprst";
    struct Case
    {
        const char* what;
        juce::String text;
        int width;
        juce::StringArray lines; // empty: only the properties below
    };
    const Case cases[] = {
        { "a folder's name at a line's end",
          "/home/user/missingfolder/Pad.vkprst",
          width ("/home/user/missingfold"),
          { "/home/user/", "missingfolder/", "Pad.vkprst" } },
        { "a quoted path after words",
          "Could not find '/home/user/missingfolder'.",
          width ("Could not find '/home/user/missi"),
          { "Could not find '/home/user/", "missingfolder'." } },
        { "a path's leading / stays with its name",
          "Saved to /missingfolder",
          width ("Saved to /missingf"),
          { "Saved to", "/missingfolder" } },
        { "a deep path without blanks", "The preset could not be saved to '" + deep + "/Pad.vkprst'.", 300, {} },
        { "a deep path in narrow lines", deep, 120, {} },
        { "a path with blanks", "The preset could not be saved to '" + spaced + "'.", 200, {} },
        { "a folder's name longer than a line", longName, 150, {} },
        { "nothing but separators", juce::String::repeatedString ("/", 300), 100, {} },
    };
    for (const auto& c : cases)
    {
        const auto lines = WrappedLabel::wrap (c.text, font, c.width);
        const juce::String where (c.what);
        if (! c.lines.isEmpty())
        {
            EXPECT_EQ (lines, c.lines) << where << ": " << lines.joinIntoString ("|");
        }
        int at = 0;
        for (int i = 0; i < lines.size(); ++i)
        {
            const auto& line = lines[i];
            EXPECT_LE (font.getStringWidthFloat (line), (float) c.width) << where << ": " << line;
            ASSERT_EQ (c.text.substring (at, at + line.length()), line) << where;
            at += line.length();
            if (i == lines.size() - 1)
                break;
            if (c.text[at] == ' ')
            {
                ++at;
                continue;
            }
            // Ended inside a word: after a "/" wherever the word's part on the
            // line has one past its leading "/" (and quote).
            const auto part = line.fromLastOccurrenceOf (" ", false, false).trimCharactersAtStart ("'\"/");
            if (part.containsChar ('/'))
            {
                EXPECT_TRUE (line.endsWithChar ('/')) << where << ": [" << line << "]";
            }
        }
        EXPECT_EQ (at, c.text.length()) << where;
    }
}
} // namespace
