/*
 * Borrows the kept editor for as long as the window is open, attaching it on construction and
 * detaching it on destruction.
 */
#include "processor/AudioProcessorEditorWrapper.h"

AudioProcessorEditorWrapper::AudioProcessorEditorWrapper (juce::AudioProcessor& owner, juce::Component& keptEditor)
    : juce::AudioProcessorEditor (owner), editor (keptEditor)
{
    editor.setVisible (true);
    addChildComponent (editor);
    editor.setTopLeftPosition (0, 0);
    // JUCE expects an editor to have its size when its constructor ends.
    setSize (editor.getWidth(), editor.getHeight());
}

AudioProcessorEditorWrapper::~AudioProcessorEditorWrapper()
{
    editor.setVisible (false);
    removeChildComponent (&editor);
}
