// The synthesizer's editor, with and without its keyboard, asked what makes
// it show an alert quoting a long name or path, and every window it shows:
// each lies inside the editor's modal area, and the alert's last button
// answers it.
#include "EditorTestSupport.h"
#include "gui/browsers/PresetBrowserWindow.h"
#include "gui/browsers/PresetDirectoryColumn.h"
#include "gui/dialogs/AboutWindow.h"
#include "gui/dialogs/AlertWindow.h"
#include "gui/dialogs/GlobalPresetSettingsComponent.h"
#include "gui/dialogs/InstallFactoryPresetsWindow.h"
#include "gui/dialogs/OptionsWindow.h"
#include "gui/dialogs/TimbrePresetSettingsComponent.h"
#include "gui/editor/PresetController.h"
#include "gui/editor/TessaronEditor.h"
#include "processor/AudioProcessorEditorWrapper.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

using editortest::FakeChooser;

namespace
{
// One more copy than the whole ones that fit always reaches the length before the cut: 119 gives
// 14 copies, 126 letters, trimmed to 119.
juce::String nameOf (int length) { return juce::String::repeatedString ("Brightpad", length / 9 + 1).substring (0, length); }

// Shows the processor's editor in a wrapper window and empties the timbre root folder around each
// test. The bool parameter says whether the keyboard is visible.
class AlertsInEditor : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<Tessaron>();
        editor = testsupport::editorOf (*processor);
        ASSERT_NE (editor, nullptr);
        if (TessaronEditor::findControllerByName (editor, "MainPanel") == nullptr)
            GTEST_SKIP() << "no embedded skin";
        // Set before the wrapper is built, because the height is checked straight after: 691 with
        // the keyboard, 16 of it the status bar, or 474 without. The modal area is read only then,
        // so it belongs to this size.
        processor->keyboardVisible = GetParam();
        window = std::make_unique<AudioProcessorEditorWrapper> (*processor, *editor);
        ASSERT_EQ (editor->getHeight(), GetParam() ? 675 + 16 : 474);
        editor->getModalArea (area);

        timbres = processor->getPresetCollection (PresetKind::timbre);
        root = juce::File (timbres->getRootFolder().getPath());
        // Starts from an empty folder, since the rename test counts on its preset being the only
        // item in the first column.
        root.deleteRecursively();
        root.createDirectory();
    }

    void TearDown() override
    {
        // The wrapper was built on references to the processor and editor, so it goes while both
        // still exist.
        window.reset();
        root.deleteRecursively();
    }

    juce::Rectangle<int> inEditor (const juce::Component& c) const { return editor->getLocalArea (&c, c.getLocalBounds()); }

    // The alert shown inside the modal area with its buttons, and answered by
    // its last one: it hides and leaves the editor to the clicks.
    void expectInsideAndAnswered (Trelvik::AlertWindow* alert, const juce::String& what)
    {
        // A failed ASSERT leaves only this helper, not the calling test, so callers that use the
        // alert themselves check it for null first.
        ASSERT_NE (alert, nullptr) << what;
        ASSERT_TRUE (alert->isVisible()) << what;
        const auto bounds = inEditor (*alert);
        EXPECT_TRUE (area.contains (bounds)) << what << ": " << bounds.toString() << " in " << area.toString();
        EXPECT_TRUE (bounds.contains (inEditor (alert->getCloseButton()))) << what;
        for (int i = 0; i < alert->getNumButtons(); ++i)
            EXPECT_TRUE (bounds.contains (inEditor (*alert->getButton (i)))) << what << ": button " << i;
        // triggerClick() posts the click as a message instead of running it at once, so the loop
        // has to be pumped until the alert's covering window hides.
        alert->getButton (alert->getNumButtons() - 1)->triggerClick();
        EXPECT_TRUE (testsupport::pumpUntil ([&] { return ! alert->getCoveringWindow().isVisible(); })) << what;
    }

    std::unique_ptr<Tessaron> processor;
    // Not owned here: it belongs to the processor and outlives the wrapper window.
    TessaronEditor* editor = nullptr;
    std::unique_ptr<AudioProcessorEditorWrapper> window;
    juce::Rectangle<int> area;
    PresetCollection* timbres = nullptr;
    juce::File root;
    FakeChooser chooser;
    // Declared after chooser so that it is built later and destroyed first, never outliving the
    // object it refers to.
    FileChooserLauncher::ScopedOverride useChooser { chooser };
};

