/*
 * Owns the tabs as a plain member and lends them out by reference, valid while the window lives;
 * the dialog asks for a dimmed background.
 */
#pragma once

#include "gui/dialogs/TabbedComponentEx.h"
#include "gui/dialogs/WindowComponent.h"

// The tabbed options dialog; the editors add its pages.
class OptionsWindow : public WindowComponent
{
public:
    OptionsWindow();
    ~OptionsWindow() override;

    TabbedComponentEx& getTabbedComponent() noexcept { return tabs; }

    bool isBackgroundDimmed() override { return true; }
    void resized() override;

private:
    TabbedComponentEx tabs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptionsWindow)
};
