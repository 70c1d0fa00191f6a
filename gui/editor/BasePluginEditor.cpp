#include "gui/editor/BasePluginEditor.h"

namespace
{
constexpr int initialWidth = 1024;
constexpr int initialHeight = 800;
} // namespace

BasePluginEditor::BasePluginEditor (BasePlugin* owner) : processor (owner)
{
    setVisible (false);
    setEditorSize (initialWidth, initialHeight);
}

BasePluginEditor::~BasePluginEditor()
{
    stopTimer();
}

bool BasePluginEditor::isGapAfterParameter (int)
{
    return false;
}

bool BasePluginEditor::isRowBreakAfterParameter (int)
{
    return false;
}

void BasePluginEditor::refresh()
{
}

bool BasePluginEditor::isStatusBarVisible()
{
    return true;
}

void BasePluginEditor::createDebugPanel()
{
}

void BasePluginEditor::editorCreated()
{
}

void BasePluginEditor::createGenericControls()
{
    // The generic controls need the skin widgets; until a skin can be
    // missing, there is nothing to build.
}

void BasePluginEditor::setEditorSize (int width, int height)
{
    contentHeight = height;
    setBounds (getX(), getY(), width, height);
    if (auto* parent = getParentComponent())
        parent->setBounds (parent->getX(), parent->getY(), width, height);
}

void BasePluginEditor::getModalArea (juce::Rectangle<int>& area)
{
    area = getLocalBounds();
}

void BasePluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour::greyLevel (0.9f));
}

void BasePluginEditor::timerCallback()
{
    // The flag of this component only: a hidden host window stops the refresh.
    if (isVisible())
        refresh();
}
