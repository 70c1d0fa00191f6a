// Stepping and saving presets from the editor: the questions before changes
// are lost or files overwritten, and file names that never leave the kind's
// folder.
#include "EditorTestSupport.h"
#include "gui/dialogs/AlertWindow.h"
#include "presets/PresetFileName.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

using editortest::EditorRig;
using editortest::FakeChooser;

namespace
{
// Adds an empty timbre folder and a fake file dialog to the editor rig. The base class is built
// first, so the processor exists when the constructor asks it for the collection, and is destroyed
// last, after the override of the chooser has ended.
struct PromptRig : EditorRig
{
    PromptRig()
    {
        timbres = processor.getPresetCollection (PresetKind::timbre);
        root = juce::File (timbres->getRootFolder().getPath());
        // Each test starts from an empty folder of its own kind.
        root.deleteRecursively();
        root.createDirectory();
        // The folder was emptied on disk only; without the rescan the collection would still list
        // presets of an earlier test.
        timbres->rescan();
    }

    ~PromptRig() { root.deleteRecursively(); }

    void setName (const juce::String& name) { processor.setPresetName (timbres, name); }
    bool modified() { return processor.isPresetModified (timbres); }

    // Saves through the processor, so no question or dialog takes part. The missing folder is made
    // first, and the current preset name stays changed to the given one afterwards.
    juce::File saved (const juce::String& name, const juce::File& folder)
    {
        const auto file = folder.getChildFile (name + ".vktmbr");
        folder.createDirectory();
        setName (name);
        EXPECT_TRUE (processor.savePresetFile (timbres, file.getFullPathName())) << name;
        return file;
    }

