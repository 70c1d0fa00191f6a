/*
 * Joins a check box and a path chooser into one control. Ticking enables or disables the path and
 * then tells the listeners; a newly chosen path only tells them. The layout makes the component as
 * high as the taller of the two and centres both on that height.
 */
#include "gui/dialogs/DefaultResourceCheckBox.h"

DefaultResourceCheckBox::DefaultResourceCheckBox()
{
    pathComponent.addListener (this);
    checkBox.addListener (this);
    addAndMakeVisible (pathComponent);
    addAndMakeVisible (checkBox);
    updatePathEnabled();
}

DefaultResourceCheckBox::~DefaultResourceCheckBox()
{
    pathComponent.removeListener (this);
    checkBox.removeListener (this);
}

void DefaultResourceCheckBox::setPath (const juce::String& path)
{
    checkBox.setTicked (path.isNotEmpty());
    // A path that differs only in case counts as the same and leaves the shown one as it is.
    if (! path.equalsIgnoreCase (pathComponent.getPath()))
        pathComponent.setPath (path, false);
    updatePathEnabled();
}

void DefaultResourceCheckBox::updatePathEnabled() { pathComponent.setEnabled (checkBox.isTicked()); }

void DefaultResourceCheckBox::tellListeners()
{
    // A listener may delete this component during the call; the pointer then turns null, which
    // lets the check notice it between listeners.
    const SafePointer<DefaultResourceCheckBox> alive (this);
    listeners.callChecked ([&alive] { return alive == nullptr; }, [this] (Listener& l) { l.defaultResourceChanged (this); });
}

void DefaultResourceCheckBox::checkBoxChanged (CheckBox*)
{
    updatePathEnabled();
    tellListeners();
}

void DefaultResourceCheckBox::pathChanged (PathComponent*) { tellListeners(); }

void DefaultResourceCheckBox::resized()
{
    const int height = juce::jmax (checkBox.getHeight(), pathComponent.getHeight());
    if (getHeight() != height)
    {
        // The nested call finds the heights equal and places the children, so nothing is left to
        // do here.
        setSize (getWidth(), height); // calls this again
        return;
    }
    checkBox.setTopLeftPosition (0, (height - checkBox.getHeight()) / 2);
    pathComponent.setBounds (checkBox.getWidth() + 5, (height - pathComponent.getHeight()) / 2,
                             getWidth() - checkBox.getWidth() - 5, pathComponent.getHeight());
}

void DefaultResourceCheckBox::childBoundsChanged (juce::Component* child)
{
    if (child == &checkBox || child == &pathComponent)
        resized();
}
