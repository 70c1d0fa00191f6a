#pragma once

#include "gui/widgets/GUIController.h"
#include <juce_gui_basics/juce_gui_basics.h>

// A MIDI note as three LED cells (letter, sharp or dash, octave), changed by
// vertical drags; blinking dashes while the editor waits for a key.
class NoteDisplay : public GUIController, public juce::Component
{
public:
    explicit NoteDisplay (const juce::String& name);

    void loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                      BasePluginEditor* editor) override;
    void updateFromParameter (Parameter* p) override;
    void blinkStateChanged() override { repaint(); }

    void setBlinking (bool on);
    bool isBlinking() const noexcept { return blinking; }
    int getNote() const noexcept { return note; }

    // The frames the three cells show now: notes, tones, octaves.
    int getNotesFrame() const;
    int getTonesFrame() const;
    int getOctavesFrame() const;
    bool isLit() const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    struct Cell
    {
        juce::Image strip;
        int frames;
        juce::Rectangle<int> area { 0, 0, 10, 16 };
    };

    void paintCell (juce::Graphics& g, const Cell& cell, int frame, const juce::String& text) const;

    int note = 0;
    Cell notes { {}, 9 }, tones { {}, 3 }, octaves { {}, 13 };
    int cellWidth = 10;
    int cellHeight = 16;
    bool blinking = false;
    bool dragging = false;
    double dragStartNote = 0.0;
    int pixelsPerStep = 20;
    double step = 1.0;
};
