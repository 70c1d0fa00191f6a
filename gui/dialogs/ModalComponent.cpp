/*
 * Puts a dialog into a covering component that fills the Desktop above it and lies in front of the
 * other components while open. The first show moves the dialog out of its owner into that
 * component; later calls of show and hide switch visibility and depth. A dialog with no Desktop
 * above it simply becomes visible where it is.
 */
#include "gui/dialogs/ModalComponent.h"

ModalComponent::CoveringWindow::CoveringWindow (ModalComponent& owner) : dialog (owner) {}

void ModalComponent::CoveringWindow::coverParent()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void ModalComponent::CoveringWindow::parentHierarchyChanged() { coverParent(); }

void ModalComponent::CoveringWindow::parentSizeChanged() { coverParent(); }

// This is how an open dialog follows the editor's size: the parent's change resizes the cover,
// which places the dialog again.
void ModalComponent::CoveringWindow::resized() { dialog.updatePosition(); }

void ModalComponent::CoveringWindow::paint (juce::Graphics& g)
{
    if (dialog.isBackgroundDimmed())
    {
        g.setColour (juce::Colours::black.withAlpha (dimmingAlpha));
        g.fillRect (getLocalBounds());
    }
}

ModalComponent::ModalComponent() : coveringWindow (*this) {}

ModalComponent::~ModalComponent()
{
    // Leave the Desktop before the members go, so no covering component of a
    // deleted dialog keeps blocking the editor.
    if (auto* desktop = coveringWindow.getParentComponent())
        desktop->removeChildComponent (&coveringWindow);
    if (getParentComponent() == &coveringWindow)
        coveringWindow.removeChildComponent (this);
}

void ModalComponent::show() { showInternal (0, {}, nullptr); }

void ModalComponent::showAt (int mode, juce::Point<int> position, juce::Component* relativeTo)
{
    showInternal (mode, position, relativeTo);
}

bool ModalComponent::isInsideCoveringWindow() const
{
    return getParentComponent() == &coveringWindow && coveringWindow.getParentComponent() != nullptr;
}

void ModalComponent::showInternal (int mode, juce::Point<int> position, juce::Component* relativeTo)
{
    if (! isInsideCoveringWindow())
    {
        // The search climbs from the dialog, so it must have been added somewhere below a Desktop
        // before it is shown. Desktop itself is not a Component, hence the cast.
        if (auto* desktop = dynamic_cast<juce::Component*> (findDesktop (this)))
        {
            desktop->addChildComponent (coveringWindow, -1);
            // This takes the dialog from its old parent. parentHierarchyChanged then finds
            // coveringWindow as the parent and leaves the cover in place.
            coveringWindow.addChildComponent (this, -1);
            coveringWindow.setVisible (false);
            coveringWindow.toBack();
        }
    }

    // Showing a dialog that is already open keeps its mode and position.
    if (isInsideCoveringWindow() && ! coveringWindow.isVisible())
    {
        positionMode = mode;
        storedPosition = relativeTo != nullptr ? getLocalPoint (relativeTo, position) : position;
        coveringWindow.setVisible (true);
        coveringWindow.toFront (true);
        updatePosition();
    }

    setVisible (true);
}

void ModalComponent::hide()
{
    // The dialog stays inside the hidden cover, so the next show needs no move.
    if (isInsideCoveringWindow() && coveringWindow.isVisible())
    {
        coveringWindow.setVisible (false);
        coveringWindow.toBack();
    }
    setVisible (false);
}

bool ModalComponent::isBackgroundDimmed() { return false; }

void ModalComponent::updatePosition()
{
    // Mode 1 keeps the stored position and is neither fitted nor centred; modes other than 0 and 1
    // leave the bounds alone.
    if (positionMode == 1)
    {
        setBounds (storedPosition.x, storedPosition.y, getWidth(), getHeight());
        return;
    }

    if (positionMode != 0 || getParentComponent() != &coveringWindow)
        return;

    if (auto* desktop = dynamic_cast<Desktop*> (coveringWindow.getParentComponent()))
    {
        juce::Rectangle<int> area;
        // An area of 800 by 600 puts a dialog of 420 by 200 at 190, 200.
        desktop->getModalArea (area);
        // The nested call skips the fitting and only centres; without the flag, a fitInto that
        // sets a new size each time would recurse without end.
        if (! fitting)
        {
            // A dialog that resizes itself here comes back to this function.
            const juce::ScopedValueSetter<bool> once (fitting, true);
            fitInto (area);
        }
        // Centred in the area's size; the area's own origin is not added.
        setBounds (area.getWidth() / 2 - getWidth() / 2, area.getHeight() / 2 - getHeight() / 2, getWidth(), getHeight());
    }
}

void ModalComponent::fitInto (juce::Rectangle<int> area)
{
    // Only shrinks, each side by itself: 550 by 250 in an area of 400 by 300 becomes 400 by 250.
    if (getWidth() > area.getWidth() || getHeight() > area.getHeight())
        setSize (juce::jmin (getWidth(), area.getWidth()), juce::jmin (getHeight(), area.getHeight()));
}

ModalComponent::Desktop* ModalComponent::findDesktop (juce::Component* start)
{
    for (auto* c = start; c != nullptr; c = c->getParentComponent())
        if (auto* desktop = dynamic_cast<Desktop*> (c))
            return desktop;
    return nullptr;
}

std::optional<juce::Rectangle<int>> ModalComponent::findModalArea()
{
    auto* desktop = findDesktop (this);
    if (desktop == nullptr)
        return std::nullopt;
    juce::Rectangle<int> area;
    desktop->getModalArea (area);
    return area;
}

void ModalComponent::parentHierarchyChanged()
{
    // An owner took the dialog elsewhere: its covering component must not stay
    // behind in the Desktop, blocking the editor.
    auto* parent = getParentComponent();
    // Before the first show the cover has no parent, so adding the dialog to its owner removes
    // nothing here.
    if (parent != nullptr && parent != &coveringWindow)
        if (auto* desktop = coveringWindow.getParentComponent())
            desktop->removeChildComponent (&coveringWindow);
}

void ModalComponent::resized() { updatePosition(); }
