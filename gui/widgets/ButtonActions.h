#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The uid a click fires, chosen the same way by the push and the multi-state
// button: a Ctrl-click fires only its own action; a right click its own, else
// the plain click's. -1 means nothing fires.
namespace ButtonActions
{
inline int chooseUid (const juce::ModifierKeys& mods, int clickUid, int ctrlClickUid, int rightClickUid) noexcept
{
    if (mods.isCtrlDown())
        return ctrlClickUid;
    if (mods.isRightButtonDown() && rightClickUid != -1)
        return rightClickUid;
    return clickUid;
}

// The skin's clickEvent word: true for "onPress", false for "onRelease",
// unchanged for any other text.
inline bool readTriggerOnPress (const juce::String& word, bool current) noexcept
{
    if (word == "onPress")
        return true;
    if (word == "onRelease")
        return false;
    return current;
}
} // namespace ButtonActions
