#pragma once

#include "tools/vsthost/HostedVstPlugin.h"
#include <cstdlib>
#include <memory>

// The built plug-in, or the one MORVANTA_BENCH_PLUGIN names (another build
// measured beside it), loaded through its VST entry as a host loads it; a
// benchmark without it measures nothing, so it stops there.
inline std::unique_ptr<HostedVstPlugin> loadBenchPlugin()
{
    juce::String error;
    const char* other = std::getenv ("MORVANTA_BENCH_PLUGIN");
    auto plugin = HostedVstPlugin::load (other != nullptr ? other : MORVANTA_PLUGIN, error);
    if (plugin == nullptr)
        std::abort();
    return plugin;
}
