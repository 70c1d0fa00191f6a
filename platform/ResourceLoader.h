#pragma once

#include <juce_graphics/juce_graphics.h>
#include <cstddef>
#include <memory>

// One resource embedded in the binary at build time. Names and types are
// stored upper case ("PARAMETERS", "XML"); lookups ignore case.
struct EmbeddedResource
{
    const char* name;
    const char* type;
    const unsigned char* data;
    std::size_t size;
};

struct EmbeddedResourceTable
{
    const EmbeddedResource* entries;
    std::size_t count;
};

// Defined by the generated resource object linked into each binary
// (the plug-in's own resources, or a test binary's fixture resources).
const EmbeddedResourceTable& morvantaEmbeddedResources();

// The bytes of the resource "name.type" (split at the last dot), or null when
// there is no such resource or it is empty.
std::unique_ptr<juce::MemoryBlock> loadResourceData (const juce::String& fileName);

// The resource as text; empty when it is missing.
juce::String loadResourceText (const juce::String& fileName);

// The resource parsed as an XML document; null when it is missing or not XML.
std::unique_ptr<juce::XmlElement> loadResourceXml (const juce::String& fileName);

// Decodes the resource into destination. False, with destination unchanged,
// when the resource is missing or its bytes are not a decodable image.
bool loadResourceImage (const juce::String& fileName, juce::Image& destination);
