#pragma once

#include "LayoutTable.h"
#include "SkinVocabulary.h"

// Checks the layout table before anything is drawn, so a wrong name or a
// misplaced widget fails the build instead of vanishing from the editor.
class SkinValidator
{
public:
    SkinValidator (const LayoutTable& layout, const SkinVocabulary& names) : table (layout), vocabulary (names) {}

    // Appends one line per problem; true when there is none.
    bool validate (juce::StringArray& errors) const;

    // The frame count a widget's strip must hold, from its class and style.
    static int expectedStripFrames (const LayoutWidget& widget);

private:
    void checkNames (juce::StringArray& errors) const;
    void checkPanels (juce::StringArray& errors) const;
    void checkLinksAndActions (juce::StringArray& errors) const;
    void checkImages (juce::StringArray& errors) const;
    void checkKeys (juce::StringArray& errors) const;
    void checkRequiredNames (juce::StringArray& errors) const;
    void checkCaptions (juce::StringArray& errors) const;

    const LayoutTable& table;
    const SkinVocabulary& vocabulary;
};
