#pragma once

#include "parameters/Parameter.h"

// Free text (the preset names). The text sits under a read-write lock of its
// own; its readings as a number, an integer and a switch are kept beside it in
// atomic words, so they are read without the lock (the audio thread reads the
// number when it routes a name). Listeners are called after the lock is released.
class StringParameter : public Parameter
{
public:
    StringParameter (int index, const juce::String& name, const juce::String& initialText);

    Parameter* clone (int newIndex, const juce::String& newName) const override;

    // The text read as a number, limited to 0..1 for the normalised form.
    float getFloatValue() const override;
    float getNormalisedValue() const override;
    int getIntValue() const override;
    // True for "true", "1", "on", "yes"; false for "false", "0", "off",
    // "no"; other text as a number, true from 0.5 up.
    bool getBoolValue() const override;
    juce::String getTextValue() const override;

    // Numbers are written with up to nine significant digits.
    void setFloatValue (float value, bool notify) override;
    void setNormalisedValue (float value, bool notify) override;
    void setIntValue (int value, bool notify) override;
    void setBoolValue (bool value, bool notify) override;
    void setTextValue (const juce::String& text, bool notify) override;
    void setValueFrom (const Parameter* other, bool notify) override;

    // Replaces the text when it differs (exactly, with case).
    void storeText (const juce::String& newText, bool notify);

    // Held while the text is read or written.
    juce::ReadWriteLock& getLock() const noexcept { return lock; }

private:
    // With the write lock held: the text and its readings.
    void store (const juce::String& newText);

    mutable juce::ReadWriteLock lock;
    juce::String text;
    std::atomic<float> number { 0.0f };
    std::atomic<int> integer { 0 };
    std::atomic<bool> truth { false };
};
