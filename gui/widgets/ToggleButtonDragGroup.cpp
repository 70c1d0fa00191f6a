/*
 * Spreads one on/off state over the toggles that a horizontal drag reaches, and unhooks those
 * toggles on destruction.
 */
#include "gui/widgets/ToggleButtonDragGroup.h"
#include "gui/widgets/GFXToggleButton.h"

ToggleButtonDragGroup::~ToggleButtonDragGroup()
{
    for (int i = members.size(); --i >= 0;)
        members.getUnchecked (i)->setDragGroup (nullptr);
}

void ToggleButtonDragGroup::applyDrag (juce::Point<int> screenPos)
{
    // A drag may run either way from the press, so the ends are ordered first.
    const int lo = juce::jmin (screenPos.x, pressX);
    const int hi = juce::jmax (screenPos.x, pressX);
    for (int i = 0; i < members.size(); ++i)
    {
        auto* member = members.getUnchecked (i);
        const int left = member->getScreenX();
        const int right = left + member->getWidth() - 1;
        // Both ends count: a press at 100 dragged to 130 reaches a button covering 120..139 by its
        // left edge.
        if ((lo <= left && left <= hi) || (lo <= right && right <= hi))
            member->setToggleState (state, juce::sendNotificationSync);
    }
}
