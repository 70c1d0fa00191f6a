#pragma once

#include "gui/widgets/GUIController.h"
#include <functional>
#include <memory>

// The skin's widget kinds that the widget library cannot build itself because
// they live in the libraries above it (the modulation matrix view, the
// keyboard that plays into the processor). The editor registers a creator for
// each before it builds any panel, and a panel asks here for every tag it does
// not know. Kinds compare ignoring case; calls may come from any thread.
class WidgetRegistry
{
public:
    using Creator = std::function<std::unique_ptr<GUIController> (const juce::String& name, BasePluginEditor* editor)>;

    // Sets the creator of a kind, replacing the one registered before.
    static void add (const juce::String& kind, Creator creator);
    // The registered creator's widget; null for an unregistered kind or when
    // the creator declines.
    static std::unique_ptr<GUIController> create (const juce::String& kind, const juce::String& name, BasePluginEditor* editor);
};
