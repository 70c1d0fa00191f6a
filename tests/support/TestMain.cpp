// Test entry: never lets a test touch the real home folder (nor the real
// trash), and gives every test binary a message manager on its main thread.
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    char pattern[] = "/tmp/morvanta-home-XXXXXX";
    const char* home = mkdtemp (pattern);
    if (home == nullptr)
        return 1;
    const std::string config = std::string (home) + "/.config";
    const std::string data = std::string (home) + "/.local/share";
    ::setenv ("HOME", home, 1);
    ::setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv ("XDG_DATA_HOME", data.c_str(), 1); // the trash and the user's factory archive
    juce::File (config).createDirectory();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }
    juce::File (home).deleteRecursively();
    return result;
}
