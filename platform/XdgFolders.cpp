/*
 * Resolves the per-user data and config folders from the environment at each call, caching
 * nothing.
 */
#include "platform/XdgFolders.h"
#include "platform/SafePath.h"

namespace
{
juce::File fromVariable (const char* variable, const juce::String& belowHome)
{
    const auto folder = SafePath::fromText (juce::SystemStats::getEnvironmentVariable (variable, {}));
    // An empty File means the variable gave no usable path, so the folder below home applies.
    if (folder != juce::File())
        return folder;
    return SafePath::below (juce::File::getSpecialLocation (juce::File::userHomeDirectory), belowHome);
}
} // namespace

namespace XdgFolders
{
juce::File getDataHome() { return fromVariable ("XDG_DATA_HOME", ".local/share"); }

juce::File getConfigHome() { return fromVariable ("XDG_CONFIG_HOME", ".config"); }
} // namespace XdgFolders