    PresetCollection* timbres = nullptr;
    juce::File root;
    // Must stay above the override, which refers to it: members are destroyed in reverse order, so
    // the override goes first.
    FakeChooser chooser;
    FileChooserLauncher::ScopedOverride useChooser { chooser };
};

TEST (PresetPrompts, SaveAsPutsTheKindsExtensionInPlaceOfAnyOther)
{
    PromptRig rig;
    rig.setName ("Bright");
    rig.processor.setPresetModified (rig.timbres, true);
    rig.chooser.answer = rig.root.getChildFile ("Bright.txt");
    rig.editor.savePresetAs (PresetKind::timbre);

    ASSERT_EQ (rig.chooser.requests.size(), 1u);
    const auto& request = rig.chooser.requests[0];
    EXPECT_EQ (request.title, "Save current timbres");
    EXPECT_EQ (request.pattern, "*.vktmbr");
    // The proposed file is made of the kind's folder, the current name and the kind's extension,
    // whatever the dialog answers later.
    EXPECT_EQ (request.initialFile, rig.root.getChildFile ("Bright.vktmbr"));
    EXPECT_TRUE (request.save);
    EXPECT_TRUE (request.warnAboutOverwriting);
    EXPECT_TRUE (rig.root.getChildFile ("Bright.vktmbr").existsAsFile());
    EXPECT_FALSE (rig.root.getChildFile ("Bright.txt").exists());
    EXPECT_FALSE (rig.modified());

    // Typed without the extension over an existing file: the dialog never saw
    // that name, so the editor asks first.
    const auto before = rig.root.getChildFile ("Bright.vktmbr").loadFileAsString();
    rig.setName ("Changed");
    rig.chooser.answer = rig.root.getChildFile ("Bright");
    rig.editor.savePresetAs (PresetKind::timbre);
    auto* alert = rig.editor.getOverwriteAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (alert->isVisible());
    EXPECT_EQ (alert->getMessageLabel().getText(), "Do you want to overwrite preset 'Bright' ?");
    // Showing the question must not write anything; the file keeps its content until the answer is
    // yes.
    EXPECT_EQ (rig.root.getChildFile ("Bright.vktmbr").loadFileAsString(), before);

    // A cancelled dialog does nothing at all.
    rig.chooser.answer = juce::File();
    rig.editor.savePresetAs (PresetKind::timbre);
    // The same alert as before means no new question was raised, and the file count shows that
    // nothing was written.
    EXPECT_EQ (rig.editor.getOverwriteAlert(), alert);
    EXPECT_EQ (rig.root.getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST (PresetPrompts, NamesTheNamingRuleRefusesAreExplainedAndNeverSaved)
{
    PromptRig rig;
    rig.saved ("Escape", rig.root); // so a plain save would find a file to overwrite
    const juce::String names[] = { "../Escape", "Sub/Escape", "/tmp/Escape", "Escape.", "Is it?", "~Escape", ".Escape" };
    for (const auto& name : names)
    {
        // Cleared for each name, so the check below speaks of this name only and not of an earlier
        // request.
        rig.chooser.requests.clear();
        rig.setName (name);
        rig.editor.savePreset (PresetKind::timbre);
        EXPECT_TRUE (rig.chooser.requests.empty()) << name;
        // The refusal must come before the search for an existing file; otherwise a name like
        // "../Escape" could lead to a question about overwriting.
        EXPECT_EQ (rig.editor.getOverwriteAlert(), nullptr) << name;
        auto* alert = rig.editor.getSaveFailedAlert();
        ASSERT_NE (alert, nullptr) << name;
        EXPECT_EQ (alert->getMessageLabel().getText(), PresetFileName::describe (PresetFileName::check (name), name));
        EXPECT_TRUE (alert->getMessageLabel().getText().contains ("'" + name + "'")) << name;
    }
    // The one file is the "Escape" saved at the start, so none of the refused names left a second
    // one.
    EXPECT_EQ (rig.root.getNumberOfChildFiles (juce::File::findFiles), 1);
    // The place "../Escape" would have reached if its dots had been followed.
    EXPECT_FALSE (rig.root.getParentDirectory().getChildFile ("Escape.vktmbr").exists());

    // The same rule judges a name typed into the dialog.
    rig.chooser.answer = rig.root.getChildFile ("Is it?.vktmbr");
    rig.editor.savePresetAs (PresetKind::timbre);
    // The answer is also the path that would have been written, so it can be asked directly
    // whether the file came to exist.
    EXPECT_FALSE (rig.chooser.answer.exists());

    // An empty name asks for one in the dialog, inside the kind's folder; dots
    // inside a name are no path and are saved as they are.
    rig.chooser.requests.clear();
    // An empty name is not refused like the others: it leads to the dialog, which proposes
    // "Untitled" in its place.
    rig.setName ({});
    rig.chooser.answer = rig.root.getChildFile ("Pad..Warm.vktmbr");
    rig.editor.savePreset (PresetKind::timbre);
    ASSERT_EQ (rig.chooser.requests.size(), 1u);
    EXPECT_EQ (rig.chooser.requests[0].initialFile, rig.root.getChildFile ("Untitled.vktmbr"));
    EXPECT_TRUE (rig.chooser.answer.existsAsFile());
}

TEST (PresetPrompts, SavingOverAFileAsksUnderTheKindsNameAndOnlyYesWrites)
{
    PromptRig rig;
    const auto file = rig.saved ("Pad", rig.root.getChildFile ("Warm"));
    rig.processor.selectPresetFile (rig.timbres, file.getFullPathName());
    ASSERT_EQ (rig.processor.getPresetFile (rig.timbres), file.getFullPathName());
    // A marker in place of the real content, written after the preset was selected, so that
    // loading did not see it. As long as the file reads "old", nothing has been saved over it.
    file.replaceWithText ("old");

    rig.processor.setPresetModified (rig.timbres, true);
    rig.editor.savePreset (PresetKind::timbre);
    EXPECT_TRUE (rig.chooser.requests.empty());
    auto* alert = rig.editor.getOverwriteAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getMessageLabel().getText(), "Do you want to overwrite preset 'Pad' ?");
    EXPECT_EQ (alert->getTitle(), rig.timbres->getName());

    // The answers are passed straight to the editor without a click, so the same alert can be
    // answered twice: first cancel, then yes.
    rig.editor.alertWindowResult (alert, Trelvik::AlertWindow::cancel);
    EXPECT_EQ (file.loadFileAsString(), "old");
    EXPECT_TRUE (rig.modified());

    rig.editor.alertWindowResult (alert, Trelvik::AlertWindow::yes);
    EXPECT_NE (file.loadFileAsString(), "old");
    EXPECT_FALSE (rig.modified());
}

TEST (PresetPrompts, SteppingAsksOnlyWhenModifiedAndTheAnswersActAsTheyName)
{
    PromptRig rig;
    const auto a = rig.saved ("A", rig.root);
    const auto b = rig.saved ("B", rig.root);
    // Starts from A, because saving B last would otherwise leave the starting point to the save.
    rig.processor.selectPresetFile (rig.timbres, a.getFullPathName());

    rig.editor.selectNextPreset (PresetKind::timbre);
    EXPECT_EQ (rig.editor.getSaveChangesAlert(), nullptr);
    EXPECT_EQ (rig.processor.getPresetFile (rig.timbres), b.getFullPathName());

    rig.processor.setPresetModified (rig.timbres, true);
    rig.editor.selectPreviousPreset (PresetKind::timbre);
    // A SafePointer turns null when its component is deleted, which lets the test see later that
    // this alert is gone; a plain pointer could not be checked then.
    juce::Component::SafePointer<Trelvik::AlertWindow> first (rig.editor.getSaveChangesAlert());
    ASSERT_NE (first.getComponent(), nullptr);
    EXPECT_EQ (first->getTitle(), "Morvanta");
    EXPECT_EQ (first->getMessageLabel().getText(),
               "Changes have been made to current preset. Do you want to save them or discard?");
    ASSERT_EQ (first->getNumButtons(), 3);
    EXPECT_EQ (first->getResultCode (0), 5);
    EXPECT_EQ (first->getResultCode (1), 4);
    EXPECT_EQ (first->getResultCode (2), 6);

    // A second question replaces the first, which is gone.
    rig.editor.selectNextPreset (PresetKind::timbre);
    auto* second = rig.editor.getSaveChangesAlert();
    EXPECT_EQ (first.getComponent(), nullptr);

    // "Save as" with a cancelled dialog stays where it was.
    rig.chooser.answer = juce::File();
    rig.editor.alertWindowResult (second, Trelvik::AlertWindow::saveAs);
    // The request proves that the dialog was opened; the unchanged preset file proves that
    // cancelling it neither saved nor stepped.
    EXPECT_EQ (rig.chooser.requests.size(), 1u);
    EXPECT_EQ (rig.processor.getPresetFile (rig.timbres), b.getFullPathName());

    // "Discard" steps in the stored direction (next, wrapping to A).
    rig.editor.alertWindowResult (second, Trelvik::AlertWindow::discard);
    EXPECT_EQ (rig.processor.getPresetFile (rig.timbres), a.getFullPathName());

    // "Overwrite" writes the current file without a further question, and
    // does not step.
    rig.processor.setPresetModified (rig.timbres, true);
    a.replaceWithText ("old");
    rig.editor.alertWindowResult (second, Trelvik::AlertWindow::overwrite);
    EXPECT_NE (a.loadFileAsString(), "old");
    EXPECT_FALSE (rig.modified());
    EXPECT_EQ (rig.processor.getPresetFile (rig.timbres), a.getFullPathName());
    // Still the one request of the cancelled dialog, so overwriting opened no further one.
    EXPECT_EQ (rig.chooser.requests.size(), 1u);
}

TEST (PresetPrompts, ATimbreLoadedIntoTheGlobalPresetIsAskedAboutBeforeStepping)
{
    PromptRig rig;
    auto* global = rig.processor.getPresetCollection (PresetKind::global);
    const juce::File globals (global->getRootFolder().getPath());
    // The names put "Warm Pad" before "Zero Cold" in the alphabet, so stepping forward from the
    // first leads to the second.
    const auto warm = globals.getChildFile ("Warm Pad.vkprst"), cold = globals.getChildFile ("Zero Cold.vkprst");
    // Warm is saved last and is thereby the current global preset, as the check after the question
    // confirms.
    ASSERT_TRUE (rig.processor.savePresetFile (global, cold.getFullPathName()));
    ASSERT_TRUE (rig.processor.savePresetFile (global, warm.getFullPathName()));
    const auto timbre = rig.saved ("Strings", rig.root);
    rig.processor.setPresetFile (rig.timbres, {});
    // The global preset must start unmodified, or the question below could have a cause other than
    // the timbre.
    ASSERT_FALSE (rig.processor.isPresetModified (global));

    // Loading a timbre replaces part of the global preset, so stepping the global kind must ask
    // even though no global parameter was touched by hand.
    rig.processor.selectPresetFile (rig.timbres, timbre.getFullPathName());
    rig.editor.selectNextPreset (PresetKind::global);
    auto* question = rig.editor.getSaveChangesAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (rig.processor.getPresetFile (global), warm.getFullPathName());

    rig.editor.alertWindowResult (question, Trelvik::AlertWindow::discard);
    EXPECT_EQ (rig.processor.getPresetFile (global), cold.getFullPathName());
    // These files lie in the global folder, which the rig does not empty, so the test removes them
    // and has the collection read the folder again.
    warm.deleteFile();
    cold.deleteFile();
    global->rescan();
}

TEST (PresetPrompts, FailedSaveIsToldAndKeepsThePresetModified)
{
    PromptRig rig;
    // A plain file stands where the path needs a folder, so the save fails on disk for any user,
    // with a name the naming rule has nothing against.
    const auto blocker = rig.root.getChildFile ("NotAFolder");
    blocker.replaceWithText ("x");
    rig.setName ("Lost");
    rig.processor.setPresetModified (rig.timbres, true);
    rig.chooser.answer = blocker.getChildFile ("Lost.vktmbr");
    rig.editor.savePresetAs (PresetKind::timbre);

    // The changes exist only in memory after a failed save, so the mark must stay, or a later step
    // would drop them without asking.
    EXPECT_TRUE (rig.modified());
    auto* alert = rig.editor.getSaveFailedAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (alert->isVisible());
    EXPECT_TRUE (alert->getMessageLabel().getText().contains ("Lost.vktmbr"));
}
} // namespace
