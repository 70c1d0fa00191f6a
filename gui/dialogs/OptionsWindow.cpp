/*
 * Fits the tabs into the window's content rectangle each time the window is resized.
 */
#include "gui/dialogs/OptionsWindow.h"

OptionsWindow::OptionsWindow() { addAndMakeVisible (tabs); }

OptionsWindow::~OptionsWindow() = default;

void OptionsWindow::resized()
{
    WindowComponent::resized();
    juce::Rectangle<int> content;
    getContentBounds (content);
    tabs.setBounds (content);
}
