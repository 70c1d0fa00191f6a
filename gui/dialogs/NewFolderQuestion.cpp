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
    const auto typed = name.getText().trim();
    if (typed.isEmpty())
        return refuse ("A folder needs a name: please type one.");
    // Made as typed, or refused: a name cut or stripped of characters would
    // be another name than the one the user is told of.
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
    focusName();
}

void NewFolderQuestion::paint (juce::Graphics& g) { g.fillAll (findColour (juce::AlertWindow::backgroundColourId)); }

void NewFolderQuestion::resized()
{
    auto area = getLocalBounds().reduced (20);
    auto middle = area.withSizeKeepingCentre (juce::jmin (area.getWidth(), 400), 150);
    text.setBounds (middle.removeFromTop (30));
    name.setBounds (middle.removeFromTop (26));
    problemText.setBounds (middle.removeFromTop (40));
    auto buttons = middle.removeFromBottom (28).withSizeKeepingCentre (240, 28);
    createButton.setBounds (buttons.removeFromLeft (120));
    cancel.setBounds (buttons.removeFromRight (100));
}
