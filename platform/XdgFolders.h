#pragma once

#include <juce_core/juce_core.h>

// The per-user folders of the freedesktop.org base directory rules.
namespace XdgFolders
{
// $XDG_DATA_HOME when it holds an absolute path, else ~/.local/share.
juce::File getDataHome();
} // namespace XdgFolders
