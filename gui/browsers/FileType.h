#pragma once

#include <juce_core/juce_core.h>

// The extension (with its dot) and the file pattern of a map page's files.
struct FileType
{
    juce::String extension;
    juce::String filePattern;
};
