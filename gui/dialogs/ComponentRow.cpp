/*
 * Changes of orientation, alignment, spacing or children lead to layout(), which first sizes the
 * row to its children and then walks the child list, placing each child after the one before. Only
 * positions are set, so children keep their own sizes. Bounds changes reported while layingOut is
 * set are ignored, or placing a child would start the layout again.
 */
#include "gui/dialogs/ComponentRow.h"

ComponentRow::ComponentRow() = default;
ComponentRow::~ComponentRow() = default;

void ComponentRow::addImageButtons (std::initializer_list<ImageButtonSpec> buttons, juce::Button::Listener& listener)
{
    for (const auto& b : buttons)
    {
        // The spec is const, but its button member is a reference, so this fills the owner's own
        // pointer; the owner, not the row, deletes the button.
        b.button = std::make_unique<juce::ImageButton> (b.name);
        b.button->setTooltip (b.tooltip);
        b.button->addListener (&listener);
        addAndMakeVisible (*b.button);
    }
}

void ComponentRow::setVertical (bool v)
{
    if (v == vertical)
        return;
    vertical = v;
    layout();
}

void ComponentRow::setAlignment (int a)
{
    if (a == alignment)
        return;
    alignment = a;
    layout();
}

void ComponentRow::setSpacing (int s)
{
    if (s == spacing)
        return;
    spacing = s;
    layout();
}

void ComponentRow::fitToChildren()
{
    int along = 0, across = 0;
    for (auto* child : getChildren())
    {
        along += vertical ? child->getHeight() : child->getWidth();
        across = juce::jmax (across, vertical ? child->getWidth() : child->getHeight());
    }
    // Gaps lie only between children: widths 20, 30 and 40 with spacing 5 give 90 + 2 * 5 = 100.
    // Without children this is -spacing, hence the clamp to 0.
    along += (getNumChildComponents() - 1) * spacing;
    along = juce::jmax (0, along);
    if (vertical)
        setSize (across, along);
    else
        setSize (along, across);
}

void ComponentRow::layout()
{
    // Placing the children reports their moves back here; one pass is enough.
    const juce::ScopedValueSetter<bool> guard (layingOut, true);
    fitToChildren();
    const int rowAcross = vertical ? getWidth() : getHeight();
    int position = 0;
    for (auto* child : getChildren())
    {
        const int childAlong = vertical ? child->getHeight() : child->getWidth();
        const int childAcross = vertical ? child->getWidth() : child->getHeight();
        int offset = 0;
        // In a row 30 high, a child 20 high gets offset 5 when centred and 10 at the end.
        if (alignment == alignCentre)
            offset = (rowAcross - childAcross) / 2;
        else if (alignment == alignEnd)
            offset = rowAcross - childAcross;

        if (vertical)
            child->setTopLeftPosition (offset, position);
        else
            child->setTopLeftPosition (position, offset);
        position += childAlong + spacing;
    }
}

void ComponentRow::childrenChanged() { layout(); }

void ComponentRow::childBoundsChanged (juce::Component*)
{
    if (! layingOut)
        layout();
}