// Names typed into the save-as window and the browser's rename field that
// the naming rule refuses, and a preset that could not be saved in a deep
// folder: each alert quotes them whole.
TEST_P (AlertsInEditor, AlertsQuotingLongNamesAndPathsFitTheEditor)
{
    // Lengths of 120, 201 and 300 characters; the first ends in a space, which the alert must
    // quote too.
    const juce::String names[] = { nameOf (119) + " ", nameOf (201), nameOf (300) };
    for (const auto& name : names)
    {
        // The answer stands in for the user's choice, so it has to be set before savePresetAs()
        // asks for a file.
        chooser.answer = root.getChildFile (name);
        editor->savePresetAs (PresetKind::timbre);
        auto* alert = editor->getSaveFailedAlert();
        ASSERT_NE (alert, nullptr);
        EXPECT_TRUE (alert->getMessageLabel().getText().contains (name));
        expectInsideAndAnswered (alert, "save as " + juce::String (name.length()));
    }

    auto deep = root;
    // Each pass adds a separator and 60 letters, 61 characters, so the path ends between 400 and
    // 460 long. getChildFile() only builds the path and creates no folder. The file name stays
    // short, leaving the path to make the message long.
    while (deep.getFullPathName().length() < 400)
        deep = deep.getChildFile (nameOf (60));
    chooser.answer = deep.getChildFile ("Pad");
    editor->savePresetAs (PresetKind::timbre);
    ASSERT_NE (editor->getSaveFailedAlert(), nullptr);
    EXPECT_TRUE (editor->getSaveFailedAlert()->getMessageLabel().getText().contains (deep.getFullPathName()));
    expectInsideAndAnswered (editor->getSaveFailedAlert(), "a path of " + juce::String (deep.getFullPathName().length()));

    // The browser's rename of a preset.
    ASSERT_TRUE (processor->savePresetFile (timbres, root.getChildFile ("Pad.vktmbr").getFullPathName()));
    // The preset was written straight to disk, so the collection is rescanned before the browser
    // lists it.
    timbres->rescan();
    auto* browserWindow = editor->getPresets().getBrowserWindow (PresetKind::timbre);
    browserWindow->show();
    auto& browser = browserWindow->getBrowser();
    browser.setPathToReveal (root.getFullPathName(), true);
    testsupport::pumpMessages (30);
    // Null if the first column is missing or of another kind, so the assert comes before its use.
    auto* column = dynamic_cast<PresetBrowser::PresetDirectoryColumn*> (browser.getColumn (0));
    ASSERT_NE (column, nullptr);
    ASSERT_EQ (column->getNumItems(), 1);
    for (const auto& name : names)
    {
        // Row 0 is the sole preset. A refused rename must leave it in place, which lets the next
        // name use the same column and row.
        column->renameItem (0, name);
        auto* alert = browser.getErrorAlert();
        ASSERT_NE (alert, nullptr);
        EXPECT_TRUE (alert->getMessageLabel().getText().contains (name));
        expectInsideAndAnswered (alert, "rename " + juce::String (name.length()));
    }
    // After three refusals the file still has its first name.
    EXPECT_TRUE (root.getChildFile ("Pad.vktmbr").existsAsFile());
    browserWindow->hide();
}

// Every window the editor shows lies inside its modal area.
TEST_P (AlertsInEditor, EveryWindowOfTheEditorFitsIt)
{
    std::vector<std::pair<juce::String, ModalComponent*>> windows {
        { "options", &editor->getOptionsWindow() },
        { "about", editor->getAboutWindow() },
        { "factory presets", editor->getInstallFactoryPresetsWindow() },
        { "global preset settings", editor->getPresets().getGlobalPresetSettingsWindow() },
        { "timbre preset settings", editor->getPresets().getTimbrePresetSettingsWindow() },
    };
    // Browsers are labelled by the number of their kind, which is what a failure message shows.
    for (auto kind : allPresetKinds)
        windows.push_back ({ "browser " + juce::String ((int) kind), editor->getPresets().getBrowserWindow (kind) });
    for (const auto& [what, shown] : windows)
    {
        ASSERT_NE (shown, nullptr) << what;
        shown->show();
        EXPECT_TRUE (area.contains (inEditor (*shown))) << what << ": " << inEditor (*shown).toString();
        // Hidden again before the next one, so each window is measured with the earlier ones
        // closed.
        shown->hide();
    }
}

// Bool() supplies false and true, so the two tests run as four, each with its own processor and
// editor.
INSTANTIATE_TEST_SUITE_P (KeyboardShownAndHidden, AlertsInEditor, ::testing::Bool());
} // namespace
