#pragma once

#include "gui/widgets/GFXAnimation.h"
#include "gui/widgets/GFXMultiStateButton.h"
#include "gui/widgets/GUIController.h"
#include "parameters/Parameter.h"

class Tessaron;
class TessaronEditor;

// The part of the synthesizer's editor that drives one view of the skin: the
// widgets it looked up once, the GUI events and followed parameters that
// belong to it, and its share of the refresh. The editor keeps the frame,
// switches the views and hands every controller what may concern it.
class ViewController
{
public:
    // The view is the editor's view the controller refreshes, or -1 for none.
    ViewController (TessaronEditor& owner, Tessaron* synthesizer, int shownInView)
        : editor (owner), processor (synthesizer), refreshedView (shownInView)
    {}
    virtual ~ViewController() = default;

    // Runs a GUI event of this view; false for an event it does not own.
    virtual bool eventFired (GUIController*, int) { return false; }
    // Follows one of the parameters the editor listens to; others pass.
    virtual void parameterChanged (Parameter&) {}
    // The view's part of the periodic refresh, run while the view is shown.
    virtual void refresh() {}
    // The engine's LFO lamps the view shows (bit 2 L + lfo for layer L, from
    // 0): the audio thread wakes a sleeping refresh only for those.
    virtual uint32_t getShownLfoLamps() const { return 0; }
    int getView() const noexcept { return refreshedView; }

    // Widget updates repaint only when the shown value changes; a widget the
    // skin lacks is null and skipped.
    template <class Widget>
    static void setVisibleIf (Widget* w, bool visible)
    {
        if (w != nullptr && w->isVisible() != visible)
            w->setVisible (visible);
    }
    static void setButtonState (GFXMultiStateButton* b, int state)
    {
        if (b != nullptr && b->getState() != state)
            b->setState (state);
    }
    static void setLampFrame (GFXAnimation* a, int frame)
    {
        if (a != nullptr && a->getFrame() != frame)
            a->setFrame (frame);
    }

protected:
    TessaronEditor& editor;
    Tessaron* const processor;

private:
    const int refreshedView;

    JUCE_DECLARE_NON_COPYABLE (ViewController)
};
