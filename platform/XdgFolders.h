#pragma once

#include <juce_core/juce_core.h>

// The per-user folders of the freedesktop.org base directory rules: a
// variable that holds no absolute path ("~/x" included) is ignored.
namespace XdgFolders
{
// $XDG_DATA_HOME when it holds an absolute path, else $HOME/.local/share.
juce::File getDataHome();
// $XDG_CONFIG_HOME when it holds an absolute path, else $HOME/.config.
juce::File getConfigHome();
} // namespace XdgFolders
