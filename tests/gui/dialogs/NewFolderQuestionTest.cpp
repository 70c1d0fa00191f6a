#include "DialogTestSupport.h"
#include "gui/dialogs/NewFolderQuestion.h"
#include "platform/SafePath.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
// The question as the save-as window lays it over its content: a name typed
// and Return pressed makes the folder under that name exactly, blanks at its
// ends included, or says why it made none and stays for another.
TEST (NewFolderQuestion, MakesTheFolderExactlyAsTypedOrSaysWhyNot)
{
    testsupport::TempFolder parent;
    const auto child = [&] (const juce::String& name) { return SafePath::child (parent.get(), name); };
    const auto exists = [&] (const juce::String& name) {
        struct stat info
        {};
        return ::lstat ((parent.get().getFullPathName() + "/" + name).toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
    };
    ASSERT_TRUE (child ("Taken").createDirectory());

    struct Case
    {
        juce::String typed;
        const char* word; // the start of the refusal, or empty when the folder is made
    };
    const Case cases[] = {
        { " lead", "" },
        { "trail ", "" },
        { "  both  ", "" },
        { "   ", "" }, // blanks alone are a name the file system takes
        { "a:b*c?", "" },
        { juce::String::repeatedString ("x", 255), "" },
        { "", "A folder needs a name" },
        { "..", "\"..\" cannot be the name" },
        { "a/b", "\"a/b\" cannot be the name" },
        { juce::String::repeatedString ("y", 256), "That name is too long" },
        { "Taken", "There's already something called \"Taken\"" },
    };
    NewFolderQuestion question;
    question.setSize (600, 500);
    for (const auto& c : cases)
    {
        juce::File made;
        question.onMade = [&] (const juce::File& f) { made = f; };
        question.ask (parent.get());
        question.getNameField().setText (c.typed, false);
        question.getNameField().onReturnKey();
        const juce::String word (c.word);
        if (word.isEmpty())
        {
            EXPECT_TRUE (exists (c.typed)) << "[" << c.typed << "]";
            EXPECT_EQ (made.getFileName(), c.typed);
            EXPECT_TRUE (question.getProblem().isEmpty()) << question.getProblem();
            EXPECT_FALSE (question.isVisible());
        }
        else
        {
            EXPECT_TRUE (question.getProblem().startsWith (word)) << "[" << c.typed << "]: " << question.getProblem();
            EXPECT_EQ (made, juce::File());
            EXPECT_TRUE (question.isVisible()) << "[" << c.typed << "]";
        }
    }
    // Nothing else was made: no name was cut or trimmed into another.
    EXPECT_EQ (parent.get().getNumberOfChildFiles (juce::File::findDirectories), 7);
}

// A refusal that quotes a long name is shown whole: its lines fit the space
// the question gives them, inside the question.
TEST (NewFolderQuestion, RefusalQuotingALongNameIsShownWhole)
{
    testsupport::TempFolder parent;
    const auto longName = juce::String::repeatedString ("abcdefghij", 25) + "abcd";
    ASSERT_TRUE (SafePath::child (parent.get(), longName).createDirectory());
    NewFolderQuestion question;
    question.setSize (600, 500);
    question.ask (parent.get());
    question.getNameField().setText (longName, false);
    question.getNameField().onReturnKey();
    ASSERT_TRUE (question.getProblem().contains (longName));
    const WrappedLabel* problem = nullptr;
    for (auto* c : question.getChildren())
        if (auto* label = dynamic_cast<WrappedLabel*> (c); label != nullptr && label->getText() == question.getProblem())
            problem = label;
    ASSERT_NE (problem, nullptr);
    EXPECT_GE (problem->getHeight(), problem->getHeightFor (problem->getWidth()));
    EXPECT_TRUE (question.getLocalBounds().contains (problem->getBounds())) << problem->getBounds().toString();

    // The next question starts with no word and its old size.
    question.ask (parent.get());
    EXPECT_EQ (problem->getHeight(), 40);
}
} // namespace
