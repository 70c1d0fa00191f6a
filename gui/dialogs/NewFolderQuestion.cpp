#include "gui/dialogs/NewFolderQuestion.h"
#include "platform/SafePath.h"

NewFolderQuestion::NewFolderQuestion()
{
    for (auto* c : std::initializer_list<juce::Component*> { &text, &problemText, &name, &createButton, &cancel })
        addAndMakeVisible (c);
    text.setText ("Please enter the name for the folder", juce::dontSendNotification);
    text.setJustificationType (juce::Justification::centred);
    problemText.setJustificationType (juce::Justification::centred);
    name.setMultiLine (false);
    name.setReturnKeyStartsNewLine (false);
    name.onReturnKey = [this] { create(); };
    createButton.onClick = [this] { create(); };
    cancel.onClick = [this] { dismiss(); };
    setInterceptsMouseClicks (true, true);
}

void NewFolderQuestion::ask (const juce::File& folder)
{
    parent = folder;
    problem.clear();
    problemText.setText ({}, juce::dontSendNotification);
    resized();
    name.clear();
    setVisible (true);
    toFront (false);
    focusName();
}

void NewFolderQuestion::focusName()
{
    if (isShowing())
        name.grabKeyboardFocus();
}

void NewFolderQuestion::create()
{
    // Made as typed, or refused: a name cut or stripped of characters, blanks
    // at its ends too (the file system takes them), would be another name
    // than the one the user is told of.
    const auto typed = name.getText();
    if (typed.isEmpty())
        return refuse ("A folder needs a name: please type one.");
    if (typed.getNumBytesAsUTF8() > (size_t) SafePath::maxNameBytes)
        return refuse ("That name is too long for a folder: please type a shorter one.");
    // Joined as text: a typed "~" or ".." names no other place.
    const auto folder = SafePath::child (parent, typed);
    if (folder == juce::File())
        return refuse ("\"" + typed + "\" cannot be the name of a folder.");
    if (folder.exists())
        return refuse ("There's already something called \"" + folder.getFileName() + "\" here.");
    if (! folder.createDirectory())
        return refuse ("Couldn't create the folder \"" + folder.getFileName() + "\".");
    setVisible (false);
    if (onMade)
        onMade (folder);
}

void NewFolderQuestion::refuse (const juce::String& why)
{
    problem = why;
    problemText.setText (why, juce::dontSendNotification);
    resized();
    focusName();
}

void NewFolderQuestion::paint (juce::Graphics& g) { g.fillAll (findColour (juce::AlertWindow::backgroundColourId)); }

void NewFolderQuestion::resized()
{
    auto area = getLocalBounds().reduced (20);
    // The word about a refused name wraps: it may quote a long name whole.
    const int width = juce::jmin (area.getWidth(), 400);
    const int problemHeight = juce::jmax (40, problemText.getHeightFor (width));
    auto middle = area.withSizeKeepingCentre (width, juce::jmin (area.getHeight(), 110 + problemHeight));
    text.setBounds (middle.removeFromTop (30));
    name.setBounds (middle.removeFromTop (26));
    problemText.setBounds (middle.removeFromTop (problemHeight));
    auto buttons = middle.removeFromBottom (28).withSizeKeepingCentre (240, 28);
    createButton.setBounds (buttons.removeFromLeft (120));
    cancel.setBounds (buttons.removeFromRight (100));
}
