#pragma once

#include "gui/dialogs/WrappedLabel.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// The save-as window's question for a new folder's name, laid over the
// window's content. A window of its own, as the framework's question is,
// would take the framework's modal state, one for the whole process, and its
// field would not have the keyboard when its window took the focus. Return
// in the field makes the folder under the name exactly as typed, blanks at
// either end included; a name that makes none is refused with a word, and
// the question stays for another name.
class NewFolderQuestion : public juce::Component
{
public:
    NewFolderQuestion();

    // Shows the question for a folder inside parent, its field empty and
    // holding the keyboard.
    void ask (const juce::File& parent);

    // Takes the question back, making nothing.
    void dismiss() { setVisible (false); }

    // The keyboard in the name field, once the window has the focus.
    void focusName();

    juce::TextEditor& getNameField() noexcept { return name; }
    const juce::String& getProblem() const noexcept { return problem; }

    // Told of the folder made, the question gone.
    std::function<void (const juce::File& made)> onMade;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void create();
    void refuse (const juce::String& why);

    juce::File parent;
    juce::String problem;
    juce::Label text;
    WrappedLabel problemText;
    juce::TextEditor name;
    juce::TextButton createButton { "Create Folder" }, cancel { "Cancel" };
};
