#pragma once

#include "platform/RegularFile.h"
#include <juce_core/juce_core.h>
#include <memory>

// The one way the plug-in turns outside text into XML (host chunks, preset and
// map files, the settings file, embedded resources). The framework's parser
// recurses once per nesting level and expands DTD entities, so a document is
// first checked by a flat scan and refused, like any damaged input, when it
// is nested deeper than maxDepth, larger than maxBytes, gives one element more
// than maxAttributes attributes (the framework fetches them by index from a
// list), declares a DOCTYPE or an entity, names an element or attribute with
// what is no XML name, or holds markup the scan cannot follow exactly as the
// parser would. Bytes and files that are not UTF-8 text are refused as well.
namespace XmlReader
{
constexpr int maxDepth = 64;
constexpr int maxAttributes = 64;
constexpr juce::int64 maxBytes = RegularFile::maxBytes;

// True when the text (UTF-8) passes the checks above.
bool isAcceptable (const char* utf8, size_t numBytes);

// The document element, or null when the text is refused or does not parse.
// With outerElementOnly only the root's tag and attributes are read.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, bool outerElementOnly = false);
std::unique_ptr<juce::XmlElement> parseUtf8 (const void* data, size_t numBytes);

// A file read through RegularFile and parsed as above; status tells a missing
// file from one that exists but was refused (a file that does not parse is
// refused too).
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, RegularFile::Status& status, bool outerElementOnly = false);
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, bool outerElementOnly = false);
} // namespace XmlReader
