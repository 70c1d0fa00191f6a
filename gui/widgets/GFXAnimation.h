#pragma once

#include "gui/widgets/BaseGFXController.h"
#include <juce_gui_basics/juce_gui_basics.h>

// One frame of a strip chosen from a value: meters, clip and activity lamps.
// Started by its owner, the timer puts a lit lamp out once, one period later.
class GFXAnimation : public BaseGFXController, public juce::Component, public juce::Timer
{
public:
    explicit GFXAnimation (const juce::String& name);

    void loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                      BasePluginEditor* editor) override;
    void updateFromParameter (Parameter* p) override;
    void frameSizeChanged() override;
    void positionChanged() override;
    void imageChanged() override;
    void blinkStateChanged() override { repaint(); }

    // x in 0..1 (NaN counts as 0) to frame round((framesNum - 1) * x).
    void setNormalisedValue (float x);
    void setFrame (int f);
    int getFrame() const noexcept { return frame; }

    void timerCallback() override;
    void paint (juce::Graphics& g) override;

protected:
    // Plain look without a strip; the pattern-number cells print text instead.
    virtual void paintFallback (juce::Graphics& g);

private:
    // Opaque while a frame of a strip without see-through pixels shows: a
    // changing meter then repaints only itself, not the panels beneath it.
    void updateOpacity();

    int frame = 0;
    bool stripOpaque = false;
};
