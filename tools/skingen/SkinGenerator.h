#pragma once

#include "ImageSet.h"
#include "LayoutTable.h"

// One generator run: read and check the layout table, then draw skin.xml,
// every panel picture and strip, the display cells and the dialog pictures.
class SkinGenerator
{
public:
    // False with the problems in errors; nothing is drawn when the table fails its checks.
    bool run (const juce::File& tableFolder, const juce::File& resourcesFolder, juce::StringArray& errors);

    const LayoutTable& getTable() const { return table; }
    const ImageSet& getOutput() const { return output; }

private:
    void drawSkinImages (juce::StringArray& errors);

    LayoutTable table;
    ImageSet output;
};
