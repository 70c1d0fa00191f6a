#pragma once

#include "tools/vsthost/HostedVstPlugin.h"
#include <cstdlib>
#include <memory>

// The built plug-in, loaded through its VST entry as a host loads it; a
// benchmark without it measures nothing, so it stops there.
inline std::unique_ptr<HostedVstPlugin> loadBenchPlugin()
{
    juce::String error;
    auto plugin = HostedVstPlugin::load (MORVANTA_PLUGIN, error);
    if (plugin == nullptr)
        std::abort();
    return plugin;
}
