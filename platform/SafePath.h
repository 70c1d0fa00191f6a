#pragma once

#include <juce_core/juce_core.h>

// The one place where a name that comes from outside the program (a folder
// listing, a typed name, an archive entry, a host string, a setting or an
// environment variable) becomes a path. The framework's own path parsing
// reads a leading "~" as a home folder and "." or ".." as steps up the tree;
// nothing here parses a name: it is joined as text or refused.
namespace SafePath
{
// The longest name of one entry that the file systems take, in bytes.
constexpr int maxNameBytes = 255;

// The entry of that name directly inside the folder, or File() when the
// folder is no absolute path or the name would not be one entry of it:
// empty, ".", "..", holding "/", or longer than maxNameBytes of UTF-8.
juce::File child (const juce::File& folder, const juce::String& name);

// The entry at a relative path below the folder ("a/b/c"), each part a child
// as above; File() when any part is refused, empty ones included.
juce::File below (const juce::File& folder, const juce::String& relativePath);

// The text cut to at most that many bytes of UTF-8, at a character boundary:
// file systems count a name's length in bytes, not in characters.
juce::String cutToBytes (const juce::String& text, size_t bytes);

// A path given as text: only an absolute one ("/..."); "~...", relative and
// empty text give File().
juce::File fromText (const juce::String& text);

// What a symbolic link names: its text taken as a path of its own when
// absolute, else from the link's folder. The link itself when it is none.
juce::File linkTarget (const juce::File& link);

// A hidden name beside the target that is free now, for a temporary file
// renamed over the target once complete; never the target's own name, so
// even a name near maxNameBytes gets one. File() when the folder is refused.
juce::File temporaryBeside (const juce::File& target);
} // namespace SafePath
