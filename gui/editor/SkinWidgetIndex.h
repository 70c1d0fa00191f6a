#pragma once

#include "gui/editor/BasePluginEditor.h"
#include <array>
#include <unordered_map>

// The skin's widgets by name, as findControllerByName answers them, read in
// one walk of the editor's tree so that each view's controller can look up
// its own widgets; it counts those found with the class asked for.
class SkinWidgetIndex
{
public:
    explicit SkinWidgetIndex (juce::Component& root) : index (BasePluginEditor::indexControllersByName (root)) {}

    // Null when the skin lacks the widget or it has another class.
    template <class Widget>
    Widget* find (const juce::String& name)
    {
        const auto found = index.find (name);
        auto* w = found != index.end() ? dynamic_cast<Widget*> (found->second) : nullptr;
        numFound += w != nullptr ? 1 : 0;
        return w;
    }

    // The widgets prefix + n + suffix, n counted from 1 in decimal.
    template <class Widget, size_t count>
    void findNumbered (std::array<Widget*, count>& widgets, const char* prefix, const char* suffix)
    {
        for (size_t i = 0; i < count; ++i)
            widgets[i] = find<Widget> (juce::String (prefix) + juce::String ((int) i + 1) + suffix);
    }

    int getNumFound() const noexcept { return numFound; }

private:
    std::unordered_map<juce::String, juce::Component*> index;
    int numFound = 0;
};
