#pragma once

#include <juce_core/juce_core.h>
#include <cstdlib>

// A temporary home folder for one benchmark, so that its settings and presets
// stay out of the real home; removed again at the end.
struct BenchHome
{
    BenchHome()
    {
        folder = juce::File::createTempFile ("morvanta-bench");
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }
    ~BenchHome() { folder.deleteRecursively(); }
    juce::File folder;
};
