#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#include <vector>

// The skin's layout as the build reads it from resources/skin/: one row per
// widget, the pictures and how each is drawn, the captions and section boxes
// painted into panel pictures, the keyboard's keys and the names the editor
// looks up. Positions are in the outermost panel's coordinates.
struct LayoutWidget
{
    juce::String name, className, parent;
    juce::Rectangle<int> bounds;
    int frames = 1;
    juce::String image, link;
    juce::StringPairArray attributes; // the element's own attributes, in table order
    juce::StringArray attributeOrder;
    std::vector<std::pair<juce::String, juce::String>> actions; // (type, event name)
};

struct LayoutImage
{
    juce::String name, look;
    juce::StringArray texts;
};

struct LayoutCaption
{
    juce::String panel, text;
    juce::Point<int> position;
};

struct LayoutSection
{
    juce::String panel;
    juce::Rectangle<int> bounds;
};

struct LayoutKey
{
    int note = 0;
    juce::Rectangle<int> bounds;
    int left = 0, right = 0, frames = 0;
    juce::String image;
};

struct LayoutRequiredName
{
    juce::String name, className;
};

class LayoutTable
{
public:
    // Reads every table of folder; false with the problems in errors.
    bool load (const juce::File& folder, juce::StringArray& errors);

    std::vector<LayoutWidget> widgets;
    std::vector<LayoutImage> images;
    std::vector<LayoutCaption> captions;
    std::vector<LayoutSection> sections;
    std::vector<LayoutKey> keys;
    std::vector<LayoutRequiredName> requiredNames;

    const LayoutWidget* findWidget (const juce::String& name) const;
    const LayoutImage* findImage (const juce::String& name) const;
    std::vector<const LayoutWidget*> childrenOf (const juce::String& panel) const;
    std::vector<const LayoutWidget*> usersOf (const juce::String& image) const;

    // One CSV file as rows of cells (header row included); quoted cells may hold commas.
    static std::vector<juce::StringArray> readCsv (const juce::String& text);
};
