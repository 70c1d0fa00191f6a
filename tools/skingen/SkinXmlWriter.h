#pragma once

#include "LayoutTable.h"

// Turns the layout table into the SKIN document: root PluginEditor, one
// MainPanel, every position in outermost coordinates and every nested panel's
// offset the negated panel position, so each widget lands where the table says.
class SkinXmlWriter
{
public:
    static juce::String write (const LayoutTable& table);

private:
    static std::unique_ptr<juce::XmlElement> widgetElement (const LayoutTable& table, const LayoutWidget& widget);
};
