#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What the host's editor window holds: a thin editor that shows the
// processor's kept editor component while the window is open. Closing the
// window deletes the wrapper, which hides and detaches the editor but never
// deletes it.
class AudioProcessorEditorWrapper : public juce::AudioProcessorEditor
{
public:
    AudioProcessorEditorWrapper (juce::AudioProcessor& processor, juce::Component& keptEditor);
    ~AudioProcessorEditorWrapper() override;

    juce::Component& getEditor() const noexcept { return editor; }

private:
    juce::Component& editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorEditorWrapper)
};
