#include "platform/XdgFolders.h"

juce::File XdgFolders::getDataHome()
{
    // The rules say a relative path in the variable is to be ignored.
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    if (juce::File::isAbsolutePath (xdg))
        return juce::File (xdg);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
}
