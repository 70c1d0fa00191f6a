#pragma once

#include "gui/widgets/ImageMidiKeyboard.h"
#include <array>

class ParameterModulationMatrix;

// Shows and edits the pitch scale of one layer's modulation matrix: the
// value of the "Pitch" source for each of the 128 notes, drawn as bars over
// a grid with a playable keyboard below. Drag to draw freehand; a right
// click starts a straight line that the next click ends. Every edit goes to
// the matrix at once, with notification.
class PitchTrackingComponent : public juce::Component, public juce::ChangeListener
{
public:
    static constexpr int numNotes = 128;
    static constexpr int barWidth = 7;
    static constexpr int keyboardHeight = 56;

    explicit PitchTrackingComponent (juce::MidiKeyboardState& keyboardState);
    ~PitchTrackingComponent() override;

    // Attaches a layer's matrix (not owned) and copies its scale; null detaches.
    void setModulationMatrix (ParameterModulationMatrix* matrix);
    ParameterModulationMatrix* getModulationMatrix() const noexcept { return matrix; }
    void updateFromProcessor();

    float getValue (int note) const noexcept { return table[(size_t) juce::jlimit (0, numNotes - 1, note)]; }
    juce::Rectangle<int> getGraphArea() const noexcept { return graph; }
    bool isInLineMode() const noexcept { return lineMode; }
    // The tip shown beside the mouse over the graph ("C-5 : 50"), empty outside it.
    juce::String getTipText() const;
    juce::Rectangle<int> getTipBox() const;
    ImageMidiKeyboard& getKeyboard() noexcept { return keyboard; }

    // Sets every note the line from a to b crosses, each to the value at the
    // first x that falls on it.
    void setValuesAlongLine (juce::Point<int> a, juce::Point<int> b);

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    bool isMouseOverGraph() const noexcept;
    void trackMouse (const juce::MouseEvent& e);

    juce::Image background;
    ImageMidiKeyboard keyboard;
    juce::Rectangle<int> graph;
    std::array<float, numNotes> table {};
    ParameterModulationMatrix* matrix = nullptr;
    juce::Point<int> mouse { -1, -1 };
    bool lineMode = false;
    juce::Point<int> anchor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchTrackingComponent)
};
