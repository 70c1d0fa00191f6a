#pragma once

#include <juce_core/juce_core.h>

// Natural order of preset files and folders: compares the file names without
// their extension, digit runs by value and letters by their upper-case forms
// at the first difference. Negative, zero or positive as a < b, a = b, a > b.
// Two equal names answer -1 both ways, so this is not an ordering that a
// sort may rely on; sortNatural wraps it into one.
int compareNatural (const juce::String& a, const juce::String& b);

// Sorts paths ascending by compareNatural. Where the two directions of the
// comparison do not agree (equal names), the exact path decides, so the
// result is deterministic; the sort is stable and never reads out of range.
void sortNatural (juce::StringArray& paths);

// True when a sorts before b in the order of sortNatural.
bool isNaturallyBefore (const juce::String& a, const juce::String& b);
