#pragma once

#include "gui/widgets/GFXAnimation.h"
#include "gui/widgets/GUIController.h"
#include <juce_gui_basics/juce_gui_basics.h>

// A note number as four image cells: a "P." mark, the note letter, a sharp
// or dash, and the octave digit.
class PatternNumberDisplay : public GUIController, public juce::Component
{
public:
    // One cell: a frame of its strip, or the frame's text without a strip.
    class PatternNumberDisplayDigit : public GFXAnimation
    {
    public:
        PatternNumberDisplayDigit (int frames, int x, const juce::Image& image, int fallbackWidth, int fallbackHeight);
        void setDigit (int frameIndex) { setFrame (frameIndex); }
        // The text a frame stands for; empty for frame 0 and frames without one.
        virtual juce::String getFrameText (int frameIndex) const = 0;

    protected:
        void paintFallback (juce::Graphics& g) override;
    };

    class PatternNumberDisplayFirstDigit;
    class PatternNumberDisplaySecondDigit;
    class PatternNumberDisplayThirdDigit;
    class PatternNumberDisplayFourthDigit;

    explicit PatternNumberDisplay (const juce::String& name);
    ~PatternNumberDisplay() override;

    void loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                      BasePluginEditor* editor) override;
    void updateFromParameter (Parameter* p) override;
    void enablementChanged() override { updateDigits(); }

    void setPatternNumber (int newValue);
    void updateDigits();
    int getValue() const noexcept { return value; }
    int getNumCells() const noexcept { return digits.size(); }
    PatternNumberDisplayDigit* getCell (int i) const noexcept { return digits[i]; }

private:
    int value = 0;
    int noteMin = 0;
    int noteMax = 127;
    juce::OwnedArray<PatternNumberDisplayDigit> digits;
};
