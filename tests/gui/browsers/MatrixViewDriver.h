#pragma once

// Works a modulation matrix view as a user does: buttons, rows, and the
// popup menus of a row's boxes, submenus included.
#include "gui/browsers/ModulationMatrixComponent.h"
#include "gui/dialogs/DialogTestSupport.h"
#include "support/TestSupport.h"
#include <vector>

namespace matrixview
{
// Entry positions from the menu's top level down to the item, or empty.
inline bool findPath (const PopupMenuEx& menu, int itemId, std::vector<int>& path)
{
    for (int i = 0; i < menu.getNumItems(); ++i)
    {
        const auto* item = menu.getItem (i);
        path.push_back (i);
        if (item->isSubMenu() ? findPath (*item->subMenu, itemId, path) : item->itemId == itemId)
            return true;
        path.pop_back();
    }
    return false;
}

// Opens the box's menu and presses the entry with this id, hovering through
// its submenus. False when the entry is missing or the menu stays open
// (a disabled entry cannot be chosen).
inline bool choose (juce::Component& desktop, ComboBoxEx& box, int itemId)
{
    auto& menu = box.getMenu();
    std::vector<int> path;
    if (! findPath (menu, itemId, path))
        return false;
    box.mouseDown (dialogtest::mouseEventAt (box, { 5, 5 }));
    auto* popup = menu.getPopupComponent();
    if (popup == nullptr)
        return false;
    for (size_t level = 0; level < path.size(); ++level)
    {
        if (! testsupport::pumpUntil ([&] { return popup->getNumWindows() > (int) level; }))
            return false;
        auto* window = popup->getWindow ((int) level);
        dialogtest::pressAt (desktop, desktop.getLocalPoint (window, juce::Point<int> (10, 14 + 16 * path[level])));
    }
    // A chosen entry closes the menu by a message posted with the press, so
    // one pass of the loop decides it; a disabled one leaves it open.
    testsupport::pumpMessages (0);
    const bool chosen = menu.getPopupComponent() == nullptr;
    if (! chosen)
    {
        // A press beside the menu's windows dismisses it.
        popup->mouseDown (dialogtest::mouseEventAt (*popup, { 0, 0 }));
        testsupport::pumpUntil ([&] { return menu.getPopupComponent() == nullptr; });
    }
    return chosen;
}

inline void click (ModulationMatrixComponent& view, ModulationMatrixComponent::ButtonId id, bool ctrl = false)
{
    juce::ModifierKeys::currentModifiers = ctrl ? juce::ModifierKeys (juce::ModifierKeys::ctrlModifier) : juce::ModifierKeys();
    view.buttonClicked (&view.getButton (id));
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
}

inline void pressRow (ModulationMatrixComponent& view, int row)
{
    auto* r = view.getRow (row);
    r->mouseDown (dialogtest::mouseEventAt (*r, { 2, 2 }));
}
} // namespace matrixview
