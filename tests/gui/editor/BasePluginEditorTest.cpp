#include "gui/editor/AudioProcessorEditorWrapper.h"
#include "gui/editor/BasePluginEditor.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

namespace
{
// The least a processor needs to be a host's window owner.
class TinyProcessor : public juce::AudioProcessor
{
public:
    const juce::String getName() const override { return "Tiny"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

class CountingEditor : public BasePluginEditor
{
public:
    CountingEditor() : BasePluginEditor (nullptr) {}
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

TEST (BasePluginEditor, StartsInvisibleAndRefreshesOnlyWhileShown)
{
    TinyProcessor processor;
    CountingEditor editor;
    EXPECT_FALSE (editor.isVisible());
    editor.startTimer (BasePluginEditor::refreshIntervalMs);

    testsupport::pumpMessages (120);
    EXPECT_EQ (editor.refreshes, 0);

    {
        AudioProcessorEditorWrapper window (processor, editor);
        EXPECT_TRUE (editor.isVisible());
        EXPECT_EQ (editor.getParentComponent(), &window);
        EXPECT_EQ (window.getWidth(), editor.getWidth());
        EXPECT_EQ (window.getHeight(), editor.getHeight());
        EXPECT_TRUE (testsupport::pumpUntil ([&] { return editor.refreshes >= 2; }));

        // The wrapper follows the editor's size.
        editor.setEditorSize (640, 480);
        EXPECT_EQ (window.getWidth(), 640);
        EXPECT_EQ (window.getHeight(), 480);
    }

    // Closing the window hides and detaches the editor, which lives on.
    EXPECT_FALSE (editor.isVisible());
    EXPECT_EQ (editor.getParentComponent(), nullptr);
    const int afterClose = editor.refreshes;
    testsupport::pumpMessages (120);
    EXPECT_EQ (editor.refreshes, afterClose);

    // Reopening shows the same editor again, at the size it had.
    AudioProcessorEditorWrapper again (processor, editor);
    EXPECT_TRUE (editor.isVisible());
    EXPECT_EQ (again.getWidth(), 640);
    EXPECT_EQ (again.getHeight(), 480);
}
} // namespace
