#pragma once

#include "platform/EmbeddedResources.h"
#include <juce_graphics/juce_graphics.h>
#include <cstddef>
#include <memory>

// The bytes of the resource "name.type" (split at the last dot), or null when
// there is no such resource or it is empty.
std::unique_ptr<juce::MemoryBlock> loadResourceData (const juce::String& fileName);

// The resource as text; empty when it is missing.
juce::String loadResourceText (const juce::String& fileName);

// The resource parsed as an XML document; null when it is missing or not XML.
std::unique_ptr<juce::XmlElement> loadResourceXml (const juce::String& fileName);

// The resource parsed as above once per process and shared, read-only, by
// every caller until the process ends; null when it is missing or not XML.
const juce::XmlElement* loadSharedResourceXml (const juce::String& fileName);

// The resource as an image in destination, decoded once and shared while
// anybody uses it; a PNG's pixels are decoded when first read or drawn. False,
// with destination unchanged, when the resource is missing or its bytes are
// not an image (for a PNG: not even its header reads).
bool loadResourceImage (const juce::String& fileName, juce::Image& destination);
