#pragma once

#include <cstddef>

// One resource embedded in the binary at build time. Names and types are
// stored upper case ("PARAMETERS", "XML"); lookups ignore case. Kept free of
// the framework so the generated data compiles in a moment.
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
