#pragma once

#include "gui/widgets/GUIController.h"
#include <juce_audio_utils/juce_audio_utils.h>
#include <array>
#include <atomic>

// The editor's playable keyboard, drawn from one strip per key whose frame
// shows the key and the pressed state of its neighbours (the shading). Its
// notes go to the keyboard state the audio callback merges into the MIDI.
class ImageMidiKeyboard : public GUIController, public juce::MidiKeyboardComponent
{
public:
    struct KeyRecord
    {
        int note = 0;
        bool down = false;
        int frames = 0;
        int width = 0, height = 0;
        int left = 0, right = 0;
        int downOffset = 0;
        int frame = 0;
        juce::Image image;
        int x = 0, y = 0;
    };

    ImageMidiKeyboard (juce::MidiKeyboardState& state, Orientation orientation, const juce::String& name);
    ~ImageMidiKeyboard() override;

    void loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                      BasePluginEditor* editor) override;
    void updateKeyWidth();

    juce::Range<float> getKeyPosition (int note, float widthOfKey) const override;
    void drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;
    // Keys drawn by the framework label each C with its note name ("C-5").
    juce::String getWhiteNoteText (int note) override;
    // The framework's label font, made smaller until the label fits its key.
    juce::Font getKeyLabelFont (const juce::String& label) const;
    bool mouseDownOnKey (int note, const juce::MouseEvent& e) override;
    bool mouseDraggedToKey (int note, const juce::MouseEvent& e) override;
    void timerCallback() override;

    void repaintKey (int changedNote);
    // Recomputes the record's frame for a change of changedNote; true when it changed.
    bool updateKeyFrame (KeyRecord& record, int changedNote);
    const KeyRecord& getRecord (int note) const { return records[(size_t) juce::jlimit (0, 127, note)]; }

private:
    // Raised from any thread when the state changes; read by the timer.
    struct StateWatcher : juce::MidiKeyboardState::Listener
    {
        void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override { changed = true; }
        void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override { changed = true; }
        std::atomic<bool> changed { false };
    };

    void drawKey (const KeyRecord& record, juce::Graphics& g) const;
    void markDown (int note);

    juce::MidiKeyboardState& keyboardState;
    StateWatcher watcher;
    std::array<KeyRecord, 128> records;
};
