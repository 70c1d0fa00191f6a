#pragma once

#include "ImageSet.h"
#include "LayoutTable.h"

// A picture of the whole editor in each of its three views, put together from
// the generated panels and strips the way the editor shows them, for people
// to look at the skin without opening a host; below them the dialogs' pictures.
class ContactSheet
{
public:
    static juce::Image draw (const LayoutTable& table, const ImageSet& images);

private:
    static juce::Image view (const LayoutTable& table, const ImageSet& images, const juce::StringArray& panels);
    static juce::Image dialogPictures (const LayoutTable& table, const ImageSet& images, int width);
    static void drawWidget (juce::Graphics& g, const LayoutTable& table, const ImageSet& images, const LayoutWidget& w,
                            int index);
};
